// The member's whole road through the real program: zorvelia runs headless with the script
// tests/app/e2e/road.txt against the stand-in service (on a free loopback port, with a freshly
// seeded database): splash, log-in, song list, a song picked and downloaded, instructions, play
// with shots fired, the song's natural end, the score at the service, game over with the
// leaders, Replay, the leaderboard, the catalogue, a search with a second page, a free song
// added and played. Afterwards the service's database and key pixels of each screenshot say
// whether each step did what it should.
//
// The song's end comes from the audio device (the dummy driver plays in real time), so this
// test takes about as long as the song does.
#if defined(ZV_HAVE_SERVICE) && defined(ZV_HAVE_PROGRAM)
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/platform/files.h"
#include "app/support/standin.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Px = std::array<int, 4>;

// A PNG read once and kept as RGBA rows.
class Shot {
 public:
  explicit Shot(const std::string& file) : name_(fs::path(file).filename().string()) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return;
    w_ = c->w;
    h_ = c->h;
    px_.resize(static_cast<size_t>(w_) * h_ * 4);
    for (int y = 0; y < h_; ++y)
      std::copy_n(static_cast<uint8_t*>(c->pixels) + y * c->pitch, w_ * 4, px_.data() + static_cast<size_t>(y) * w_ * 4);
    SDL_FreeSurface(c);
  }
  bool ok() const { return w_ == 640 && h_ == 960; }
  const std::string& name() const { return name_; }
  Px at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {-1, -1, -1, -1};
    const uint8_t* p = px_.data() + (static_cast<size_t>(y) * w_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // True when some pixel of the box (inclusive) passes the test.
  template <class F>
  bool any(int x0, int y0, int x1, int y1, F f) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (f(at(x, y))) return true;
    return false;
  }

 private:
  std::string name_;
  int w_ = 0, h_ = 0;
  std::vector<uint8_t> px_;
};

bool white(const Px& p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; }
bool red(const Px& p) { return p[0] > 180 && p[1] < 140 && p[2] < 130; }
bool dark(const Px& p) { return p[0] + p[1] + p[2] < 200 && p[0] >= 0; }
// A photo, not the grey stand-in picture or the grey tint of an empty chip.
bool colourful(const Px& p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60; }
int brightness(const Px& p) { return p[0] + p[1] + p[2]; }

std::string describe(const Px& p) {
  std::ostringstream o;
  o << "rgba(" << p[0] << "," << p[1] << "," << p[2] << "," << p[3] << ")";
  return o.str();
}

// One value of the first row of a query (nullopt when there is no row).
std::optional<long long> queryNumber(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(h);
    return std::nullopt;
  }
  sqlite3_busy_timeout(h, 5000);
  std::optional<long long> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
      sqlite3_column_type(st, 0) != SQLITE_NULL)
    out = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zve2e-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
    db = (dir / "standin.db").string();
    std::string err;
    ASSERT_TRUE(standin.start(db, err)) << err;  // a fresh file: seeded from the shipped data
    zvtest::setSeedCredential();
    // The program draws into memory and plays into the dummy audio device (in real time).
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }
  void TearDown() override {
    standin.stop();
    if (!HasFailure()) {
      std::error_code ec;
      fs::remove_all(dir, ec);
    } else {
      std::fprintf(stderr, "e2e: screenshots and logs kept in %s\n", dir.c_str());
    }
  }

  // Runs zorvelia on the script; its exit status (-1 when it did not exit normally).
  int run(const std::string& scriptText) {
    std::string scriptPath = (dir / "road.txt").string();
    engine::writeFileAtomic(scriptPath, scriptText);
    std::vector<std::string> args{std::string(ZV_BUILD_DIR) + "/zorvelia", "--headless", "--base-url",
                                  standin.baseUrl(), "--docs-dir", (dir / "docs").string(), "--temp-dir",
                                  (dir / "temp").string(), "--script", scriptPath};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string log = (dir / "zorvelia.log").string();
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string programLog() { return engine::readFile((dir / "zorvelia.log").string()).value_or(""); }
  Shot shot(const std::string& name) { return Shot((dir / "shots" / name).string()); }

  fs::path dir;
  std::string db;
  zvtest::StandIn standin;
};

}  // namespace

