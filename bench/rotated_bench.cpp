// Six rotated rockets drawn the two ways SDL offers, on each renderer this machine has: as
// textured quads through SDL_RenderGeometry (from the decoded image), and through
// SDL_RenderCopyExF, from the image or from a copy made once at the shown size (sampled linearly
// or to the nearest pixel: on the software renderer quads are sampled to the nearest pixel, and a
// linear rotation is several times dearer). Interleaved round by
// round over a backdrop, medians of the rockets' share of the frame. The engine draws rotated
// images the way that is cheaper for the renderer in use; this bench is where that choice comes
// from.
//   bench_rotated_bench [rounds]        the software renderer into memory, and under a display
//                                       (run under xvfb-run -a) every window renderer
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/plain_sdl.h"

using Clock = std::chrono::steady_clock;

namespace {
constexpr int kW = 1080, kH = 1620;  // the phone profile's frame
constexpr int kSets = 10;  // each frame draws the six rockets this many times; figures are per six
constexpr int kRocketW = 57, kRocketH = 165;  // 34 by 98 content units at 1.6875 pixels a unit

struct Pose {
  float x, y, rot;
};
Pose pose(int i, int round) { return {270.0f + 270 * (i % 3), 1300.0f + 160 * (i / 3), -30.0f + 12 * i + (round % 60) * 0.5f}; }

void quads(SDL_Renderer* r, SDL_Texture* full, int tw, int th, int round) {
  for (int i = 0; i < 6; ++i) {
    Pose p = pose(i, round);
    double a = p.rot * M_PI / 180, c = std::cos(a), s = std::sin(a);
    float hx = kRocketW / 2.0f, hy = kRocketH / 2.0f;
    float lx[4] = {-hx, hx, hx, -hx}, ly[4] = {-hy, -hy, hy, hy}, u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    SDL_Vertex vs[4];
    for (int k = 0; k < 4; ++k)
      vs[k] = {{static_cast<float>(p.x + c * lx[k] - s * ly[k]), static_cast<float>(p.y + s * lx[k] + c * ly[k])},
               {255, 255, 255, 255},
               {u[k], v[k]}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, full, vs, 4, idx, 6);
  }
  (void)tw, (void)th;
}

void copies(SDL_Renderer* r, SDL_Texture* shown, int round) {  // from any texture, scaled to the shown size
  for (int i = 0; i < 6; ++i) {
    Pose p = pose(i, round);
    SDL_FRect d{p.x - kRocketW / 2.0f, p.y - kRocketH / 2.0f, static_cast<float>(kRocketW), static_cast<float>(kRocketH)};
    SDL_RenderCopyExF(r, shown, nullptr, &d, p.rot, nullptr, SDL_FLIP_NONE);
  }
}

void measure(const char* name, SDL_Renderer* r, SDL_Surface* rocket, SDL_Surface* back, int rounds, bool window) {
  bool present = window;
  SDL_Texture* full = SDL_CreateTextureFromSurface(r, rocket);
  SDL_SetTextureBlendMode(full, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(full, SDL_ScaleModeLinear);
  SDL_Texture* shown = plainsdl::shownTexture(r, rocket, kRocketW, kRocketH);
  SDL_Texture* backdrop = plainsdl::shownTexture(r, back, kW, kH);
  SDL_Texture* nearest = plainsdl::shownTexture(r, rocket, kRocketW, kRocketH);
  SDL_SetTextureScaleMode(nearest, SDL_ScaleModeNearest);
  std::vector<double> none, tq, tc, tn, tf;
  auto frame = [&](int mode, int round) {
    auto t0 = Clock::now();
    SDL_RenderCopy(r, backdrop, nullptr, nullptr);
    for (int k = 0; k < kSets; ++k) {
      if (mode == 1) quads(r, full, rocket->w, rocket->h, round + k);
      if (mode == 2) copies(r, shown, round + k);
      if (mode == 3) copies(r, nearest, round + k);
      if (mode == 4) copies(r, full, round + k);
    }
    SDL_RenderFlush(r);
    if (present) {  // waits for the drawing: a pixel read finishes what the renderer queued
      Uint32 px;
      SDL_Rect one{0, 0, 1, 1};
      SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  for (int i = 0; i < rounds + 10; ++i) {
    double a = frame(0, i), b = frame(1, i), c = frame(2, i), n = frame(3, i), f = frame(4, i);
    if (i >= 10) none.push_back(a), tq.push_back(b), tc.push_back(c), tn.push_back(n), tf.push_back(f);
  }
  double base = plainsdl::median(none), q = (plainsdl::median(tq) - base) / kSets;
  double c = (plainsdl::median(tc) - base) / kSets, n = (plainsdl::median(tn) - base) / kSets;
  double f = (plainsdl::median(tf) - base) / kSets;
  std::printf("%s: backdrop alone %.3f ms; six rockets:\n  quads from the image %.3f ms\n"
              "  RenderCopyExF from the image %.3f ms\n  RenderCopyExF from a shown-size copy, linear %.3f ms, "
              "nearest %.3f ms\n", name, base, q, f, c, n);
  SDL_DestroyTexture(nearest);
  SDL_DestroyTexture(full);
  SDL_DestroyTexture(shown);
  SDL_DestroyTexture(backdrop);
}

SDL_Surface* loadOrMake(const std::string& path, int w, int h, bool round) {
  if (SDL_Surface* s = IMG_Load(path.c_str())) return s;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_LockSurface(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool in = !round || (std::hypot(x - w / 2.0, y - h / 2.0) < w / 2.0 + h / 4.0);
      static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
          SDL_MapRGBA(s->format, static_cast<Uint8>(x * 255 / w), static_cast<Uint8>(y * 255 / h), 160, in ? 255 : 0);
    }
  SDL_UnlockSurface(s);
  return s;
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  std::string res = ZV_RESOURCE_DIR;
  SDL_Surface* rocket = loadOrMake(res + "/images/game/rocket1@2x.png", 134, 390, true);
  SDL_Surface* back = loadOrMake(res + "/images/game/game@2x.png", 1280, 1920, false);
  std::printf("six rotated rockets, %dx%d px each, over a %dx%d backdrop, %d rounds\n", kRocketW, kRocketH, kW, kH, rounds);
  {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(frame);
    measure("software (memory)", r, rocket, back, rounds, false);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(frame);
  }
  if (std::getenv("DISPLAY") && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
      SDL_RendererInfo info;
      SDL_GetRenderDriverInfo(i, &info);
      SDL_Window* w = SDL_CreateWindow("rotated bench", 0, 0, kW, kH, 0);
      SDL_Renderer* r = w ? SDL_CreateRenderer(w, i, 0) : nullptr;
      if (r) {
        std::string name = std::string(info.name) + " (window)";
        measure(name.c_str(), r, rocket, back, rounds, true);
        SDL_DestroyRenderer(r);
      } else {
        std::printf("%-22s not available here: %s\n", info.name, SDL_GetError());
      }
      if (w) SDL_DestroyWindow(w);
    }
  }
  SDL_FreeSurface(rocket);
  SDL_FreeSurface(back);
  return 0;
}
