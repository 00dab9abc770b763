// Image files to shared textures: "@2x" choice, the path cache and the renderer's copies.
#include "engine/display/image.h"

#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/platform/system.h"

namespace engine {

namespace {
// Loads image files into reference-counted textures and makes each one's renderer copy when it is
// first drawn. The cache holds weak references by resolved path, so an image lives as long as its
// users do, while the set of raw pointers reaches every texture when a renderer ends. Pixels may
// be absent, either because decoding was deferred or because they were freed after upload, and
// texturePixels reads them again from the file named by the key.
struct ImageState {
  std::unordered_map<std::string, std::weak_ptr<Texture>> cache;
  std::unordered_set<Texture*> live;  // every texture, so a renderer's end can drop its copies
  bool imgInit = false;
  bool defer = false;                     // deferImageDecoding
  std::vector<std::weak_ptr<Texture>> waiting;  // loaded while deferring, maybe not decoded yet
};
ImageState& S() {
  static ImageState s;
  return s;
}

// Consumes s: it returns either the same surface or a converted one with the original freed, so
// callers must go on with the result only. A failed conversion gives null, with s freed too.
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

// The width and height in a PNG file's header; false for anything else.
bool pngSize(const std::string& path, int& w, int& h) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char b[24];
  size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n != sizeof b || std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  // Big-endian, widened to 64 bits so that a high top byte cannot turn negative; bytes 0, 0, 1, 44
  // give 300.
  auto be = [&](int at) { return (int64_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
  int64_t bw = be(16), bh = be(20);
  if (bw <= 0 || bh <= 0 || bw > 1 << 16 || bh > 1 << 16) return false;
  w = static_cast<int>(bw), h = static_cast<int>(bh);
  return true;
}

void initImageLoader() {
  if (S().imgInit) return;
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  S().imgInit = true;
}

// True when s cannot hold a transparent pixel (no alpha channel, no colour key).
bool withoutAlpha(SDL_Surface* s) { return s && s->format->Amask == 0 && !SDL_HasColorKey(s) && !s->format->palette; }

// Takes s (RGBA32) as t's pixels and notes whether every pixel is opaque (known, or looked at).
void setPixels(Texture& t, SDL_Surface* s, bool knownOpaque = false) {
  t.surface = s;
  t.pixelW = s->w;
  t.pixelH = s->h;
  t.pending = false;
  t.opaque = true;
  if (knownOpaque) return;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h && t.opaque; ++y) {
    // Rows are stepped by pitch, which may be larger than 4 bytes times the width.
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (row[4 * x + 3] != 255) {
        t.opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(s);
}

// A file image's pixels go once it is on a renderer that never reads them back.
void letPixelsGo(Texture& t, SDL_Renderer* r) {
  // Pixels with neither a file key nor the remade mark are kept, since they could not be fetched
  // again here.
  if ((t.key.empty() && !t.remade) || !t.surface || isSoftwareRenderer(r)) return;
  SDL_FreeSurface(t.surface);
  t.surface = nullptr;
}

// The renderer's copy holds 4 bytes per pixel.
int64_t textureBytes(const Texture& t) { return int64_t{t.pixelW} * t.pixelH * 4; }
void dropRendererTexture(Texture& t) {
  SDL_DestroyTexture(t.sdl);
  t.sdl = nullptr;
  // Takes off what sdlTexture added, so pixelW and pixelH must not change while a renderer copy
  // exists.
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
    // The entry may already point to a newer texture for the same path, as when a broken one was
    // loaded again; only an expired entry is removed.
    if (it != c.end() && it->second.expired()) c.erase(it);
  }
}

TextureRef textureFromSurface(SDL_Surface* s, double contentScale) {
  // Asked before the conversion, which adds an alpha channel and frees the original. A known
  // opaque image then skips the pixel scan.
  bool opaque = withoutAlpha(s);
  s = toRGBA(s);
  if (!s) return nullptr;
  auto t = std::make_shared<Texture>();
  t->contentScale = contentScale;
  setPixels(*t, s, opaque);
  return t;
}

TextureRef textureFromPixels(SDL_Surface* rgba, bool opaque) {
  if (!rgba) return nullptr;
  if (rgba->format->format != SDL_PIXELFORMAT_RGBA32) return textureFromSurface(rgba);
  auto t = std::make_shared<Texture>();
  // Passing true only skips the scan; the caller's own answer is stored right after.
  setPixels(*t, rgba, true);
  t->opaque = opaque;
  return t;
}

SDL_Surface* texturePixels(Texture& t) {
  // Without a key there is no file to read, and a broken texture is not read again here, so both
  // return null when no surface is held.
  if (t.surface || t.key.empty() || t.broken) return t.surface;
  initImageLoader();
  SDL_Surface* raw = IMG_Load(t.key.c_str());
  bool opaque = withoutAlpha(raw);
  SDL_Surface* s = toRGBA(raw);
  if (!s) {
    logLine("image: cannot read " + t.key + ": " + IMG_GetError());
    t.broken = true;
    t.pending = false;
    return nullptr;
  }
  setPixels(t, s, opaque);
  return s;
}

void deferImageDecoding(bool on) {
  auto& st = S();
  st.defer = on;
  if (on) return;
  // The list is emptied before decoding starts. Textures since released, or already decoded by
  // being drawn, are passed over.
  auto waiting = std::move(st.waiting);
  st.waiting.clear();
  for (auto& w : waiting)
    if (auto t = w.lock(); t && t->pending) texturePixels(*t);
}

size_t heldPixelBytes() {
  size_t n = 0;
  for (Texture* t : S().live)
    if (t->surface) n += static_cast<size_t>(t->surface->pitch) * t->surface->h;
  return n;
}

bool isSoftwareRenderer(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  return r && SDL_GetRendererInfo(r, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
}

TextureRef loadTexture(const std::string& file, Dir dir) {
  auto& st = S();
  if (file.empty()) {
    logLine("image: no file name given");
    return nullptr;
  }
  const ContentConfig& cfg = contentConfig();
  // With a suffix scale of 2, a screen factor of 2 or more looks for the suffixed file and gives
  // it a content scale of 0.5. If that file is missing, the plain one is used at scale 1.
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
    if (auto t = it->second.lock(); t && !t->broken) return t;  // a broken one is tried again
  if (!isRegularFile(path)) {
    logLine("image: file not found: " + path);
    return nullptr;
  }
  initImageLoader();
  int w = 0, h = 0;
  // While deferring, only the header is read, so the size is known at once. Files that pngSize
  // turns down are decoded straight away below.
  if (st.defer && pngSize(path, w, h)) {
    auto t = std::make_shared<Texture>();
    t->pixelW = w;
    t->pixelH = h;
    t->contentScale = scale;
    t->key = path;
    t->pending = true;
    st.cache[path] = t;
    st.waiting.push_back(t);
    return t;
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
  // The key is what lets the pixels be read again later and the destructor find the cache entry.
  t->key = path;
  st.cache[path] = t;
  return t;
}

SDL_Texture* sdlTexture(Texture& t, SDL_Renderer* r) {
  if (t.sdl && t.owner == r) return t.sdl;
  // A texture has one renderer copy at a time, so drawing it with another renderer replaces the
  // first copy.
  if (t.sdl) dropRendererTexture(t);
  t.owner = r;
  if (!r) return nullptr;
  SDL_Surface* px = texturePixels(t);
  if (!px) return nullptr;
  t.sdl = SDL_CreateTextureFromSurface(r, px);
  if (!t.sdl) {
    logLine(std::string("image: cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  letPixelsGo(t, r);
  // Counted after texturePixels has run, because decoding sets the final size.
  countTextureMemory(textureBytes(t));
  SDL_SetTextureBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.sdl, SDL_ScaleModeLinear);
  t.blend = SDL_BLENDMODE_BLEND;
  // A new SDL texture starts unmodulated, and drawing code compares against these records to skip
  // needless calls.
  t.modR = t.modG = t.modB = t.modA = 255;
  return t.sdl;
}

// Must run before the renderer is destroyed, because SDL frees a renderer's textures with it and
// the pointers kept here would dangle. It drops the copies of every live texture, whichever
// renderer owns them.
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
