// Offscreen effects, headless: the Gaussian blur of a whole hd-phone frame; a masked group
// redrawn every frame beside the same group unmasked (the mask's composite kept, and remade
// every frame when the group changes); a dialog opening with its soft shadow beside one
// without. Frames are forced (every frame drawn), the two sides of each pair interleaved.
//   bench_effects_bench [rounds] [--shots DIR]   DIR gets pictures of a pie chart, a nine-slice
//                                               panel, a dialog with its shadow over a blurred
//                                               screen and a break-apart caught mid-way
//   bench_effects_bench --window-shots DIR       the same pictures drawn in a window (run under
//                                               xvfb-run -a), for the window's renderer
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/plain_sdl.h"
#include "engine/display/blur.h"
#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/core/loop.h"
#include "engine/display/mask.h"
#include "engine/display/render.h"
#include "engine/display/snapshot.h"
#include "engine/platform/system.h"
#include "mirn2/extras/dialogs/basic.h"
#include "mirn2/extras/misc.h"
#include "mirn2/extras/ripper.h"
#include "mirn2/loadMIRN.h"

using namespace engine;
using Clock = std::chrono::steady_clock;
using engine::Value;

namespace {
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A busy group: a backdrop, a ring of coloured polygons and circles, some lines.
GroupRef busyGroup(double x, double y) {
  auto g = newGroup();
  g->setPosition(x, y);
  newRect(g, 0, 0, 300, 300)->setFillColor({0.2f, 0.3f, 0.4f, 1});
  for (int i = 0; i < 24; ++i) {
    double a = i * 15 * 3.14159265 / 180;
    auto c = newCircle(g, 110 * std::cos(a), 110 * std::sin(a), 18);
    c->setFillColor({static_cast<float>(i % 3 == 0), static_cast<float>(i % 3 == 1), static_cast<float>(i % 3 == 2), 1});
    c->setStrokeColor({1, 1, 1, 1});
    c->setStrokeWidth(2);
    auto p = newPolygon(g, 60 * std::cos(a), 60 * std::sin(a), {0, -12, 10, 8, -10, 8});
    p->setFillColor({1, 1, 0, 0.8f});
  }
  return g;
}

// Pictures of the kit's effects on the phone profile, one PNG each.
void shots(const std::string& dir) {
  std::filesystem::create_directories(dir);
  auto shoot = [&](const char* name) {
    render::drawFrame();
    render::screenshot(dir + "/" + name);
  };
  auto backdrop = [] {
    auto bg = newRect(nullptr, 320, 480, 640, 960);
    bg->setFill([] {
      Paint g;
      g.type = Paint::Type::Gradient;
      g.color = {0.95f, 0.85f, 0.6f, 1};
      g.color2 = {0.3f, 0.55f, 0.6f, 1};
      return g;
    }());
  };
  backdrop();
  mirn::misc::createPieChart(nullptr, 320, 300, nullptr);
  auto slices = engine::Table::list({Value(engine::Table::make({{"percentage", 50.0}, {"color", engine::Table::list({1, 0.5, 0})}})),
                                     Value(engine::Table::make({{"percentage", 30.0}, {"color", engine::Table::list({0.2, 0.6, 1})}})),
                                     Value(engine::Table::make({{"percentage", 20.0}, {"color", engine::Table::list({0.9, 0.2, 0.6})}}))});
  mirn::misc::createPieChart(nullptr, 320, 700, engine::Table::make({{"slices", slices}, {"radius", 150.0}}));
  shoot("pie-chart.png");
  resetDisplay();
  backdrop();
  mirn::misc::createSlicedImage(nullptr, "mirn2/images/sliced", 320, 300, 400, 200);
  mirn::misc::createSlicedImage(nullptr, "mirn2/images/sliced", 320, 650, 200, 360);
  shoot("nine-slice.png");
  resetDisplay();
  backdrop();
  mirn::misc::createPieChart(nullptr, 320, 300, nullptr);
  mirn::misc::createSlicedImage(nullptr, "mirn2/images/sliced", 320, 700, 400, 200);
  mirn::misc::easyBlur(nullptr, 0, nullptr, nullptr);
  auto d = mirn::dialogs::basic::create(nullptr, 320, 480,
                                        engine::Table::make({{"softShadow", true}, {"softShadowOX", 8.0},
                                                             {"softShadowOY", 10.0}, {"softShadowBlur", 10.0},
                                                             {"blockerAlpha", 0.2}, {"width", 400.0}, {"height", 260.0}}));
  advance(40);  // the blur's fade-in (0 ms) lands on the next frame
  shoot("dialog-shadow.png");
  resetDisplay();
  backdrop();
  mirn::ripper::horizontal(nullptr, 320, 300, "images/game/game.png",
                           engine::Table::make({{"w", 300.0}, {"h", 400.0}, {"numSlices", 5.0}, {"delay", 0.0}}));
  mirn::ripper::vertical(nullptr, 320, 740, "mask.png",
                         engine::Table::make({{"w", 300.0}, {"h", 300.0}, {"numSlices", 4.0}, {"delay", 0.0}}));
  advance(700);
  shoot("break-apart.png");
  resetDisplay();
}

double frameMs() {
  markDirty();
  auto t0 = Clock::now();
  render::drawFrame();
  return msSince(t0);
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 60;
  std::string shotDir, windowShots;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--shots" && i + 1 < argc) shotDir = argv[++i];
    else if (a == "--window-shots" && i + 1 < argc) windowShots = argv[++i];
    else rounds = std::max(5, std::atoi(argv[i]));
  }
  std::string scratch = (std::filesystem::temp_directory_path() / ("zv-effects-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(scratch);
  initLoop({30, true});
  setDirectories(ZV_RESOURCE_DIR, scratch, scratch);
  if (!windowShots.empty()) {
    setSystem(ContentConfig{}, DeviceProfile{});
    render::Options wo;
    wo.frontend = render::Frontend::Window;
    wo.title = "effects bench";
    if (!render::start(wo)) return 1;
    mirn::init(engine::Table::make({{"extras", engine::Table::make()}, {"external", engine::Table::make()}}));
    shots(windowShots);
    render::stop();
    std::filesystem::remove_all(scratch);
    return 0;
  }

  // 1. Blur of a whole hd-phone frame (1080 by 1920), the easyBlur defaults (8 taps, sigma 128).
  DeviceProfile hd;
  findDeviceProfile("hd-phone", hd);
  setSystem(ContentConfig{}, hd);
  if (!render::start({})) return 1;
  busyGroup(320, 480);
  SDL_Surface* frame = screenPixels();
  std::vector<double> blur, blurSmall;
  for (int i = 0; i < std::max(5, rounds / 6); ++i) {
    SDL_Surface* s = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGBA32, 0);
    auto t0 = Clock::now();
    gaussianBlur(s, BlurParams{8, 8, 128, 128});
    blur.push_back(msSince(t0));
    SDL_FreeSurface(s);
    s = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGBA32, 0);
    t0 = Clock::now();
    gaussianBlur(s, BlurParams{4, 4, 140, 140});
    blurSmall.push_back(msSince(t0));
    SDL_FreeSurface(s);
  }
  std::printf("blur of a %dx%d frame: size 8 median %.1f ms; size 4 median %.1f ms\n", frame->w, frame->h,
              plainsdl::median(blur), plainsdl::median(blurSmall));
  SDL_FreeSurface(frame);
  render::stop();
  resetDisplay();

