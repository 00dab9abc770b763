// Settings writes in a burst: 1,000 changes of one settings file within one save delay
// should give one write. Prints the time of the changes, of the write, and the writes seen.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/files.h"
#include "engine/core/loop.h"
#include "mirn2/extras/persist.h"

namespace {
double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
// Each atomic write renames a new file into place, so a new inode number means one write.
long long inodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_ino) : -1;
}
}  // namespace

int main() {
  char tmpl[] = "/tmp/zv-persist-bench-XXXXXX";
  std::string root = mkdtemp(tmpl);
  engine::makeDirectory(root + "/docs");
  engine::makeDirectory(root + "/tmp");
  engine::setDirectories("", root + "/docs", root + "/tmp");
  engine::initLoop({30, true});
  const std::string path = engine::pathFor("settings.json", engine::Dir::Documents);

  constexpr int kWrites = 1000;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kWrites; ++i) mirn::persist::set("settings.json", "key" + std::to_string(i % 50), i);
  double setMs = msSince(t0);
  size_t pending = mirn::persist::pendingSaves();

  int writes = 0;
  long long last = inodeOf(path);
  auto t1 = std::chrono::steady_clock::now();
  for (int step = 0; step < 100; ++step) {  // 100 ms on the virtual clock, 1 ms at a time
    engine::advance(1);
    if (long long ino = inodeOf(path); ino != last) {
      ++writes;
      last = ino;
    }
  }
  double flushMs = msSince(t1);

  std::printf("persist burst: %d set() calls in %.3f ms (%.2f us each); pending saves %zu\n", kWrites, setMs,
              setMs * 1000.0 / kWrites, pending);
  std::printf("persist burst: writes seen %d (expected 1); clock steps and the write took %.3f ms\n", writes,
              flushMs);
  std::filesystem::remove_all(root);
  return writes == 1 ? 0 : 1;
}
