// Decoded images shared by path; the renderer's texture is made on first draw. A file image's
// decoded pixels are kept beside it only where something reads them back: on SDL's software
// renderer (shown-size copies are made from them) and until the image is on an accelerated
// renderer; after that a reader (a mask, a copy) has them decoded again from the file. Images
// made in code keep theirs. A texture is freed when its last user goes.
#pragma once
#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/platform/files.h"

namespace engine {

struct Texture {
  // RGBA, owned. Null while a file image waits to be decoded or after its pixels were let go;
  // readers go through texturePixels().
  SDL_Surface* surface = nullptr;
  int pixelW = 0, pixelH = 0;
  double contentScale = 1;         // content units per pixel (0.5 for an "@2x" file)
  std::string key;                 // cache key; empty for textures made in code
  unsigned long long serial = 0;   // unique for the run: copies made from it are keyed by it
  bool opaque = false;             // every pixel's alpha is 255 (drawn without blending)
  bool pending = false;            // a file image not decoded yet (size known from its header)
  bool broken = false;             // its file could not be decoded when it was needed
  // A copy the drawing cache makes again when it is missing (the cache is emptied with its
  // renderer): like a file image, its pixels need not stay once on an accelerated renderer.
  bool remade = false;
  // The renderer's copy, made lazily; dropped when the renderer goes.
  SDL_Texture* sdl = nullptr;
  SDL_Renderer* owner = nullptr;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  Uint8 modR = 255, modG = 255, modB = 255, modA = 255;

  Texture();
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  double contentWidth() const { return pixelW * contentScale; }
  double contentHeight() const { return pixelH * contentScale; }
};

// Loads an image file from an app directory, through the cache. Where the screen shows at
// least imageSuffixScale device pixels per content unit, "name@2x.ext" is used when present
// (its content size stays that of the 1x image). Missing or unreadable: diagnostic, nullptr.
TextureRef loadTexture(const std::string& file, Dir dir = Dir::Resource);
// Wraps a surface (ownership taken; converted to RGBA) as an uncached texture.
TextureRef textureFromSurface(SDL_Surface* s, double contentScale = 1);
// The decoded RGBA32 pixels of t, decoded (again) from its file when not in memory; nullptr
// when it has none (a file that no longer decodes: diagnostic).
SDL_Surface* texturePixels(Texture& t);
// While on, PNG files loaded are not decoded until first needed (their size comes from the
// header); turning it off decodes every image still waiting. For start-up: what the first frame
// does not show is decoded after it. A file whose pixels then fail to decode draws nothing.
void deferImageDecoding(bool on);
// SDL's software renderer (which draws from copies of decoded pixels) rather than an
// accelerated one.
bool isSoftwareRenderer(SDL_Renderer* r);
// Decoded pixels held beside renderer textures (for tests and memory benches).
size_t heldPixelBytes();
// Wraps RGBA32 pixels (ownership taken) whose opacity the caller knows, as an uncached texture.
TextureRef textureFromPixels(SDL_Surface* rgba, bool opaque);
// The renderer texture of t for r (made or remade on demand); nullptr on failure.
SDL_Texture* sdlTexture(Texture& t, SDL_Renderer* r);
// Drops every renderer texture (called before a renderer is destroyed).
void releaseRendererTextures();
// Number of live cached image files (for tests of cache lifetime).
size_t cachedTextureCount();

}  // namespace engine