  // 2. A masked group redrawn each frame against the same group unmasked (phone profile).
  setSystem(ContentConfig{}, DeviceProfile{});
  if (!render::start({})) return 1;
  auto plain = busyGroup(320, 480);
  auto masked = busyGroup(320, 480);
  bool maskOk = setMask(masked, "mask.png");
  masked->set("maskScaleX", 1.5);
  masked->set("maskScaleY", 1.5);
  std::vector<double> unmaskedMs, maskedMs, changingMs;
  for (int i = 0; i < rounds; ++i) {
    plain->setVisible(true), masked->setVisible(false);
    unmaskedMs.push_back(frameMs());
    plain->setVisible(false), masked->setVisible(true);
    maskedMs.push_back(frameMs());
    masked->child(1)->setRotation(i);  // a change inside: the composite is remade
    changingMs.push_back(frameMs());
  }
  double u = plainsdl::median(unmaskedMs), m = plainsdl::median(maskedMs), c = plainsdl::median(changingMs);
  std::printf("group of %d objects, phone frame: unmasked %.3f ms, masked (kept) %.3f ms (ratio %.2f), "
              "masked and changing every frame %.3f ms (ratio %.2f)%s\n",
              plain->numChildren(), u, m, m / u, c, c / u, maskOk ? "" : " [mask.png missing]");
  resetDisplay();

  // 3. A dialog opening with its soft shadow against one without.
  mirn::init(engine::Table::make({{"extras", engine::Table::make()}, {"external", engine::Table::make()}}));
  if (!shotDir.empty()) shots(shotDir);
  busyGroup(320, 480);
  std::vector<double> withShadow, without;
  for (int i = 0; i < std::max(5, rounds / 3); ++i) {
    auto t0 = Clock::now();
    auto d = mirn::dialogs::basic::create(nullptr, 320, 480, engine::Table::make({{"softShadow", true}}));
    render::drawFrame();
    withShadow.push_back(msSince(t0));
    removeObject(d->get("frame").obj());
    t0 = Clock::now();
    d = mirn::dialogs::basic::create(nullptr, 320, 480);
    render::drawFrame();
    without.push_back(msSince(t0));
    removeObject(d->get("frame").obj());
  }
  double ws = plainsdl::median(withShadow), wo = plainsdl::median(without);
  std::printf("dialog opening (create and first frame), phone: with soft shadow %.2f ms, without %.2f ms (ratio %.2f)\n",
              ws, wo, ws / wo);
  render::stop();
  std::filesystem::remove_all(scratch);
  return 0;
}
