// Launch to the first frame, headless: the game's start-up (as the zorvelia program starts
// headless: settings, the device profile, the loop, the front end, audio, the app's start-up,
// then frames until the first splash frame is drawn) beside a plain SDL2 program that decodes the
// splash image and draws it covering the frame (bench/plain/plain_splash.cpp, linked with SDL2
// and SDL2_image only). Each round launches one of each as a new process, interleaved; the time
// runs from just before the launch to the end of the first frame. Medians, phone and
// notch-phone; for the game also the part before main (the dynamic loader mapping and binding
// the shared libraries, and the static initialisers).
//   bench_startup_bench [rounds] [--device NAME]
// The app's service calls go to a closed loopback port.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/plain_sdl.h"
#include "config.h"
#include "engine/core/loop.h"
#include "engine/display/image.h"
#include "engine/display/render.h"
#include "engine/platform/audio.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "scripts/main.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
long long monoNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The game's side, in a launched process: the start-up main.cpp runs headless, to the first frame.
int gameChild(const std::string& device, const std::string& dir, long long t0, long long atMain) {
  engine::DeviceProfile dev;
  if (!engine::findDeviceProfile(device, dev)) return 2;
  std::string docs = dir + "/docs", temp = dir + "/temp";
  engine::makeDirectories(docs);
  engine::makeDirectories(temp);
  engine::setDirectories(ZV_RESOURCE_DIR, docs, temp);
  zv::config::reloadSettings();
  const engine::ContentConfig content = zv::config::content();
  engine::setSystem(content, dev);
  engine::initLoop({content.fps, false});
  engine::render::Options ro;
  ro.frontend = engine::render::Frontend::Headless;
  if (!engine::render::start(ro)) return 1;
  engine::audio::init();
  zv::decodeAfterFirstFrame();  // as main.cpp
  engine::systemEvent("applicationStart");
  zv::appMain();
  // The first frame is shown by the render stage; what runs after it in the same loop
  // frame is not part of it.
  static long long shownAt = 0;
  engine::addFrameStage(engine::stages::kRender + 1, "first frame shown", [](double) {
    if (!shownAt && engine::render::framesDrawn() >= 1) shownAt = monoNs();
  });
  while (!shownAt) engine::runFrame();
  std::printf("%.3f %.3f\n", (shownAt - t0) / 1e6, (atMain - t0) / 1e6);
  std::fflush(stdout);
  std::_Exit(0);  // what comes after the first frame is not timed
}

// Launches argv, returns the number it prints (milliseconds), or -1; a second number it prints
// goes to *second.
double launch(std::vector<std::string> args, double* second = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  args.push_back(std::to_string(monoNs()));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  double ms = -1;
  if (rc == 0) {
    FILE* f = fdopen(fds[0], "r");
    if (f && std::fscanf(f, "%lf", &ms) != 1) ms = -1;
    if (f && second && std::fscanf(f, "%lf", second) != 1) *second = -1;
    if (f) std::fclose(f);
    waitpid(pid, nullptr, 0);
  } else {
    close(fds[0]);
  }
  return ms;
}
}  // namespace

int main(int argc, char** argv) {
  const long long atMain = monoNs();
  if (argc == 5 && std::string(argv[1]) == "--game") return gameChild(argv[2], argv[3], std::atoll(argv[4]), atMain);
  int rounds = 30;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--device" && i + 1 < argc) only = argv[++i];
    else rounds = std::max(3, std::atoi(argv[i]));
  }
  ::setenv("ZORVEL_BASE_URL", "http://127.0.0.1:9/", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string self = fs::canonical("/proc/self/exe").string();
  std::string plain = std::string(ZV_BUILD_BENCH_DIR) + "/bench_plain_splash";
  std::string dir = (fs::temp_directory_path() / ("zv-startup-bench-" + std::to_string(getpid()))).string();
  std::printf("launch to the first splash frame, headless, %d rounds of each\n", rounds);
  for (const char* device : {"phone", "notch-phone"}) {
    if (!only.empty() && only != device) continue;
    engine::DeviceProfile dev;
    engine::findDeviceProfile(device, dev);
    std::vector<double> game, base, toMain;
    for (int i = 0; i < rounds + 2; ++i) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      double m = -1;
      double g = launch({self, "--game", device, dir}, &m);
      double p = launch({plain, std::to_string(dev.pixelWidth), std::to_string(dev.pixelHeight),
                         std::string(ZV_RESOURCE_DIR) + "/images/game/splash.png"});
      if (i >= 2 && g > 0 && p > 0) game.push_back(g), base.push_back(p), toMain.push_back(m);  // two warm-up rounds
    }
    double mg = plainsdl::median(game), mp = plainsdl::median(base);
    // Each round's two launches run back to back: the median of their ratios is the steadier
    // figure on a shared machine.
    std::vector<double> ratios;
    for (size_t i = 0; i < game.size(); ++i) ratios.push_back(game[i] / base[i]);
    std::printf(
        "%s %dx%d: game %.1f ms (%.1f ms of it before main), plain SDL2 %.1f ms, ratio of medians %.2f, median "
        "ratio %.2f (%zu rounds)\n",
        device, dev.pixelWidth, dev.pixelHeight, mg, plainsdl::median(toMain), mp, mp > 0 ? mg / mp : 0,
        plainsdl::median(ratios), game.size());
  }
  fs::remove_all(dir);
  return 0;
}
