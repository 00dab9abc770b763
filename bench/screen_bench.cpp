// Frame cost of the app's own screens, headless: the log-in screen and the song list as the
// app builds them (in-process, against the stand-in service on loopback), drawn again and again
// on the phone and the notch-phone profiles; and how many frames an idle screen draws.
//   bench_screen_bench [frames] [--device NAME] [--shots DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/support/standin.h"
#include "bench/plain_sdl.h"
#include "engine/platform/audio.h"
#include "engine/display/display.h"
#include "engine/platform/http.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "engine/ui/scene.h"
#include "engine/ui/textfield.h"
#include "scenes/login.h"
#include "scripts/common.h"
#include "scripts/main.h"
#include "support/headless.cpp"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {
bool untilScene(const std::string& name) {
  return http::runUntil([&] { return scene::getSceneName("current") == name; }, 30000);
}
void tapOn(const ObjRef& o) {
  Bounds b = o->contentBounds();
  input::tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  advance(70);
}

struct Figures {
  double drawMs = 0;
  unsigned long long idleFrames = 0;
};
// Median cost of drawing the screen as it stands, and the frames drawn in 10 s left alone.
Figures measure(int frames) {
  std::vector<double> t;
  for (int i = 0; i < frames + 10; ++i) {
    auto t0 = Clock::now();
    render::drawFrame();
    auto t1 = Clock::now();
    if (i >= 10) t.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  advance(2000);  // let what is still moving settle
  auto before = render::framesDrawn();
  advance(10000);
  return {plainsdl::median(t), render::framesDrawn() - before};
}

int runProfile(const std::string& device, int frames, const std::string& shots) {
  zvtest::HeadlessOptions o;
  if (!findDeviceProfile(device, o.device)) return 2;
  zvtest::HeadlessApp app(o);
  zvtest::StandIn standin;
  std::string err;
  if (!standin.start(app.documentsDir() + "/../standin.db", err)) {
    std::fprintf(stderr, "the stand-in did not start: %s\n", err.c_str());
    return 1;
  }
  zvtest::useService(standin.baseUrl());
  audio::init();
  zv::common();
  if (!zv::appMain({.productionMode = false, .supplyCreds = false})) return 1;
  if (!untilScene("scenes/login")) return 1;
  advance(1500);
  Figures login = measure(frames);
  if (!shots.empty()) render::screenshot(shots + "/" + device + "-login.png");

  const auto& p = zv::login::parts();
  tapOn(p.emailField);
  textinput::type("demo@zorvel.test");
  tapOn(p.passwordField);
  textinput::type("zorvel123");
  tapOn(p.loginButton);
  if (!untilScene("scenes/selectsong")) return 1;
  // Song infos and photos arrive after the list shows.
  http::runUntil([] { return false; }, 3000);
  advance(1500);
  Figures songs = measure(frames);
  if (!shots.empty()) render::screenshot(shots + "/" + device + "-songs.png");
  std::printf("%s %dx%d, %d frames each\n", device.c_str(), o.device.pixelWidth, o.device.pixelHeight, frames);
  std::printf("  log-in screen: median frame %.3f ms; frames drawn in 10 s idle: %llu\n", login.drawMs,
              login.idleFrames);
  std::printf("  song list: median frame %.3f ms; frames drawn in 10 s idle: %llu\n", songs.drawMs, songs.idleFrames);
  audio::shutdown();
  standin.stop();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int frames = 100;
  std::string device, shots;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--device" && i + 1 < argc) device = argv[++i];
    else if (a == "--shots" && i + 1 < argc) shots = argv[++i];
    else frames = std::max(10, std::atoi(argv[i]));
  }
  if (!shots.empty()) std::filesystem::create_directories(shots);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!device.empty()) return runProfile(device, frames, shots);
  // The app starts once per process: each profile runs in a program of its own.
  int rc = 0;
  for (const char* d : {"phone", "notch-phone"}) {
    std::string cmd = std::string("'") + argv[0] + "' " + std::to_string(frames) + " --device " + d;
    if (!shots.empty()) cmd += " --shots '" + shots + "'";
    std::fflush(stdout);
    rc = std::max(rc, std::system(cmd.c_str()));
  }
  return rc != 0;
}
