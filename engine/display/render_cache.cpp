// Shown-size copies of images and shapes, with an idle sweep and a byte budget.
#include "engine/display/render_cache.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>


namespace engine::render {

namespace {
// Keeps scaled and tinted textures in one map by string key, so that a picture drawn at a steady
// size is resampled once. A request looks for an existing copy, then makes one unless its owner's
// size or alpha is still changing; a null result means there is no copy to draw. Frame numbers
// drive the rest: they mark use, protect copies handed out in the current frame from eviction, and
// let endCopyFrame drop idle ones, so that call must close each frame.
struct Copy {
  TextureRef tex;
  unsigned long long usedAt = 0;
  size_t bytes = 0;
};
struct Copy;
struct Sized {
  int w = 0, h = 0, alpha = 0;
  // Frame of the last request; 0 marks a new record, since the frame count starts at 1.
  unsigned long long frame = 0;
  // The owner's last image copy and what it was asked for, so a steady frame finds it without
  // making and hashing its key; valid while no copy has been dropped since (generation).
  Copy* last = nullptr;
  unsigned long long lastGen = 0, lastSerial = 0;
  SDL_Rect lastSrc{};
  Uint32 lastTint = 0;
};
struct CacheState {
  std::unordered_map<std::string, Copy> copies;
  std::unordered_map<const void*, Sized> owners;
  unsigned long long frame = 1;
  unsigned long long generation = 1;  // advanced whenever a copy is dropped
  size_t bytes = 0;
};
CacheState& C() {
  static CacheState s;
  return s;
}

// Copies larger than this many frame-sized screens are not worth keeping.
constexpr long long kMaxCopyPixels = 4LL * 2436 * 1536;

// Drops the least recently used copies until need fits. With a budget of 100, 90 held and 30
// needed, it stops once 20 or more are freed. Copies used in the current frame are passed over
// because their pointers may still be in use, so the total can exceed the budget.
void evictFor(size_t need) {
  auto& c = C();
  if (c.bytes + need <= kCopyBudgetBytes) return;
  std::vector<std::pair<unsigned long long, const std::string*>> order;
  for (auto& [k, v] : c.copies)
    if (v.usedAt < c.frame) order.push_back({v.usedAt, &k});
  std::sort(order.begin(), order.end());
  // Keys are copied out because order points at strings inside the map, which die with their
  // entries.
  std::vector<std::string> gone;
  size_t freed = 0;
  for (auto& [at, k] : order) {
    if (c.bytes - freed + need <= kCopyBudgetBytes) break;
    freed += c.copies[*k].bytes;
    gone.push_back(*k);
  }
  for (auto& k : gone) c.copies.erase(k);
  if (!gone.empty()) ++c.generation;
  c.bytes -= freed;
}

Texture* keep(const std::string& key, SDL_Surface* out, bool opaque) {
  auto& c = C();
  size_t bytes = static_cast<size_t>(out->pitch) * out->h;
  evictFor(bytes);
  TextureRef t = textureFromPixels(out, opaque);
  if (!t) return nullptr;
  t->remade = true;
  c.bytes += bytes;
  Copy& e = c.copies[key];
  if (e.tex) ++c.generation;  // replaced
  e = {t, c.frame, bytes};
  return t.get();
}

// Multiplies in 64 bits so large sizes can't overflow int. The limit is 14,966,784 pixels: 4000 by
// 3000 passes, 4000 by 4000 doesn't.
bool tooLarge(int w, int h) { return w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxCopyPixels; }
}  // namespace

// True when the owner was seen in this frame or the one before with other values. Seen at 100x50
// in frame 10 and 102x50 in frame 11, it is changing; the same 102x50 in frame 12 is not.
bool sizeChanging(const void* owner, int w, int h, int alpha) {
  auto& c = C();
  Sized& s = c.owners[owner];
  bool changing = s.frame + 1 >= c.frame && s.frame != 0 && (s.w != w || s.h != h || s.alpha != alpha);
  // Replacing the whole record also clears last, so the quick path in shownCopy stays off until
  // remember fills it again.
  s = {w, h, alpha, c.frame};
  return changing;
}

namespace {
// The copy kept under key, or nullptr; `make` tells whether one should be made now (not while
// the owner's size is changing) and gives the surface to draw it into.
Texture* lookup(const std::string& key, const void* owner, int w, int h, int alpha, SDL_Surface*& make) {
  auto& c = C();
  make = nullptr;
  auto it = c.copies.find(key);
  // Runs before the hit test so that the owner's record is updated on hits too.
  bool changing = sizeChanging(owner, w, h, alpha);
  if (it != c.copies.end()) {
    it->second.usedAt = c.frame;
    return it->second.tex.get();
  }
  if (!changing) make = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  return nullptr;
}
}  // namespace

Texture* shownCopy(Texture& tex, const SDL_Rect& src, int w, int h, SDL_Color tint, const void* owner) {
  if (tooLarge(w, h)) return nullptr;
  auto& cs = C();
  Uint32 tk = (Uint32{tint.r} << 24) | (Uint32{tint.g} << 16) | (Uint32{tint.b} << 8) | tint.a;
  // Quick path: the generation is compared before last is followed, since a dropped copy would
  // leave it dangling. Both frame marks are renewed here because lookup is skipped.
  if (auto o = cs.owners.find(owner); o != cs.owners.end()) {
    Sized& m = o->second;
    if (m.last && m.lastGen == cs.generation && m.lastSerial == tex.serial && m.lastTint == tk && m.w == w &&
        m.h == h && m.lastSrc.x == src.x && m.lastSrc.y == src.y && m.lastSrc.w == src.w && m.lastSrc.h == src.h) {
      m.frame = cs.frame;
      m.last->usedAt = cs.frame;
      return m.last->tex.get();
    }
  }
  char key[160];
  std::snprintf(key, sizeof key, "i%llu/%d,%d,%d,%d/%dx%d/%02x%02x%02x%02x", tex.serial, src.x, src.y, src.w, src.h,
                w, h, tint.r, tint.g, tint.b, tint.a);
  auto remember = [&](Texture* t) {
    if (!t) return t;
    auto it = cs.copies.find(key);
    Sized& m = cs.owners[owner];
    // Pointers to unordered_map elements survive rehashing, so last stays good until its entry is
    // erased.
    m.last = it != cs.copies.end() ? &it->second : nullptr;
    m.lastGen = cs.generation, m.lastSerial = tex.serial, m.lastTint = tk, m.lastSrc = src;
    return t;
  };
  SDL_Surface* out;
  if (Texture* t = lookup(key, owner, w, h, tint.a, out)) return remember(t);
  if (!out) return nullptr;
  SDL_Surface* from = texturePixels(tex);
  if (!from) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  SDL_Rect s = src;
  int ok;
  if (s.w == w && s.h == h) {
    // Without blending, the source alpha is copied as it is instead of being mixed with the empty
    // target.
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    ok = SDL_BlitSurface(from, &s, out, nullptr);
  } else {
    ok = SDL_SoftStretchLinear(from, &s, out, nullptr);
    if (ok != 0) {  // very large factors: the plain stretch
      SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
      ok = SDL_BlitScaled(from, &s, out, nullptr);
    }
  }
  SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_BLEND);
  if (ok != 0) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  if (tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255) {
    SDL_LockSurface(out);
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<Uint8*>(out->pixels) + static_cast<size_t>(y) * out->pitch;
      for (int x = 0; x < w; ++x) {
        Uint8* p = row + 4 * x;  // R, G, B, A bytes in RGBA32
        // Adding 127 rounds to nearest: 200 tinted by 128 gives 25727 / 255 = 100, and a tint of
        // 255 leaves the value unchanged.
        p[0] = static_cast<Uint8>((p[0] * tint.r + 127) / 255);
        p[1] = static_cast<Uint8>((p[1] * tint.g + 127) / 255);
        p[2] = static_cast<Uint8>((p[2] * tint.b + 127) / 255);
        p[3] = static_cast<Uint8>((p[3] * tint.a + 127) / 255);
      }
    }
    SDL_UnlockSurface(out);
  }
  return remember(keep(key, out, tex.opaque && tint.a == 255));
}

