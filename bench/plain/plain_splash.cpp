// A plain SDL2 program's start-up to its first frame, headless as the game's headless front end:
// the software renderer into a frame surface, the splash image decoded into a texture and drawn
// covering the frame. Linked with SDL2 and SDL2_image only.
//   bench_plain_splash WIDTH HEIGHT IMAGE T0_NS   prints the milliseconds from T0_NS (the
//                                                 launcher's CLOCK_MONOTONIC before it started
//                                                 this program) to the first frame
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  long long t0 = std::atoll(argv[4]);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* r = frame ? SDL_CreateSoftwareRenderer(frame) : nullptr;
  IMG_Init(IMG_INIT_PNG);
  SDL_Surface* s = IMG_Load(argv[3]);
  if (!r || !s) return 1;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  double k = std::max(w / static_cast<double>(s->w), h / static_cast<double>(s->h));
  int dw = static_cast<int>(s->w * k + 0.5), dh = static_cast<int>(s->h * k + 0.5);
  SDL_Rect d{(w - dw) / 2, (h - dh) / 2, dw, dh};
  SDL_FreeSurface(s);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderCopy(r, t, nullptr, &d);
  SDL_RenderPresent(r);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("%.3f\n", (now.tv_sec * 1e9 + now.tv_nsec - t0) / 1e6);
  std::fflush(stdout);
  std::_Exit(0);  // what comes after the first frame is not timed
}
