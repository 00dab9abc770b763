// Frame time of a play-screen-like frame drawn by the engine, beside a plain SDL2 program
// drawing the same frame, headless, on the phone and the notch-phone profiles. The plain program
// is what a careful SDL2 programmer writes: every texture made once in the frame's format at the
// size and colour it is drawn (letters rendered in their colour, each block tint once), the
// opaque backdrop copied without blending, the rotated rockets through SDL_RenderCopyExF from a
// texture at their shown size, sampled to the nearest pixel.
//   bench_frame_bench [frames] [--device NAME] [--shots DIR]
//                                               figures (both profiles unless one is named);
//                                               DIR gets each profile's engine and plain frame
//   bench_frame_bench --window-check DIR        also draws the frame in a window (run under
//                                               xvfb-run -a) and compares it with the headless one
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/plain_sdl.h"
#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "engine/platform/system.h"
#include "engine/display/text.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kRows = 8, kCols = 10, kRockets = 6;
constexpr double kBlockW = 60, kBlockH = 56;
const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct Assets {
  std::string backdrop, block, rocket;  // paths relative to the resource directory, or absolute
  Dir dir = Dir::Resource;
};

// The game's images where they exist, else generated ones in a scratch folder.
Assets findAssets(const std::string& scratch) {
  Assets a;
  std::string res = ZV_RESOURCE_DIR;
  if (isRegularFile(res + "/images/game/game.png") && isRegularFile(res + "/images/game/rounded.png") &&
      isRegularFile(res + "/images/game/rocket1.png")) {
    a.backdrop = "images/game/game.png";
    a.block = "images/game/rounded.png";
    a.rocket = "images/game/rocket1.png";
    return a;
  }
  auto make = [&](const char* name, int w, int h, bool round) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Uint8 al = 255;
        if (round) {
          double dx = std::max(0.0, std::fabs(x - w / 2.0) - w / 2.0 + 8), dy = std::max(0.0, std::fabs(y - h / 2.0) - h / 2.0 + 8);
          if (dx * dx + dy * dy > 64) al = 0;
        }
        static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
            SDL_MapRGBA(s->format, static_cast<Uint8>(x * 255 / w), static_cast<Uint8>(y * 255 / h), 160, al);
      }
    SDL_UnlockSurface(s);
    std::string p = scratch + "/" + name;
    IMG_SavePNG(s, p.c_str());
    SDL_FreeSurface(s);
    return std::string(name);
  };
  a.dir = Dir::Temporary;
  a.backdrop = make("backdrop.png", 640, 960, false);
  a.block = make("block.png", 58, 53, true);
  a.rocket = make("rocket.png", 67, 195, true);
  return a;
}

double blockX(int c) { return 50 + c * 60; }
double blockY(int r) { return 300 + r * 60; }
Color blockTint(int r, int c) {
  return {static_cast<float>(0.5 + 0.05 * c), static_cast<float>(0.6 + 0.05 * r), 1.0f, 1.0f};
}
struct RocketPose {
  double x, y, rot;
};
RocketPose rocketPose(int i, int frame) {
  return {160.0 + 160 * (i % 3), 760.0 + 110 * (i / 3), -30 + 12 * i + (frame % 60) * 0.5};
}

// ---- the engine's frame -------------------------------------------------------------------
struct EngineScene {
  std::vector<std::shared_ptr<ImageObject>> rockets;
};

EngineScene buildEngineScene(const Assets& a) {
  EngineScene s;
  auto back = newImageRect(nullptr, a.backdrop, a.dir, 640, 960);
  if (back) back->setPosition(320, 480);
  auto grid = newGroup();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      auto b = newImageRect(grid, a.block, a.dir, kBlockW, kBlockH);
      if (!b) continue;
      b->setPosition(blockX(c), blockY(r));
      b->setFillColor(blockTint(r, c));
      TextOptions o;
      o.text = std::string(1, kLetters[(r * kCols + c) % 26]);
      o.font = kSystemFontBold;
      o.fontSize = 32;
      auto t = newText(grid, o);
      t->setPosition(blockX(c), blockY(r));
      t->setFillColor({0.1f, 0.1f, 0.2f, 1});
    }
  for (int i = 0; i < kRockets; ++i) {
    auto rk = newImageRect(nullptr, a.rocket, a.dir, 34, 98);
    if (rk) s.rockets.push_back(rk);
  }
  return s;
}

void poseEngine(EngineScene& s, int frame) {
  for (size_t i = 0; i < s.rockets.size(); ++i) {
    auto p = rocketPose(static_cast<int>(i), frame);
    s.rockets[i]->setPosition(p.x, p.y);
    s.rockets[i]->setRotation(p.rot);
  }
}