// A hit is decided by key alone, so the key must cover whatever affects the pixels, size and alpha
// included, and must differ from shownCopy's "i" keys.
Texture* keyedCopy(const std::string& key, int w, int h, int alpha, CopyMaker make, const void* data,
                   const void* owner) {
  if (tooLarge(w, h)) return nullptr;
  SDL_Surface* out;
  if (Texture* t = lookup(key, owner, w, h, alpha, out)) return t;
  if (!out) return nullptr;
  SDL_FillRect(out, nullptr, 0);
  if (!make(out, data)) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  return keep(key, out, false);
}

void endCopyFrame() {
  auto& c = C();
  ++c.frame;
  // Sweeps on every 30th frame only, so an idle copy can outlive kCopyIdleFrames by up to 29
  // frames.
  if (c.frame % 30 != 0) return;
  for (auto it = c.copies.begin(); it != c.copies.end();) {
    if (c.frame - it->second.usedAt > kCopyIdleFrames) {
      c.bytes -= it->second.bytes;
      it = c.copies.erase(it);
      ++c.generation;
    } else {
      ++it;
    }
  }
  std::erase_if(c.owners, [&](const auto& kv) { return c.frame - kv.second.frame > kCopyIdleFrames; });
}

void clearCopies() {
  auto& c = C();
  c.copies.clear();
  c.owners.clear();
  ++c.generation;
  c.bytes = 0;
}

size_t copyCount() { return C().copies.size(); }
size_t copyBytes() { return C().bytes; }

}  // namespace engine::render
