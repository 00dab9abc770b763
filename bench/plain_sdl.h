// What the frame benches' plain SDL2 programs share: textures made once the way a careful SDL2
// programmer makes them (in the frame's pixel format, at the size and colour they are drawn,
// opaque ones drawn without blending), and the median of a run of timings.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plainsdl {

// The surface's image converted to the RGBA32 frame format, scaled (bilinear) to w by h pixels
// (0: its own size) and multiplied by tint; blended only when some pixel is transparent.
// nullptr without a surface or when SDL refuses it.
inline SDL_Texture* shownTexture(SDL_Renderer* r, SDL_Surface* s, int w = 0, int h = 0,
                                 SDL_Color tint = {255, 255, 255, 255}) {
  if (!s) return nullptr;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!c) return nullptr;
  if (w <= 0 || h <= 0) w = c->w, h = c->h;
  if (w != c->w || h != c->h) {
    SDL_Surface* z = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (z && SDL_SoftStretchLinear(c, nullptr, z, nullptr) == 0) {
      SDL_FreeSurface(c);
      c = z;
    } else if (z) {
      SDL_FreeSurface(z);
    }
  }
  bool opaque = true;
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y) {
    auto* row = static_cast<Uint8*>(c->pixels) + static_cast<size_t>(y) * c->pitch;
    for (int x = 0; x < c->w; ++x) {
      Uint8* p = row + 4 * x;
      p[0] = static_cast<Uint8>((p[0] * tint.r + 127) / 255);
      p[1] = static_cast<Uint8>((p[1] * tint.g + 127) / 255);
      p[2] = static_cast<Uint8>((p[2] * tint.b + 127) / 255);
      opaque = opaque && p[3] == 255;
    }
  }
  SDL_UnlockSurface(c);
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, c);
  SDL_FreeSurface(c);
  if (t) {
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace plainsdl
