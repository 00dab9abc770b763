// kitdemo: the controls page in a real window, pinched with Ctrl+drag as the desktop sends it
// (SDL mouse events with Ctrl held), its lines printed; and the program's command line: help,
// wrong options and pages, and no display to open a window on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/ui/input.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/window.h"
#include "tools/kitdemo/pages.h"

using zvtest::WindowSession;

namespace {

struct ControlsInWindow : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  WindowSession win;
  std::vector<std::string> lines;
  void SetUp() override {
    if (!win.ok()) GTEST_SKIP() << win.why();
    mirn::init(engine::Table::make());
    engine::input::setMultitouch(true);  // as the program does
    kitdemo::controlsPage([this](const std::string& l) { lines.push_back(l); });
  }
  bool printed(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

TEST_F(ControlsInWindow, CtrlDragPinchesThePictureAndEveryMovePrints) {
  engine::ObjRef pic = engine::hitTest(320, 820);
  ASSERT_TRUE(pic);
  ASSERT_DOUBLE_EQ(pic->xScale(), 1);

  // Ctrl held: the second finger lands 100 to the right of the first; dragging 50 away from
  // their middle spreads them to 200 apart.
  WindowSession::holdCtrl(true);
  WindowSession::mouseButton(true, 300, 820);
  app.frame();
  for (int x : {280, 260, 250}) {
    WindowSession::mouseMotion(x, 820);
    app.frame();
  }
  WindowSession::mouseButton(false, 250, 820);
  WindowSession::holdCtrl(false);
  app.frame();
  EXPECT_NEAR(pic->xScale(), 2.0, 1e-9);
  EXPECT_NEAR(pic->yScale(), 2.0, 1e-9);
  EXPECT_EQ(pic->x(), 320) << "a pinch, not a drag";
  EXPECT_TRUE(printed("pinch scale 2.000 at 320,820")) << "the printing listener hears the moves";

  // Without Ctrl the same kind of drag moves the picture.
  WindowSession::mouseButton(true, 320, 820);
  app.frame();
  WindowSession::mouseMotion(340, 800);
  app.frame();
  WindowSession::mouseButton(false, 340, 800);
  app.frame();
  EXPECT_EQ(pic->x(), 340);
  EXPECT_EQ(pic->y(), 800);
  EXPECT_NEAR(pic->xScale(), 2.0, 1e-9);
  EXPECT_TRUE(printed("pinch scale 2.000 at 340,800"));
}

// ---- the program ----------------------------------------------------------------------------

struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit by itself
  bool timedOut = false;
  std::string out, err;
};

// Runs kitdemo with args in exactly env; killed after limitS seconds.
Outcome runKitdemo(const std::vector<std::string>& args, const std::vector<std::string>& env, int limitS = 60) {
  Outcome r;
  std::string exe = std::string(ZV_BUILD_DIR) + "/tools/kitdemo/kitdemo";
  std::vector<char*> argv{exe.data()}, envp;
  std::vector<std::string> a = args, e = env;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    return r;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitS);
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(p, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(p[i].fd);
        p[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : p)
    if (f.fd >= 0) close(f.fd);
  int st = 0;
  waitpid(pid, &st, 0);
  if (!r.timedOut && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

// A plain environment: no display of any kind, no chosen video driver.
std::vector<std::string> noDisplay() {
  std::vector<std::string> env{"ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"};
  for (const char* k : {"PATH", "HOME"})
    if (const char* v = getenv(k)) env.push_back(std::string(k) + "=" + v);
  return env;
}

TEST(KitdemoProgram, HelpPrintsUsageAndWrongCommandLinesAreErrors) {
  Outcome help = runKitdemo({"--help"}, noDisplay());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: kitdemo"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--page NAME"), std::string::npos);

  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--page", "nope"}, "no page 'nope'"},
      {{"--page"}, "--page needs a value"},
      {{"--page", "files", "extra"}, "unknown option 'extra'"},
      {{"--device", "toaster"}, "no device profile 'toaster'"},
  };
  for (const auto& c : cases) {
    Outcome r = runKitdemo(c.args, noDisplay());
    EXPECT_EQ(r.status, 2) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: kitdemo"), std::string::npos) << "the usage follows the complaint";
  }
}

TEST(KitdemoProgram, WithNoDisplayItSaysSoAndEnds) {
  // No display at all (SDL then falls back to a driver that shows nothing), and the dummy driver.
  for (const char* driver : {"", "SDL_VIDEODRIVER=dummy"}) {
    auto env = noDisplay();
    if (*driver) env.push_back(driver);
    Outcome r = runKitdemo({"--page", "controls"}, env);
    EXPECT_FALSE(r.timedOut) << "it kept running: " << driver;
    EXPECT_EQ(r.status, 1) << driver << ": " << r.err;
    EXPECT_NE(r.err.find("no window could be opened"), std::string::npos) << r.err;
  }
  // Headless it needs no display.
  std::string shot = (std::filesystem::temp_directory_path() / ("kitdemo-" + std::to_string(getpid()) + ".png")).string();
  Outcome r = runKitdemo({"--page", "files", "--shot", shot}, noDisplay());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(shot));
  std::filesystem::remove(shot);
}

}  // namespace