// ---- the plain SDL frame --------------------------------------------------------------------
struct PlainScene {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  double scale = 1, ox = 0, oy = 0;  // content to device pixels, as the engine's screen
  SDL_Texture *backdrop = nullptr, *rocket = nullptr;
  std::vector<SDL_Texture*> blocks, letters;
  std::vector<SDL_Point> letterSize;
  SDL_Rect backRect{}, blockSize{};
  ~PlainScene() {
    for (auto* t : blocks) SDL_DestroyTexture(t);
    for (auto* t : letters) SDL_DestroyTexture(t);
    if (backdrop) SDL_DestroyTexture(backdrop);
    if (rocket) SDL_DestroyTexture(rocket);
    if (r) SDL_DestroyRenderer(r);
    if (surface) SDL_FreeSurface(surface);
  }
};

// The device pixel box of a content box, edges rounded as any careful program rounds them.
SDL_Rect box(const PlainScene& p, double x, double y, double w, double h) {
  int x0 = static_cast<int>(std::lround(p.ox + x * p.scale)), y0 = static_cast<int>(std::lround(p.oy + y * p.scale));
  int x1 = static_cast<int>(std::lround(p.ox + (x + w) * p.scale)),
      y1 = static_cast<int>(std::lround(p.oy + (y + h) * p.scale));
  return {x0, y0, x1 - x0, y1 - y0};
}

void buildPlain(PlainScene& p, const Assets& a) {
  const ScreenMetrics& m = screen();
  p.scale = m.scaleFactor;
  p.ox = m.originX;
  p.oy = m.originY;
  p.surface = SDL_CreateRGBSurfaceWithFormat(0, render::backend()->pixelWidth(), render::backend()->pixelHeight(), 32,
                                             SDL_PIXELFORMAT_RGBA32);
  p.r = SDL_CreateSoftwareRenderer(p.surface);
  auto load = [&](const std::string& file, int w, int h, SDL_Color tint = {255, 255, 255, 255}) {
    SDL_Surface* s = IMG_Load(pathFor(file, a.dir).c_str());
    SDL_Texture* t = plainsdl::shownTexture(p.r, s, w, h, tint);
    if (s) SDL_FreeSurface(s);
    return t;
  };
  p.backRect = box(p, 0, 0, 640, 960);
  p.backdrop = load(a.backdrop, p.backRect.w, p.backRect.h);
  p.blockSize = box(p, 0, 0, kBlockW, kBlockH);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      Color t = blockTint(r, c);
      p.blocks.push_back(load(a.block, p.blockSize.w, p.blockSize.h,
                              {static_cast<Uint8>(std::lround(t.r * 255)), static_cast<Uint8>(std::lround(t.g * 255)),
                               static_cast<Uint8>(std::lround(t.b * 255)), 255}));
    }
  SDL_Rect rk = box(p, 0, 0, 34, 98);
  p.rocket = load(a.rocket, rk.w, rk.h);
  // Drawn only rotated, sampled to the nearest pixel: the picture SDL's textured quads give on
  // the software renderer, where a linear rotation costs four times as much.
  if (p.rocket) SDL_SetTextureScaleMode(p.rocket, SDL_ScaleModeNearest);
  TTF_Init();
  TTF_Font* f = TTF_OpenFont(fontPath(kSystemFontBold, Dir::Resource).c_str(), static_cast<int>(std::lround(32 * p.scale)));
  for (int i = 0; i < 26; ++i) {
    char s[2] = {kLetters[i], 0};
    SDL_Surface* ls = f ? TTF_RenderUTF8_Blended(f, s, SDL_Color{26, 26, 51, 255}) : nullptr;
    p.letters.push_back(ls ? plainsdl::shownTexture(p.r, ls) : nullptr);  // in the frame's format
    p.letterSize.push_back(ls ? SDL_Point{ls->w, ls->h} : SDL_Point{0, 0});
    if (ls) SDL_FreeSurface(ls);
  }
  if (f) TTF_CloseFont(f);
}

void drawPlain(PlainScene& p, int frame) {
  SDL_SetRenderDrawColor(p.r, 0, 0, 0, 255);
  SDL_RenderClear(p.r);
  SDL_RenderCopy(p.r, p.backdrop, nullptr, &p.backRect);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      SDL_Rect d = box(p, blockX(c) - kBlockW / 2, blockY(r) - kBlockH / 2, kBlockW, kBlockH);
      d.w = p.blockSize.w, d.h = p.blockSize.h;
      SDL_RenderCopy(p.r, p.blocks[static_cast<size_t>(r * kCols + c)], nullptr, &d);
      int li = (r * kCols + c) % 26;
      SDL_Point sz = p.letterSize[li];
      SDL_Rect ld{static_cast<int>(std::lround(p.ox + blockX(c) * p.scale - sz.x / 2.0)),
                  static_cast<int>(std::lround(p.oy + blockY(r) * p.scale - sz.y / 2.0)), sz.x, sz.y};
      SDL_RenderCopy(p.r, p.letters[li], nullptr, &ld);
    }
  for (int i = 0; i < kRockets; ++i) {
    auto pose = rocketPose(i, frame);
    SDL_Rect b = box(p, pose.x - 17, pose.y - 49, 34, 98);
    SDL_FRect d{static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.w), static_cast<float>(b.h)};
    SDL_RenderCopyExF(p.r, p.rocket, nullptr, &d, pose.rot, nullptr, SDL_FLIP_NONE);
  }
  SDL_RenderFlush(p.r);
}

