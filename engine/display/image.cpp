// Image files to shared textures: "@2x" choice, the path cache and the renderer's copies.
#include "engine/display/image.h"

#include <SDL2/SDL_image.h>

#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/platform/system.h"

namespace engine {

namespace {
struct ImageState {
  std::unordered_map<std::string, std::weak_ptr<Texture>> cache;
  std::unordered_set<Texture*> live;  // every texture, so a renderer's end can drop its copies
  bool imgInit = false;
};
ImageState& S() {
  static ImageState s;
  return s;
}

SDL_Surface* toRGBA(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return c;
}

std::string withSuffix(const std::string& file, const std::string& suffix) {
  auto slash = file.find_last_of('/');
  auto dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + suffix;
  return file.substr(0, dot) + suffix + file.substr(dot);
}

// The renderer's copy holds 4 bytes per pixel.
int64_t textureBytes(const Texture& t) { return int64_t{t.pixelW} * t.pixelH * 4; }
void dropRendererTexture(Texture& t) {
  SDL_DestroyTexture(t.sdl);
  t.sdl = nullptr;
  countTextureMemory(-textureBytes(t));
}
}  // namespace

Texture::Texture() {
  static unsigned long long serials = 0;
  serial = ++serials;
  S().live.insert(this);
}
Texture::~Texture() {
  S().live.erase(this);
  if (sdl) dropRendererTexture(*this);
  if (surface) SDL_FreeSurface(surface);
  if (!key.empty()) {
    auto& c = S().cache;
    auto it = c.find(key);
    if (it != c.end() && it->second.expired()) c.erase(it);
  }
}

TextureRef textureFromSurface(SDL_Surface* s, double contentScale) {
  s = toRGBA(s);
  if (!s) return nullptr;
  auto t = std::make_shared<Texture>();
  t->surface = s;
  t->pixelW = s->w;
  t->pixelH = s->h;
  t->contentScale = contentScale;
  t->opaque = true;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h && t->opaque; ++y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (row[4 * x + 3] != 255) {
        t->opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(s);
  return t;
}

TextureRef loadTexture(const std::string& file, Dir dir) {
  auto& st = S();
  if (file.empty()) {
    logLine("image: no file name given");
    return nullptr;
  }
  const ContentConfig& cfg = contentConfig();
  bool hiRes = !cfg.imageSuffix.empty() && cfg.imageSuffixScale > 0 && screen().scaleFactor >= cfg.imageSuffixScale;
  std::string base = pathFor(file, dir);
  std::string path = base;
  double scale = 1;
  if (hiRes) {
    std::string hi = withSuffix(base, cfg.imageSuffix);
    if (isRegularFile(hi)) {
      path = hi;
      scale = 1 / cfg.imageSuffixScale;
    }
  }
  auto it = st.cache.find(path);
  if (it != st.cache.end())
    if (auto t = it->second.lock()) return t;
  if (!isRegularFile(path)) {
    logLine("image: file not found: " + path);
    return nullptr;
  }
  if (!st.imgInit) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    st.imgInit = true;
  }
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    logLine("image: cannot read " + path + ": " + IMG_GetError());
    return nullptr;
  }
  auto t = textureFromSurface(s, scale);
  if (!t) {
    logLine("image: cannot convert " + path);
    return nullptr;
  }
  t->key = path;
  st.cache[path] = t;
  return t;
}

SDL_Texture* sdlTexture(Texture& t, SDL_Renderer* r) {
  if (t.sdl && t.owner == r) return t.sdl;
  if (t.sdl) dropRendererTexture(t);
  t.owner = r;
  if (!t.surface || !r) return nullptr;
  t.sdl = SDL_CreateTextureFromSurface(r, t.surface);
  if (!t.sdl) {
    logLine(std::string("image: cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  countTextureMemory(textureBytes(t));
  SDL_SetTextureBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.sdl, SDL_ScaleModeLinear);
  t.blend = SDL_BLENDMODE_BLEND;
  t.modR = t.modG = t.modB = t.modA = 255;
  return t.sdl;
}

void releaseRendererTextures() {
  for (Texture* t : S().live) {
    if (t->sdl) dropRendererTexture(*t);
    t->owner = nullptr;
  }
}

size_t cachedTextureCount() {
  size_t n = 0;
  for (auto& [k, w] : S().cache)
    if (!w.expired()) ++n;
  return n;
}

}  // namespace engine
