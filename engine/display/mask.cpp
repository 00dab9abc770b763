// Masks: the image's coverage, where it lies on the object, touches through it, and the
// per-pixel alpha cut the renderer applies to a composite.
#include "engine/display/mask.h"

#include <algorithm>
#include <cmath>

#include "engine/display/image.h"
#include "engine/core/log.h"

namespace engine {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Mask pixel space (0..w, 0..h) to the object's local space.
Affine maskToLocal(const Mask& m) {
  // Affine products apply the right-hand factor first: pixels become content units centred on the
  // image's middle, then are scaled, rotated and moved. A 100x50 mask at k = 0.5 with both scales
  // 2 and no rotation puts its corner pixel (100, 50) at (25, 12.5), then at (50, 25) from (x, y).
  double r = m.rotation * kPi / 180, cs = std::cos(r), sn = std::sin(r);
  double k = m.image ? m.image->contentScale : 1;
  double hw = m.coverageW / 2.0, hh = m.coverageH / 2.0;
  Affine place{cs * m.xScale, sn * m.xScale, -sn * m.yScale, cs * m.yScale, m.x, m.y};
  return place * Affine{k, 0, 0, k, -hw * k, -hh * k};
}

// Coverage is emptied before anything can fail, so a mask whose pixels cannot be had ends up 0x0;
// sample() then gives 0 everywhere and the object is hidden.
void fillCoverage(Mask& m) {
  SDL_Surface* s = m.image ? texturePixels(*m.image) : nullptr;
  m.coverage.clear();
  m.coverageW = m.coverageH = 0;
  if (!s) return;
  SDL_Surface* rgba = s->format->format == SDL_PIXELFORMAT_RGBA32 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return;
  m.coverageW = rgba->w;
  m.coverageH = rgba->h;
  m.coverage.resize(static_cast<size_t>(rgba->w) * rgba->h);
  for (int y = 0; y < rgba->h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      const uint8_t* q = row + 4 * x;
      // The weights add up to 1000 and the 500 rounds to nearest. Pure red gives 76; at alpha 128
      // the next line makes that 38.
      int lum = (q[0] * 299 + q[1] * 587 + q[2] * 114 + 500) / 1000;
      m.coverage[static_cast<size_t>(y) * rgba->w + x] = static_cast<uint8_t>((lum * q[3] + 127) / 255);
    }
  }
  // Only a converted copy is freed here; s itself still belongs to the texture.
  if (rgba != s) SDL_FreeSurface(rgba);
  // The coverage is all a mask reads: a file image's pixels can be decoded again if needed.
  if (!m.image->key.empty() && !(m.image->sdl && isSoftwareRenderer(m.image->owner))) {
    SDL_FreeSurface(m.image->surface);
    // Must be nulled with the free: the texture is shared, and a null surface is what makes
    // texturePixels() decode again.
    m.image->surface = nullptr;
  }
}

// Bilinear coverage at a point in mask pixel space; 0 outside the image.
double sample(const Mask& m, double u, double v) {
  if (u < 0 || v < 0 || u > m.coverageW || v > m.coverageH || m.coverage.empty()) return 0;
  // Pixel centres lie at half units: u = 2.25 gives fx = 1.75, so a quarter of pixel 1 and three
  // quarters of pixel 2.
  double fx = u - 0.5, fy = v - 0.5;
  // floor, not a bare cast: at u = 0.2, fx is -0.3 and must give x0 = -1 with tx = 0.7, where a
  // cast would give 0 and a negative weight.
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  double tx = fx - x0, ty = fy - y0;
  // Neighbours can fall one pixel outside (-1 or the width) and repeat the edge pixel. The clamp
  // needs a non-empty image, which the first test ensures.
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, m.coverageW - 1);
    y = std::clamp(y, 0, m.coverageH - 1);
    return m.coverage[static_cast<size_t>(y) * m.coverageW + x] / 255.0;
  };
  double top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
  double bot = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
  return top * (1 - ty) + bot * ty;
}

Mask* editable(DisplayObject& o) { return o.isValid() ? o.maskEffect.get() : nullptr; }
}  // namespace

bool setMask(const ObjRef& obj, TextureRef image) {
  if (!obj || !obj->isValid()) return false;
  if (!image) {
    clearMask(obj);
    return true;
  }
  // A fresh Mask also starts with an empty composite cache, so the next draw builds from the new
  // image.
  auto m = std::make_shared<Mask>();
  if (auto* old = obj->maskEffect.get()) {  // a new image keeps the placement
    m->x = old->x, m->y = old->y, m->xScale = old->xScale, m->yScale = old->yScale;
    m->rotation = old->rotation, m->hitTestMasked = old->hitTestMasked;
  }
  m->image = std::move(image);
  fillCoverage(*m);
  obj->maskEffect = std::move(m);
  obj->markChanged();
  return true;
}

bool setMask(const ObjRef& obj, const std::string& file, Dir dir) {
  if (!obj || !obj->isValid()) return false;
  TextureRef t = loadTexture(file, dir);
  if (!t) {
    logLine("mask: cannot use '" + file + "' as a mask");
    return false;
  }
  return setMask(obj, std::move(t));
}

// Unlike the setters this does not ask for a valid object, so a removed one can still lose its
// mask. The cached composite goes with it.
void clearMask(const ObjRef& obj) {
  if (!obj || !obj->maskEffect) return;
  obj->maskEffect.reset();
  obj->markChanged();
}