using plainsdl::median;

// Fraction of pixels whose channels differ by more than tol, and the largest difference.
void compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double& frac, int& maxDiff) {
  size_t n = std::min(a.size(), b.size()) / 4, off = 0;
  maxDiff = 0;
  for (size_t i = 0; i < n; ++i) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[4 * i + k] - b[4 * i + k]));
    maxDiff = std::max(maxDiff, d);
    if (d > 24) ++off;
  }
  frac = n ? static_cast<double>(off) / n : 1;
}

// One profile: the engine's and the plain frame interleaved, so both see the same machine load.
void runProfile(const std::string& device, int frames, const std::string& scratch, const std::string& shots) {
  DeviceProfile dev;
  findDeviceProfile(device, dev);
  resetDisplay();
  setSystem(ContentConfig{}, dev);
  if (!render::start({})) return;
  Assets assets = findAssets(scratch);
  EngineScene scene = buildEngineScene(assets);
  PlainScene plain;
  buildPlain(plain, assets);
  std::vector<double> te, tp;
  for (int i = 0; i < frames + 20; ++i) {
    poseEngine(scene, i);
    auto t0 = Clock::now();
    render::drawFrame();
    auto t1 = Clock::now();
    drawPlain(plain, i);
    auto t2 = Clock::now();
    if (i >= 20) {
      te.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      tp.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
  }
  double me = median(te), mp = median(tp);
  std::printf("%s %dx%d, images: %s, %d frames\n", dev.name.c_str(), dev.pixelWidth, dev.pixelHeight,
              assets.dir == Dir::Resource ? "the game's (images/game)" : "generated", frames);
  std::printf("  engine median frame: %.3f ms (%d draw calls)\n", me, render::lastFrameStats().drawCalls);
  std::printf("  plain SDL median frame: %.3f ms\n", mp);
  std::printf("  ratio engine / plain: %.2f\n", mp > 0 ? me / mp : 0);
  if (!shots.empty()) {
    std::filesystem::create_directories(shots);
    render::screenshot(shots + "/" + device + "-engine.png");
    IMG_SavePNG(plain.surface, (shots + "/" + device + "-plain.png").c_str());
  }
}
}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  std::string checkDir, device, shots;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--window-check" && i + 1 < argc) checkDir = argv[++i];
    else if (a == "--device" && i + 1 < argc) device = argv[++i];
    else if (a == "--shots" && i + 1 < argc) shots = argv[++i];
    else frames = std::max(10, std::atoi(argv[i]));
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "zv-frame-bench").string();
  std::filesystem::create_directories(scratch);
  initLoop({30, true});
  setDirectories(ZV_RESOURCE_DIR, scratch, scratch);
  std::printf("frames: 80 blocks with letters, backdrop, %d rotated rockets (content 640x960)\n", kRockets);
  if (checkDir.empty())
    for (const char* d : {"phone", "notch-phone"})
      if (device.empty() || device == d) runProfile(d, frames, scratch, shots);
  EngineScene scene;
  if (!checkDir.empty()) {
    resetDisplay();
    setSystem(ContentConfig{}, DeviceProfile{});
    if (!render::start({})) return 1;
    scene = buildEngineScene(findAssets(scratch));
  }
  int rc = 0;
  if (!checkDir.empty()) {
    std::filesystem::create_directories(checkDir);
    poseEngine(scene, 0);
    render::drawFrame();
    std::vector<uint8_t> head, win;
    int w, h;
    render::readFrame(head, w, h);
    render::screenshot(checkDir + "/headless.png");
    render::Options wo;
    wo.frontend = render::Frontend::Window;
    wo.title = "frame bench";
    if (!render::start(wo)) {
      std::printf("window check: no window could be opened\n");
      return 2;
    }
    render::backend()->pollEvents();
    render::drawFrame();
    render::readFrame(win, w, h);
    render::screenshot(checkDir + "/window.png");
    double frac;
    int maxDiff;
    compare(head, win, frac, maxDiff);
    std::printf("window check (%s): %dx%d, %.3f%% of pixels differ by more than 24, largest difference %d\n",
                SDL_GetCurrentVideoDriver(), w, h, frac * 100, maxDiff);
    rc = frac < 0.01 ? 0 : 3;
  }
  resetDisplay();
  render::stop();
  return rc;
}
