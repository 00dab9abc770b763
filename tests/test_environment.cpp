// Linked into every test program: the environment each test process runs in.
// (Set here rather than through CTest properties, which lose all but the first variable of a
// list when tests are discovered at test time.)
#include <cstdlib>

// Leak checks are off: SDL, fontconfig and harfbuzz keep allocations for the process's life.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {
// No window system and no sound card are needed: SDL's dummy drivers take their place.
const int kDrivers = [] {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return 0;
}();
}  // namespace
