// The real program, started headless against the stand-in service with a script: the splash,
// the token chain to the log-in screen, screenshots, the script's failure status, and the
// example of docs/scripted-runs.md as the page shows it.
#if defined(ZV_HAVE_SERVICE) && defined(ZV_HAVE_PROGRAM)
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include "engine/platform/files.h"
#include <SDL2/SDL_image.h>
#include "engine/ui/scene.h"
#include "service.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zvexe-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    zvservice::Settings s;
    s.dataDir = ZVSERVICE_SEED_DIR;
    s.dbPath = (dir / "standin.db").string();
    s.logRequests = false;
    service = std::make_unique<zvservice::Service>(s);
    std::string err;
    ASSERT_TRUE(service->start(err)) << err;
    thread = std::thread([this] { service->run(); });
    // The client credential is a setting: the stand-in's demo one, handed on in the environment.
    auto cfg = *engine::readFile(std::string(ZVSERVICE_SEED_DIR) + "/config.json");
    auto field = [&](const std::string& key) {
      size_t k = cfg.find("\"" + key + "\"");
      size_t a = cfg.find('"', cfg.find(':', k) + 1), b = cfg.find('"', a + 1);
      return cfg.substr(a + 1, b - a - 1);
    };
    ::setenv("ZORVEL_CLIENT_ID", field("client_id").c_str(), 1);
    ::setenv("ZORVEL_CLIENT_SECRET", field("client_secret").c_str(), 1);
  }
  void TearDown() override {
    service->stop();
    if (thread.joinable()) thread.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs zorvelia with the script text; the exit status (-1 when it did not exit normally).
  int run(const std::string& script, std::vector<std::string> extra = {}) {
    std::string scriptPath = (dir / "script.txt").string();
    engine::writeFileAtomic(scriptPath, script);
    std::vector<std::string> args{std::string(ZV_BUILD_DIR) + "/zorvelia", "--headless", "--base-url", service->baseUrl(),
                                  "--docs-dir", (dir / "docs").string(), "--temp-dir", (dir / "temp").string(),
                                  "--script", scriptPath};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string path(const std::string& name) { return (dir / name).string(); }

  fs::path dir;
  std::unique_ptr<zvservice::Service> service;
  std::thread thread;
};

// RGBA of a pixel of a PNG file.
std::array<int, 4> pixelOf(const std::string& file, int x, int y) {
  SDL_Surface* s = IMG_Load(file.c_str());
  std::array<int, 4> out{-1, -1, -1, -1};
  if (!s) return out;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return out;
  if (x < c->w && y < c->h) {
    auto* p = static_cast<uint8_t*>(c->pixels) + y * c->pitch + x * 4;
    out = {p[0], p[1], p[2], p[3]};
  }
  SDL_FreeSurface(c);
  return out;
}

}  // namespace

TEST_F(Program, HelpAndBadOptions) {
  EXPECT_EQ(run("quit\n", {"--help"}), 0);
  EXPECT_EQ(run("quit\n", {"--device", "no-such-phone"}), 2);
  EXPECT_EQ(run("jump 10\n"), 2);
  EXPECT_EQ(run("wait soon\n"), 2);
}

TEST_F(Program, SplashShowsAndAFailedCheckExitsWith3) {
  if (!engine::scene::sceneKnown("scenes/splash")) GTEST_SKIP() << "the splash screen is not in this build";
  ASSERT_EQ(run("wait 200\nexpect-scene scenes/splash\nscreenshot " + path("splash.png") + "\nwait 3000\nquit\n"), 0);
  ASSERT_TRUE(fs::exists(path("splash.png")));
  // The splash art fills the screen: no black letterbox at the corners or the centre.
  for (auto [x, y] : {std::pair{5, 5}, {320, 480}, {634, 954}}) {
    auto px = pixelOf(path("splash.png"), x, y);
    EXPECT_GT(px[0] + px[1] + px[2], 150) << x << "," << y;
    EXPECT_EQ(px[3], 255);
  }
  // The token chain ran: the help pages were saved into the documents folder.
  EXPECT_TRUE(fs::exists(dir / "docs" / "tnc.html"));
  EXPECT_EQ(run("wait 100\nexpect-scene scenes/nowhere\n"), 3);
}

TEST_F(Program, TokenChainReachesTheLoginScreen) {
  if (!engine::scene::sceneKnown("scenes/login")) GTEST_SKIP() << "the log-in screen is not in this build";
  ASSERT_EQ(run("wait-scene scenes/login 15000\nwait 1000\nscreenshot " + path("login.png") + "\nquit\n"), 0);
  ASSERT_TRUE(fs::exists(path("login.png")));
  // The light backdrop covers the frame; the e-mail field is white; the Log In button's red art
  // (its preset's picture) sits below the fields.
  auto corner = pixelOf(path("login.png"), 320, 5);
  EXPECT_EQ(corner[3], 255);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 500);
  auto field = pixelOf(path("login.png"), 320, 420);
  EXPECT_GT(std::min({field[0], field[1], field[2]}), 240);
  bool red = false;
  for (int y = 600; y < 720 && !red; y += 4) {
    auto px = pixelOf(path("login.png"), 320, y);
    red = px[0] > 180 && px[1] < 140 && px[2] < 140;
  }
  EXPECT_TRUE(red) << "no Log In button art below the fields";
}

// The example on docs/scripted-runs.md, read out of the page (its indented lines after the
// "Example" heading), runs to its end: the page cannot drift from what the program does.
TEST_F(Program, TheScriptedRunsPageExampleReachesTheSongList) {
  if (!engine::scene::sceneKnown("scenes/selectsong")) GTEST_SKIP() << "the song list is not in this build";
  auto page = engine::readFile(std::string(ZV_RESOURCE_DIR) + "/docs/scripted-runs.md");
  ASSERT_TRUE(page);
  size_t at = page->find("## Example: to the song list");
  ASSERT_NE(at, std::string::npos);
  std::string script, line;
  std::istringstream in(page->substr(at));
  std::getline(in, line);  // the heading
  bool started = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) break;
    bool code = line.rfind("    ", 0) == 0;
    if (started && !code && !line.empty()) break;  // the paragraph after the example
    if (!code) continue;
    started = true;
    script += line.substr(4) + "\n";
  }
  ASSERT_NE(script.find("wait-scene scenes/selectsong"), std::string::npos) << script;
  // Its files go to this run's folder.
  for (size_t p; (p = script.find("/tmp/run/")) != std::string::npos;) script.replace(p, 9, (dir / "").string());
  EXPECT_EQ(run(script), 0) << script;
  EXPECT_TRUE(fs::exists(dir / "login.png"));
}
#endif
