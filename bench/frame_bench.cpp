// Frame time of a play-screen-like frame drawn by the engine, beside a plain SDL2 program
// drawing the same frame (same images, SDL_RenderCopyEx, pre-rendered letters), headless.
//   bench_frame_bench [frames]            figures
//   bench_frame_bench --window-check DIR  also draws the frame in a window (run under
//                                         xvfb-run -a) and compares it with the headless one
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
#include "engine/display.h"
#include "engine/files.h"
#include "engine/loop.h"
#include "engine/render.h"
#include "engine/system.h"
#include "engine/text.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kRows = 8, kCols = 10;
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
  return {160.0 + 160 * i, 820, -30 + 30 * i + (frame % 60) * 0.5};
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
  for (int i = 0; i < 3; ++i) {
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
  SDL_Texture *backdrop = nullptr, *block = nullptr, *rocket = nullptr;
  std::vector<SDL_Texture*> letters;
  std::vector<SDL_Point> letterSize;
};

SDL_Texture* loadTex(SDL_Renderer* r, const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  SDL_Texture* t = plainsdl::imageTexture(r, s);
  SDL_FreeSurface(s);
  return t;
}

PlainScene buildPlain(const Assets& a) {
  PlainScene p;
  p.surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_RGBA32);
  p.r = SDL_CreateSoftwareRenderer(p.surface);
  p.backdrop = loadTex(p.r, pathFor(a.backdrop, a.dir));
  p.block = loadTex(p.r, pathFor(a.block, a.dir));
  p.rocket = loadTex(p.r, pathFor(a.rocket, a.dir));
  TTF_Init();
  TTF_Font* f = TTF_OpenFont(fontPath(kSystemFontBold, Dir::Resource).c_str(), 32);
  for (int i = 0; i < 26; ++i) {
    char s[2] = {kLetters[i], 0};
    SDL_Surface* ls = f ? TTF_RenderUTF8_Blended(f, s, SDL_Color{255, 255, 255, 255}) : nullptr;
    p.letters.push_back(ls ? SDL_CreateTextureFromSurface(p.r, ls) : nullptr);
    p.letterSize.push_back(ls ? SDL_Point{ls->w, ls->h} : SDL_Point{0, 0});
    if (p.letters.back()) SDL_SetTextureColorMod(p.letters.back(), 26, 26, 51);
    if (ls) SDL_FreeSurface(ls);
  }
  if (f) TTF_CloseFont(f);
  return p;
}

void drawPlain(PlainScene& p, int frame) {
  SDL_SetRenderDrawColor(p.r, 0, 0, 0, 255);
  SDL_RenderClear(p.r);
  SDL_RenderCopy(p.r, p.backdrop, nullptr, nullptr);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      Color t = blockTint(r, c);
      SDL_SetTextureColorMod(p.block, static_cast<Uint8>(t.r * 255), static_cast<Uint8>(t.g * 255), 255);
      SDL_FRect d{static_cast<float>(blockX(c) - kBlockW / 2), static_cast<float>(blockY(r) - kBlockH / 2),
                  static_cast<float>(kBlockW), static_cast<float>(kBlockH)};
      SDL_RenderCopyF(p.r, p.block, nullptr, &d);
      int li = (r * kCols + c) % 26;
      SDL_Point sz = p.letterSize[li];
      SDL_FRect ld{static_cast<float>(blockX(c) - sz.x / 2.0), static_cast<float>(blockY(r) - sz.y / 2.0),
                   static_cast<float>(sz.x), static_cast<float>(sz.y)};
      SDL_RenderCopyF(p.r, p.letters[li], nullptr, &ld);
    }
  for (int i = 0; i < 3; ++i) {
    auto pose = rocketPose(i, frame);
    SDL_FRect d{static_cast<float>(pose.x - 17), static_cast<float>(pose.y - 49), 34, 98};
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
}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  std::string checkDir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--window-check" && i + 1 < argc) checkDir = argv[++i];
    else frames = std::max(10, std::atoi(argv[i]));
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "zv-frame-bench").string();
  std::filesystem::create_directories(scratch);
  initLoop({30, true});
  setSystem(ContentConfig{}, DeviceProfile{});
  setDirectories(ZV_RESOURCE_DIR, scratch, scratch);
  if (!render::start({})) return 1;
  Assets assets = findAssets(scratch);
  std::printf("images: %s\n", assets.dir == Dir::Resource ? "the game's (images/game)" : "generated");
  EngineScene scene = buildEngineScene(assets);
  PlainScene plain = buildPlain(assets);

  std::vector<double> te, tp;
  for (int i = 0; i < frames + 20; ++i) {
    // Interleaved, so both see the same machine load.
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
  std::printf("frames: %d (640x960, %d blocks with letters, backdrop, 3 rotated rockets)\n", frames, kRows * kCols);
  std::printf("engine median frame: %.3f ms (%d draw calls)\n", me, render::lastFrameStats().drawCalls);
  std::printf("plain SDL median frame: %.3f ms\n", mp);
  std::printf("ratio engine / plain: %.2f\n", mp > 0 ? me / mp : 0);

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
