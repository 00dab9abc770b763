// The drawing path's caches: copies of images and shapes made once at the device-pixel size and
// colour they are shown at, so a frame copies them 1:1 without scaling or tinting. Copies not
// used for kCopyIdleFrames drawn frames are dropped; the whole cache stays under a byte budget.
// Other drawing modules (snapshots, masks, particles) may keep their own copies here.
#pragma once
#include <SDL2/SDL.h>

#include <cstddef>
#include <string>

#include "engine/display/display.h"
#include "engine/display/image.h"

namespace engine::render {

inline constexpr unsigned long long kCopyIdleFrames = 90;
inline constexpr size_t kCopyBudgetBytes = size_t{256} << 20;

// The src rectangle of tex scaled to w by h device pixels (bilinear) and multiplied by tint
// (alpha too: SDL copies a texture with an alpha factor far slower than one without). nullptr
// when it is better drawn directly: too large, or the owner (the object drawing it) changed its
// size or alpha since the previous frame, as a scale or fade tween does, so a copy would be
// made every frame.
Texture* shownCopy(Texture& tex, const SDL_Rect& src, int w, int h, SDL_Color tint, const void* owner);

// A copy kept under a key of the caller's (a shape's description, its alpha included). `make`
// draws into a transparent w by h RGBA surface; nullptr when too large, when the owner's size
// or alpha is changing, or when make fails.
using CopyMaker = bool (*)(SDL_Surface* out, const void* data);
Texture* keyedCopy(const std::string& key, int w, int h, int alpha, CopyMaker make, const void* data,
                   const void* owner);

// True when the owner's drawn size or alpha differs from the one it had the previous drawn frame.
bool sizeChanging(const void* owner, int w, int h, int alpha);

// After each drawn frame: advances the cache clock and drops copies unused for a while.
void endCopyFrame();
// Drops every copy (a renderer's end, tests).
void clearCopies();
size_t copyCount();
size_t copyBytes();

}  // namespace engine::render
