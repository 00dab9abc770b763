// What the frame benches' plain SDL2 programs share: image textures set up as the engine sets up
// its own (blended, linearly scaled), and the median of a run of timings.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace plainsdl {

// A texture of the surface, or nullptr without a surface or when SDL refuses it.
inline SDL_Texture* imageTexture(SDL_Renderer* r, SDL_Surface* s) {
  SDL_Texture* t = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace plainsdl