TEST_F(Road, MembersWholeRoad) {
  auto demo = queryNumber(db, "SELECT id FROM users WHERE email = 'demo@zorvel.test'");
  ASSERT_TRUE(demo) << "the seeded database has no demo member";
  const std::string user = std::to_string(*demo);
  long long scoresBefore = queryNumber(db, "SELECT count(*) FROM scores WHERE user_id = " + user + " AND song_id = 1").value_or(-1);
  long long lastScoreId = queryNumber(db, "SELECT coalesce(max(id), 0) FROM scores").value_or(-1);
  ASSERT_EQ(queryNumber(db, "SELECT count(*) FROM owned WHERE user_id = " + user + " AND song_id = 6"), 0)
      << "the demo member must not own Starlight Picnic before the road";

  auto script = engine::readFile(std::string(ZV_RESOURCE_DIR) + "/tests/app/e2e/road.txt");
  ASSERT_TRUE(script);
  std::string text = *script;
  for (size_t at; (at = text.find("@OUT@")) != std::string::npos;) text.replace(at, 5, (dir / "shots").string());
  int status = run(text);
  ASSERT_EQ(status, 0) << "the scripted run failed; its log:\n" << programLog();

  // ---- at the service ----------------------------------------------------------------------
  // Exactly one game ended by its song: one new score for the first song, from shots that hit.
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM scores WHERE user_id = " + user + " AND song_id = 1"),
            scoresBefore + 1);
  auto posted = queryNumber(db, "SELECT score FROM scores WHERE user_id = " + user + " AND song_id = 1 AND id > " +
                                    std::to_string(lastScoreId));
  ASSERT_TRUE(posted) << "no score posted for the first song";
  EXPECT_GT(*posted, 0) << "the shots fired scored nothing";
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM scores WHERE id > " + std::to_string(lastScoreId)), 1)
      << "a game left by its close button must post no score";
  // The added song is owned now, for nothing.
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM owned WHERE user_id = " + user + " AND song_id = 6"), 1);
  EXPECT_EQ(queryNumber(db, "SELECT CAST(price_paid * 100 AS INTEGER) FROM owned WHERE user_id = " + user +
                                " AND song_id = 6"),
            0);

  // ---- on screen ---------------------------------------------------------------------------
  for (const char* name : {"splash.png", "login.png", "songs.png", "instructions_loading.png", "instructions.png",
                           "play.png", "gameover.png", "leaderboard.png", "catalogue.png", "search1.png",
                           "search2.png", "add_alert.png", "songs_after_add.png", "play_added.png"})
    EXPECT_TRUE(shot(name).ok()) << name << " missing or not 640 x 960";

  Shot login = shot("login.png");
  EXPECT_TRUE(white(login.at(320, 408))) << "e-mail field " << describe(login.at(320, 408));

  // Song list: white header and footer, three rows with their photos and leaderboard icons.
  Shot songs = shot("songs.png");
  EXPECT_TRUE(white(songs.at(320, 10)));
  EXPECT_TRUE(white(songs.at(20, 950)));
  EXPECT_TRUE(songs.any(300, 880, 340, 920, dark)) << "no footer label";
  for (int y : {215, 345, 475}) {
    EXPECT_TRUE(songs.any(50, y - 40, 130, y + 40, colourful)) << "row at " << y << ": no photo";
    EXPECT_TRUE(songs.any(525, y - 30, 595, y + 30, red)) << "row at " << y << ": no leaderboard icon";
  }
  EXPECT_FALSE(songs.any(525, 575, 595, 635, red)) << "a fourth row before the add";

  // Instructions: dark under the "Loading Song..." cover, with its white text; clear afterwards.
  Shot loading = shot("instructions_loading.png"), instr = shot("instructions.png");
  EXPECT_LT(brightness(loading.at(100, 700)) + 60, brightness(instr.at(100, 700)));
  EXPECT_TRUE(loading.any(200, 465, 440, 495, white)) << "no \"Loading Song...\" label";
  EXPECT_TRUE(red(instr.at(240, 765))) << "play button " << describe(instr.at(240, 765));
  EXPECT_FALSE(dark(shot("play.png").at(320, 480)));

  // Game over: the score in red on the white panel, rank 1 of the leaders, Replay.
  Shot over = shot("gameover.png");
  EXPECT_TRUE(white(over.at(600, 300)));
  EXPECT_TRUE(over.any(280, 180, 360, 240, red)) << "no score";
  EXPECT_TRUE(over.any(25, 400, 55, 440, dark)) << "no first leader";
  EXPECT_TRUE(over.any(50, 880, 120, 920, red)) << "no Replay";

  // Leaderboard: the song's title in red in the band, the first leader below it.
  Shot board = shot("leaderboard.png");
  EXPECT_TRUE(white(board.at(320, 10)));
  EXPECT_TRUE(board.any(200, 45, 440, 80, red)) << "no title";
  EXPECT_TRUE(board.any(25, 185, 55, 215, dark)) << "no first leader";

  // Catalogue: the red frame, the header, the row buttons.
  Shot front = shot("catalogue.png");
  EXPECT_TRUE(red(front.at(4, 480)) && red(front.at(635, 480))) << describe(front.at(4, 480));
  EXPECT_TRUE(white(front.at(600, 200)));
  EXPECT_TRUE(red(front.at(470, 449))) << "first row button " << describe(front.at(470, 449));

  // Search: three songs and "See More"; after it, a fourth row and no "See More".
  Shot s1 = shot("search1.png"), s2 = shot("search2.png");
  EXPECT_TRUE(red(s1.at(490, 725))) << "See More " << describe(s1.at(490, 725));
  EXPECT_FALSE(red(s1.at(470, 753)));
  EXPECT_FALSE(red(s2.at(490, 725))) << "See More still shown";
  EXPECT_TRUE(red(s2.at(470, 753))) << "no second page";
  EXPECT_TRUE(white(shot("add_alert.png").at(100, 500))) << "no confirmation card";

  // The song list has the added song as its fourth row.
  Shot after = shot("songs_after_add.png");
  EXPECT_TRUE(after.any(525, 575, 595, 635, red)) << "no fourth row";
  EXPECT_TRUE(after.any(50, 565, 130, 645, colourful)) << "fourth row: no photo";
  EXPECT_FALSE(dark(shot("play_added.png").at(320, 480)));
}
#endif
