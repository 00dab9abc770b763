// Engine file operations on real files: clearing what interrupted atomic writes left behind.
#include "engine/platform/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless.h"

namespace fs = std::filesystem;

TEST(Files, StaleTemporariesOfAtomicWritesAreRemovedOthersKept) {
  zvtest::HeadlessApp app({.render = false});
  const std::string docs = app.documentsDir();
  ASSERT_TRUE(engine::makeDirectory(docs + "/songs"));
  auto make = [&](const std::string& name, bool old) {
    std::string p = docs + "/" + name;
    ASSERT_TRUE(engine::writeFileAtomic(p, "x"));
    if (old) fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  };
  make("settings.json.tmp123456", true);       // a kill mid-write
  make("songs/list.json.tmp7", true);          // in a sub-folder too
  make("settings.json.tmp99", false);          // just now: no writer holds it either
  make("notes.tmp", true);                     // not the writer's pattern
  make("a.tmp12x", true);
  make(".tmp5", true);
  make("settings.json", true);
  engine::AtomicFile live;                     // a write going on, however old its file
  ASSERT_TRUE(live.open(docs + "/songs/list.json"));
  ASSERT_TRUE(live.write("half"));
  std::string liveTemp;
  for (auto& e : fs::directory_iterator(docs + "/songs"))
    if (e.path().filename().string().rfind("list.json.tmp", 0) == 0 && e.path().filename() != "list.json.tmp7")
      liveTemp = e.path().string();
  ASSERT_FALSE(liveTemp.empty());
  fs::last_write_time(liveTemp, fs::file_time_type::clock::now() - std::chrono::hours(2));
  EXPECT_EQ(engine::removeStaleTemporaryFiles(docs), 3);
  EXPECT_FALSE(engine::fileExists(docs + "/settings.json.tmp123456"));
  EXPECT_FALSE(engine::fileExists(docs + "/songs/list.json.tmp7"));
  EXPECT_FALSE(engine::fileExists(docs + "/settings.json.tmp99"));
  for (const char* kept : {"notes.tmp", "a.tmp12x", ".tmp5", "settings.json"})
    EXPECT_TRUE(engine::fileExists(docs + "/" + kept)) << kept;
  EXPECT_TRUE(engine::fileExists(liveTemp));
  ASSERT_TRUE(live.commit());
  EXPECT_EQ(*engine::readFile(docs + "/songs/list.json"), "half");
  EXPECT_EQ(engine::removeStaleTemporaryFiles(docs + "/missing"), 0);
}

namespace {
// A writer in a process of its own: it writes part of a large file through AtomicFile, says so on
// the pipe, then waits (to be killed, or for the pipe to close before it commits).
pid_t startWriter(const std::string& target, int& told, int& release) {
  int up[2], down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(up[0]);
    ::close(down[1]);
    engine::AtomicFile f;
    const std::string piece(1 << 20, 'p');
    bool ok = f.open(target) && f.write(piece) && f.write(piece);
    char c = ok ? '1' : '0';
    [[maybe_unused]] ssize_t w = ::write(up[1], &c, 1);
    char x;
    [[maybe_unused]] ssize_t r = ::read(down[0], &x, 1);  // until released
    ok = ok && f.write(piece) && f.commit();
    ::_exit(ok ? 0 : 1);
  }
  ::close(up[1]);
  ::close(down[0]);
  told = up[0];
  release = down[1];
  return pid;
}
}  // namespace

// kill -9 in the middle of a large write leaves its temporary file; the next start removes it at
// once, while the live write of a second instance on the same folder keeps its file and ends well.
TEST(Files, StartUpRemovesAKilledWritersTemporaryButSparesALiveOne) {
  zvtest::HeadlessApp app({.render = false});
  const std::string docs = app.documentsDir();
  int toldKilled = -1, releaseKilled = -1, toldLive = -1, releaseLive = -1;
  pid_t killed = startWriter(docs + "/big.json", toldKilled, releaseKilled);
  pid_t live = startWriter(docs + "/live.json", toldLive, releaseLive);
  ASSERT_GT(killed, 0);
  ASSERT_GT(live, 0);
  char c = 0;
  ASSERT_EQ(::read(toldKilled, &c, 1), 1);
  EXPECT_EQ(c, '1');
  ASSERT_EQ(::read(toldLive, &c, 1), 1);
  EXPECT_EQ(c, '1');
  ::kill(killed, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  EXPECT_TRUE(WIFSIGNALED(status));
  auto temporaries = [&](const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(docs))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
  };
  ASSERT_EQ(temporaries("big.json.tmp").size(), 1u);
  ASSERT_EQ(temporaries("live.json.tmp").size(), 1u);
  EXPECT_EQ(engine::fileSize(temporaries("big.json.tmp")[0]), 2 << 20);

  EXPECT_EQ(engine::removeStaleTemporaryFiles(docs), 1);
  EXPECT_TRUE(temporaries("big.json.tmp").empty());
  EXPECT_EQ(temporaries("live.json.tmp").size(), 1u);

  ::close(releaseLive);
  ASSERT_EQ(::waitpid(live, &status, 0), live);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(engine::fileSize(docs + "/live.json"), 3 << 20);
  EXPECT_TRUE(temporaries("live.json.tmp").empty());
  EXPECT_FALSE(engine::fileExists(docs + "/big.json"));
  for (int fd : {toldKilled, releaseKilled, toldLive}) ::close(fd);
}
