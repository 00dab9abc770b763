// Memory counters. Resident memory comes from /proc/self/statm (pages in RAM).
#include "engine/core/memory.h"

#include <unistd.h>

#include <cstdio>

namespace engine {

namespace {
// Keeps one running total in a function-local static, adjusted by signed deltas; resident size is
// read anew on each call.
int64_t& textureBytes() {
  static int64_t n = 0;
  return n;
}
}  // namespace

void countTextureMemory(int64_t bytes) {
  textureBytes() += bytes;
  // A total below zero is reset: 100 then -150 leaves 0.
  if (textureBytes() < 0) textureBytes() = 0;
}

int64_t textureMemory() { return textureBytes(); }

int64_t residentMemory() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long long size = 0, resident = 0;
  int n = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  if (n != 2) return 0;
  // 500 pages of 4096 bytes give 2048000.
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

}  // namespace engine