const Mask* maskOf(const DisplayObject& obj) { return obj.maskEffect.get(); }

double maskCoverage(const DisplayObject& obj, double lx, double ly) {
  const Mask* m = maskOf(obj);
  if (!m || !m->image) return 1;
  double u, v;
  maskToLocal(*m).inverse().apply(lx, ly, u, v);
  return sample(*m, u, v);
}

bool maskTakesTouch(const DisplayObject& obj, double x, double y) {
  const Mask* m = maskOf(obj);
  if (!m || !m->image || !m->hitTestMasked) return true;
  double lx, ly;
  obj.contentToLocal(x, y, lx, ly);
  // Opaque grey 128 (0.502) takes the touch, 127 (0.498) lets it pass.
  return maskCoverage(obj, lx, ly) >= 0.5;
}

bool getMaskProperty(const DisplayObject& obj, std::string_view k, Value& out) {
  const Mask* m = maskOf(obj);
  if (!m) return false;
  if (k == "maskX") return out = m->x, true;
  if (k == "maskY") return out = m->y, true;
  if (k == "maskScaleX") return out = m->xScale, true;
  if (k == "maskScaleY") return out = m->yScale, true;
  if (k == "maskRotation") return out = m->rotation, true;
  if (k == "isHitTestMasked") return out = m->hitTestMasked, true;
  return false;
}

// Once the key is known the answer is true, even when a value of the wrong kind, infinite or NaN
// was ignored and the old one kept.
bool setMaskProperty(DisplayObject& obj, std::string_view k, const Value& v) {
  Mask* m = editable(obj);
  if (!m) return false;
  double* field = k == "maskX" ? &m->x : k == "maskY" ? &m->y : k == "maskScaleX" ? &m->xScale
                : k == "maskScaleY" ? &m->yScale : k == "maskRotation" ? &m->rotation : nullptr;
  if (field) {
    if (v.isNumber() && std::isfinite(v.asNumber())) *field = v.asNumber();
  } else if (k == "isHitTestMasked") {
    m->hitTestMasked = v.truthy();
    return true;  // touches only: nothing on screen changes
  } else {
    return false;
  }
  // Needed besides markChanged(): drawSignature() leaves out a masked group's own revision, so
  // drawMasked() would otherwise reuse the composite with the old placement.
  m->cache.texture.reset();
  obj.markChanged();
  return true;
}

Bounds maskedBounds(const DisplayObject& obj) {
  Bounds b = obj.localBounds();
  const Mask* m = maskOf(obj);
  if (!m || !m->image) return b;
  Affine t = maskToLocal(*m);
  double xs[4], ys[4];
  // All four corners are mapped because a rotated mask's box is set by different corners at
  // different angles.
  t.apply(0, 0, xs[0], ys[0]);
  t.apply(m->coverageW, 0, xs[1], ys[1]);
  t.apply(m->coverageW, m->coverageH, xs[2], ys[2]);
  t.apply(0, m->coverageH, xs[3], ys[3]);
  Bounds mb{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
  Bounds out{std::max(b.xMin, mb.xMin), std::max(b.yMin, mb.yMin), std::min(b.xMax, mb.xMax), std::min(b.yMax, mb.yMax)};
  // No overlap: drawMasked() takes the minimum and maximum of the mapped corners, so an inverted
  // box would come out as a real one spanning the gap.
  if (out.xMax < out.xMin || out.yMax < out.yMin) return {};
  return out;
}

namespace {
// Nested groups do count their own revision: moving one shifts pixels inside the composite.
// Multiplying by 31 before each addition makes the order of children matter.
uint64_t subtreeHash(const DisplayObject& obj) {
  uint64_t h = reinterpret_cast<uintptr_t>(&obj) * 1000003ull + obj.revision();
  if (obj.isGroup())
    for (auto& c : static_cast<const Group&>(obj).children()) h = h * 31 + subtreeHash(*c);
  return h;
}
}  // namespace

uint64_t drawSignature(const DisplayObject& obj) {
  // A hash of every revision and address in the subtree, in drawing order. A group's own
  // revision is left out: its moves are part of the composite's placement, not its pixels,
  // and a change to its children shows in theirs and in their order.
  uint64_t h = reinterpret_cast<uintptr_t>(&obj);
  if (!obj.isGroup()) return h * 1000003ull + obj.revision();
  for (auto& c : static_cast<const Group&>(obj).children()) h = h * 31 + subtreeHash(*c);
  return h;
}

void applyMask(SDL_Surface* s, const DisplayObject& obj, const Affine& toLocal) {
  const Mask* m = maskOf(obj);
  if (!s || !m || !m->image || s->format->format != SDL_PIXELFORMAT_RGBA32) return;
  // Surface pixel to local to mask pixel, combined once so that the loop needs one transform per
  // pixel.
  Affine toMask = maskToLocal(*m).inverse() * toLocal;
  for (int y = 0; y < s->h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      uint8_t* q = row + 4 * x;
      if (q[3] == 0) continue;
      double u, v;
      toMask.apply(x + 0.5, y + 0.5, u, v);
      // Only alpha is scaled, which is right for straight colour such as offscreen() returns;
      // premultiplied pixels would need their colour scaled too. Alpha 200 under coverage 0.5
      // becomes 100.
      q[3] = static_cast<uint8_t>(std::lround(q[3] * sample(*m, u, v)));
    }
  }
}

}  // namespace engine
