// Drawing the display list with SDL: axis-aligned images as plain copies, everything else
// (rotated quads, shapes, polygons, strokes, thick lines) as triangles via SDL_RenderGeometry.
#include "engine/display/render.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <functional>
#include <memory>

#include "engine/display/dash.h"
#include "engine/display/emitter.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/display/mask.h"
#include "engine/core/loop.h"
#include "engine/display/render_cache.h"
#include "engine/platform/system.h"
#include "engine/display/text.h"

namespace engine::render {

namespace {
struct RenderState {
  std::unique_ptr<RenderBackend> backend;
  Color background{0, 0, 0, 1};
  int eventStage = 0, drawStage = 0;
  Stats stats;
  unsigned long long framesDrawn = 0;
};
RenderState& S() {
  static RenderState s;
  return s;
}

constexpr double kPi = 3.14159265358979323846;

// Per-draw scratch buffers, kept to avoid allocating every frame.
std::vector<SDL_Vertex> gVerts;
std::vector<int> gIdx;
std::vector<SDL_FPoint> gOutline;

struct Ctx {
  SDL_Renderer* r;
  double pixelScale;  // device pixels per content unit, for tessellation and text sharpness
  bool clipping = false;
  SDL_Rect clip{};
  Stats* stats;
  SDL_Rect view{};  // the frame, or the clip while clipping: what lies outside is not drawn
  bool raster = false;  // drawing a shape's cached copy: write colours and alpha as they are
};

// True when what o draws through m lies wholly outside the visible part of the frame.
bool outsideView(const Ctx& cx, const DisplayObject& o, const Affine& m) {
  Bounds b = transformBounds(m, o.localBounds());
  // Strokes straddle the outline and embossing shifts a pixel; a margin covers both.
  double pad = o.strokeWidth() * std::max(std::fabs(m.a) + std::fabs(m.c), std::fabs(m.b) + std::fabs(m.d)) + 2;
  return b.xMax + pad < cx.view.x || b.yMax + pad < cx.view.y || b.xMin - pad > cx.view.x + cx.view.w ||
         b.yMin - pad > cx.view.y + cx.view.h;
}

SDL_BlendMode sdlBlend(BlendMode m) {
  switch (m) {
    case BlendMode::Add: return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply: return SDL_BLENDMODE_MUL;
    case BlendMode::Screen: {
      static SDL_BlendMode screen = SDL_ComposeCustomBlendMode(
          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
          SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
      return screen;
    }
    default: return SDL_BLENDMODE_BLEND;
  }
}

SDL_Color toSDL(const Color& c, double alpha) {
  auto b = [](double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a * alpha)};
}

void setDrawBlend(SDL_Renderer* r, BlendMode m) {
  // The software renderer has no custom modes: "screen" falls back to adding.
  if (SDL_SetRenderDrawBlendMode(r, sdlBlend(m)) != 0) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_ADD);
}
void setTexBlend(Texture& t, SDL_Texture* st, BlendMode m) {
  SDL_BlendMode want = sdlBlend(m);
  if (t.blend == want) return;
  if (SDL_SetTextureBlendMode(st, want) != 0) {
    want = SDL_BLENDMODE_ADD;
    SDL_SetTextureBlendMode(st, want);
  }
  t.blend = sdlBlend(m);
}
void setTexMod(Texture& t, SDL_Texture* st, SDL_Color c) {
  if (t.modR != c.r || t.modG != c.g || t.modB != c.b) {
    SDL_SetTextureColorMod(st, c.r, c.g, c.b);
    t.modR = c.r, t.modG = c.g, t.modB = c.b;
  }
  if (t.modA != c.a) {
    SDL_SetTextureAlphaMod(st, c.a);
    t.modA = c.a;
  }
}

// A textured quad: the local box b mapped through m, the texture's src pixels on it.
void drawQuad(Ctx& cx, Texture& tex, const SDL_Rect& src, const Bounds& b, const Affine& m, SDL_Color c,
              BlendMode blend) {
  SDL_Texture* st = sdlTexture(tex, cx.r);
  if (!st || src.w <= 0 || src.h <= 0) return;
  setTexBlend(tex, st, blend);
  cx.stats->drawCalls++;
  if (std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9) {
    double x0 = m.a * b.xMin + m.tx, x1 = m.a * b.xMax + m.tx;
    double y0 = m.d * b.yMin + m.ty, y1 = m.d * b.yMax + m.ty;
    int flip = (x1 < x0 ? SDL_FLIP_HORIZONTAL : 0) | (y1 < y0 ? SDL_FLIP_VERTICAL : 0);
    SDL_FRect dst{static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
                  static_cast<float>(std::fabs(x1 - x0)), static_cast<float>(std::fabs(y1 - y0))};
    setTexMod(tex, st, c);
    if (flip) SDL_RenderCopyExF(cx.r, st, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    else SDL_RenderCopyF(cx.r, st, &src, &dst);
    return;
  }
  setTexMod(tex, st, {255, 255, 255, 255});  // vertex colours carry tint and alpha here
  float u0 = static_cast<float>(src.x) / tex.pixelW, v0 = static_cast<float>(src.y) / tex.pixelH;
  float u1 = static_cast<float>(src.x + src.w) / tex.pixelW, v1 = static_cast<float>(src.y + src.h) / tex.pixelH;
  double px[4] = {b.xMin, b.xMax, b.xMax, b.xMin}, py[4] = {b.yMin, b.yMin, b.yMax, b.yMax};
  float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    double ox, oy;
    m.apply(px[i], py[i], ox, oy);
    v[i] = {{static_cast<float>(ox), static_cast<float>(oy)}, c, {us[i], vs[i]}};
  }
  static const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(cx.r, st, v, 4, idx, 6);
}

// An unrotated, unflipped transform: the fast paths below draw whole device-pixel boxes.
bool axisAligned(const Affine& m) { return std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9 && m.a > 0 && m.d > 0; }

// The device-pixel box of local box b under an axis-aligned m, edges rounded to pixels.
SDL_Rect pixelBox(const Bounds& b, const Affine& m) {
  int x0 = static_cast<int>(std::lround(m.a * b.xMin + m.tx)), x1 = static_cast<int>(std::lround(m.a * b.xMax + m.tx));
  int y0 = static_cast<int>(std::lround(m.d * b.yMin + m.ty)), y1 = static_cast<int>(std::lround(m.d * b.yMax + m.ty));
  return {x0, y0, x1 - x0, y1 - y0};
}

// Copies src of tex 1:1 to (x, y) with only an alpha factor, cut to the visible part first so
// nothing is scaled or clipped by SDL. Opaque pixels at full alpha are copied without blending.
void blit(Ctx& cx, Texture& tex, SDL_Rect src, int x, int y, Uint8 alpha, BlendMode blend) {
  SDL_Texture* st = sdlTexture(tex, cx.r);
  if (!st || alpha == 0) return;
  SDL_Rect dst{x, y, src.w, src.h}, vis;
  if (!SDL_IntersectRect(&dst, &cx.view, &vis)) return;
  src = {src.x + vis.x - dst.x, src.y + vis.y - dst.y, vis.w, vis.h};
  SDL_BlendMode want = tex.opaque && alpha == 255 && blend == BlendMode::Normal ? SDL_BLENDMODE_NONE : sdlBlend(blend);
  if (tex.blend != want) {
    if (SDL_SetTextureBlendMode(st, want) != 0) SDL_SetTextureBlendMode(st, SDL_BLENDMODE_ADD);
    tex.blend = want;
  }
  setTexMod(tex, st, {255, 255, 255, alpha});
  cx.stats->drawCalls++;
  SDL_RenderCopy(cx.r, st, &src, &vis);
}

// Draws src of tex over the local box b: 1:1 from a copy at the shown size and tint where the
// transform is axis-aligned, else as a textured quad. False when nothing could be drawn 1:1.
bool drawShown(Ctx& cx, Texture& tex, const SDL_Rect& src, const Bounds& b, const Affine& m, SDL_Color c,
               BlendMode blend, const void* owner) {
  if (!axisAligned(m)) return false;
  SDL_Rect box = pixelBox(b, m);
  if (box.w <= 0 || box.h <= 0) return true;
  bool white = c.r == 255 && c.g == 255 && c.b == 255;
  if (white && box.w == src.w && box.h == src.h) {
    blit(cx, tex, src, box.x, box.y, c.a, blend);
    return true;
  }
  if (!isSoftwareRenderer(cx.r)) {
    // An accelerated renderer scales and tints as it copies: a copy would only cost memory.
    SDL_Texture* st = sdlTexture(tex, cx.r);
    if (!st) return true;
    SDL_BlendMode want = tex.opaque && c.a == 255 && blend == BlendMode::Normal ? SDL_BLENDMODE_NONE : sdlBlend(blend);
    if (tex.blend != want) {
      if (SDL_SetTextureBlendMode(st, want) != 0) SDL_SetTextureBlendMode(st, SDL_BLENDMODE_ADD);
      tex.blend = want;
    }
    setTexMod(tex, st, c);
    cx.stats->drawCalls++;
    SDL_RenderCopy(cx.r, st, &src, &box);
    return true;
  }
  Texture* copy = shownCopy(tex, src, box.w, box.h, c, owner);
  if (!copy) return false;
  blit(cx, *copy, {0, 0, box.w, box.h}, box.x, box.y, 255, blend);
  return true;
}

// On SDL's software renderer a rotated image costs a quarter of its textured quads as
// SDL_RenderCopyExF of a copy at its shown size sampled to the nearest pixel (as the quads are
// sampled there). Accelerated renderers draw quads and SDL_RenderCopyExF alike and need no copy.
// bench/rotated_bench measures each way on each renderer.
bool copiesRotated(SDL_Renderer* r) { return isSoftwareRenderer(r); }

// Draws src of tex over the local box b rotated by m (each axis scaled by its own factor,
// unflipped, unsheared) through SDL_RenderCopyExF of a copy at the shown pixel size and tint.
// False when m is not such a transform or no copy is kept for it (a size or fade tween).
bool drawRotated(Ctx& cx, Texture& tex, const SDL_Rect& src, const Bounds& b, const Affine& m, SDL_Color c,
                 BlendMode blend, const void* owner) {
  double det = m.a * m.d - m.b * m.c, sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  if (det <= 0 || std::fabs(m.a * m.c + m.b * m.d) > 1e-6 * sx * sy) return false;
  int w = static_cast<int>(std::lround(sx * (b.xMax - b.xMin))), h = static_cast<int>(std::lround(sy * (b.yMax - b.yMin)));
  if (w <= 0 || h <= 0) return true;
  Texture* copy = shownCopy(tex, src, w, h, c, owner);
  if (!copy) return false;
  SDL_Texture* st = sdlTexture(*copy, cx.r);
  if (!st) return true;
  // Copies are otherwise only copied 1:1, where the sampling makes no difference.
  SDL_SetTextureScaleMode(st, SDL_ScaleModeNearest);
  setTexBlend(*copy, st, blend);  // the corners a rotation uncovers are transparent: always blended
  setTexMod(*copy, st, {255, 255, 255, 255});
  double ox, oy;
  m.apply((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, ox, oy);
  SDL_FRect dst{static_cast<float>(ox - w / 2.0), static_cast<float>(oy - h / 2.0), static_cast<float>(w),
                static_cast<float>(h)};
  SDL_Rect all{0, 0, w, h};
  cx.stats->drawCalls++;
  SDL_RenderCopyExF(cx.r, st, &all, &dst, std::atan2(m.b, m.a) * 180 / kPi, nullptr, SDL_FLIP_NONE);
  return true;
}

// Fills triangles over local points with a paint (colour, gradient or image over box b).
void fillTriangles(Ctx& cx, const std::vector<SDL_FPoint>& pts, const std::vector<int>& idx, const Paint& p,
                   const Bounds& b, const Affine& m, double alpha, BlendMode blend) {
  if (p.type == Paint::Type::None || pts.empty() || idx.empty()) return;
  SDL_Texture* st = nullptr;
  if (p.type == Paint::Type::Image && p.image) {
    st = sdlTexture(*p.image, cx.r);
    if (!st) return;
    setTexBlend(*p.image, st, blend);
    setTexMod(*p.image, st, {255, 255, 255, 255});
  } else if (cx.raster) {
    SDL_SetRenderDrawBlendMode(cx.r, SDL_BLENDMODE_NONE);
  } else {
    setDrawBlend(cx.r, blend);
  }
  double bw = b.xMax - b.xMin, bh = b.yMax - b.yMin;
  gVerts.resize(pts.size());
  SDL_Color solid = toSDL(p.type == Paint::Type::Image ? Color{1, 1, 1, 1} : p.color, alpha);
  for (size_t i = 0; i < pts.size(); ++i) {
    double ox, oy;
    m.apply(pts[i].x, pts[i].y, ox, oy);
    double u = bw > 0 ? (pts[i].x - b.xMin) / bw : 0, v = bh > 0 ? (pts[i].y - b.yMin) / bh : 0;
    SDL_Color c = solid;
    if (p.type == Paint::Type::Gradient) {
      double t = p.direction == "up" ? 1 - v : p.direction == "right" ? u : p.direction == "left" ? 1 - u : v;
      Color g{static_cast<float>(p.color.r + (p.color2.r - p.color.r) * t),
              static_cast<float>(p.color.g + (p.color2.g - p.color.g) * t),
              static_cast<float>(p.color.b + (p.color2.b - p.color.b) * t),
              static_cast<float>(p.color.a + (p.color2.a - p.color.a) * t)};
      c = toSDL(g, alpha);
    }
    gVerts[i] = {{static_cast<float>(ox), static_cast<float>(oy)}, c, {static_cast<float>(u), static_cast<float>(v)}};
  }
  cx.stats->drawCalls++;
  SDL_RenderGeometry(cx.r, st, gVerts.data(), static_cast<int>(gVerts.size()), idx.data(), static_cast<int>(idx.size()));
}

void strokeBand(Ctx& cx, const std::vector<SDL_FPoint>& pts, bool closed, double w, const Paint& p, const Bounds& b,
                const Affine& m, double alpha, BlendMode blend);

// The stroke of a polyline: one band, or the dashes of the object's pattern where it has one.
void strokePath(Ctx& cx, const DisplayObject& o, const std::vector<SDL_FPoint>& pts, bool closed, double w,
                const Paint& p, const Bounds& b, const Affine& m, double alpha) {
  const StrokeDash* dash = strokeDash(o);
  if (!dash) return strokeBand(cx, pts, closed, w, p, b, m, alpha, o.blendMode());
  if (pts.size() < 2 || w <= 0 || p.type == Paint::Type::None) return;
  std::vector<DashPoint> line(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) line[i] = {pts[i].x, pts[i].y};
  std::vector<SDL_FPoint> piece;
  for (auto& d : dashPieces(line, closed, *dash, dashPhase(*dash, nowMs()))) {
    piece.resize(d.size());
    for (size_t i = 0; i < d.size(); ++i) piece[i] = {d[i].x, d[i].y};
    strokeBand(cx, piece, false, w, p, b, m, alpha, o.blendMode());
  }
}

// A band of width w centred on a polyline (closed or open), as quads with mitred joints.
void strokeBand(Ctx& cx, const std::vector<SDL_FPoint>& pts, bool closed, double w, const Paint& p, const Bounds& b,
                const Affine& m, double alpha, BlendMode blend) {
  size_t n = pts.size();
  if (n < 2 || w <= 0 || p.type == Paint::Type::None) return;
  std::vector<SDL_FPoint> ring;
  std::vector<int> idx;
  double h = w / 2;
  auto normal = [&](size_t i, size_t j, double& nx, double& ny) {
    double dx = pts[j].x - pts[i].x, dy = pts[j].y - pts[i].y, l = std::hypot(dx, dy);
    if (l < 1e-12) { nx = ny = 0; return; }
    nx = -dy / l, ny = dx / l;
  };
  if (!closed) {
    // Separate quads per segment keep thick open lines simple and exact at their ends.
    for (size_t i = 0; i + 1 < n; ++i) {
      double nx, ny;
      normal(i, i + 1, nx, ny);
      int base = static_cast<int>(ring.size());
      ring.push_back({static_cast<float>(pts[i].x + nx * h), static_cast<float>(pts[i].y + ny * h)});
      ring.push_back({static_cast<float>(pts[i].x - nx * h), static_cast<float>(pts[i].y - ny * h)});
      ring.push_back({static_cast<float>(pts[i + 1].x - nx * h), static_cast<float>(pts[i + 1].y - ny * h)});
      ring.push_back({static_cast<float>(pts[i + 1].x + nx * h), static_cast<float>(pts[i + 1].y + ny * h)});
      idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      double n1x, n1y, n2x, n2y;
      normal((i + n - 1) % n, i, n1x, n1y);
      normal(i, (i + 1) % n, n2x, n2y);
      double mx = n1x + n2x, my = n1y + n2y, ml = std::hypot(mx, my);
      if (ml < 1e-9) mx = n2x, my = n2y, ml = 1;
      mx /= ml, my /= ml;
      double cosHalf = mx * n2x + my * n2y;
      double len = h / std::max(0.25, cosHalf);  // limit the mitre on sharp corners
      ring.push_back({static_cast<float>(pts[i].x + mx * len), static_cast<float>(pts[i].y + my * len)});
      ring.push_back({static_cast<float>(pts[i].x - mx * len), static_cast<float>(pts[i].y - my * len)});
    }
    for (size_t i = 0; i < n; ++i) {
      int a = static_cast<int>(2 * i), c = static_cast<int>(2 * ((i + 1) % n));
      idx.insert(idx.end(), {a, a + 1, c + 1, a, c + 1, c});
    }
  }
  fillTriangles(cx, ring, idx, p, b, m, alpha, blend);
}

int segmentsFor(double radiusPx, int lo, int hi) {
  return std::clamp(static_cast<int>(std::ceil(radiusPx * 0.75)), lo, hi);
}

// Outline of a shape in local coordinates (clockwise on screen).
void outlineOf(const DisplayObject& o, double pxScale, std::vector<SDL_FPoint>& out) {
  out.clear();
  Bounds b = o.localBounds();
  auto add = [&](double x, double y) { out.push_back({static_cast<float>(x), static_cast<float>(y)}); };
  switch (o.kind()) {
    case Kind::Rect:
    case Kind::Image:
    case Kind::Sprite:
      add(b.xMin, b.yMin), add(b.xMax, b.yMin), add(b.xMax, b.yMax), add(b.xMin, b.yMax);
      break;
    case Kind::RoundedRect: {
      double r = std::min({static_cast<const RectObject&>(o).cornerRadius(), (b.xMax - b.xMin) / 2, (b.yMax - b.yMin) / 2});
      if (r <= 0) {
        add(b.xMin, b.yMin), add(b.xMax, b.yMin), add(b.xMax, b.yMax), add(b.xMin, b.yMax);
        break;
      }
      int seg = segmentsFor(r * pxScale, 3, 24);
      double cxs[4] = {b.xMax - r, b.xMax - r, b.xMin + r, b.xMin + r};
      double cys[4] = {b.yMin + r, b.yMax - r, b.yMax - r, b.yMin + r};
      double start[4] = {-90, 0, 90, 180};
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= seg; ++i) {
          double a = (start[k] + 90.0 * i / seg) * kPi / 180;
          add(cxs[k] + r * std::cos(a), cys[k] + r * std::sin(a));
        }
      break;
    }
    case Kind::Circle: {
      double r = static_cast<const CircleObject&>(o).radius();
      double ccx = (b.xMin + b.xMax) / 2, ccy = (b.yMin + b.yMax) / 2;
      int seg = segmentsFor(r * pxScale, 12, 128);
      for (int i = 0; i < seg; ++i) {
        double a = 2 * kPi * i / seg;
        add(ccx + r * std::cos(a), ccy + r * std::sin(a));
      }
      break;
    }
    case Kind::Polygon: {
      auto& p = static_cast<const PolygonObject&>(o);
      double ox = (0.5 - o.anchorX()) * p.width(), oy = (0.5 - o.anchorY()) * p.height();
      auto& pts = p.points();
      for (size_t i = 0; i + 1 < pts.size(); i += 2) add(pts[i] + ox, pts[i + 1] + oy);
      break;
    }
    default: break;
  }
}

void drawShapeTriangles(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha) {
  outlineOf(o, std::sqrt(std::fabs(m.a * m.d - m.b * m.c)), gOutline);
  if (gOutline.size() < 3) return;
  Bounds b = o.localBounds();
  if (o.kind() == Kind::Polygon) {
    auto& tris = static_cast<const PolygonObject&>(o).triangles();
    fillTriangles(cx, gOutline, tris, o.fill(), b, m, alpha, o.blendMode());
  } else {
    // Convex outline: a fan around its first point.
    gIdx.clear();
    for (int i = 1; i + 1 < static_cast<int>(gOutline.size()); ++i) gIdx.insert(gIdx.end(), {0, i, i + 1});
    fillTriangles(cx, gOutline, gIdx, o.fill(), b, m, alpha, o.blendMode());
  }
  if (o.strokeWidth() > 0) strokePath(cx, o, gOutline, true, o.strokeWidth(), o.stroke(), b, m, alpha);
}

// Opaque or translucent solid rectangles, unrotated: filled boxes, the stroke as four bands.
void fillBox(Ctx& cx, const SDL_Rect& r, SDL_Color c, BlendMode blend) {
  if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
  if (c.a == 255 && blend == BlendMode::Normal) SDL_SetRenderDrawBlendMode(cx.r, SDL_BLENDMODE_NONE);
  else setDrawBlend(cx.r, blend);
  SDL_SetRenderDrawColor(cx.r, c.r, c.g, c.b, c.a);
  cx.stats->drawCalls++;
  SDL_RenderFillRect(cx.r, &r);
}
void drawSolidRect(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha) {
  Bounds b = o.localBounds();
  if (o.fill().type == Paint::Type::Solid) fillBox(cx, pixelBox(b, m), toSDL(o.fill().color, alpha), o.blendMode());
  double h = o.strokeWidth() / 2;
  if (h <= 0 || o.stroke().type != Paint::Type::Solid) return;
  SDL_Rect out = pixelBox({b.xMin - h, b.yMin - h, b.xMax + h, b.yMax + h}, m);
  SDL_Rect in = pixelBox({b.xMin + h, b.yMin + h, b.xMax - h, b.yMax - h}, m);
  SDL_Color c = toSDL(o.stroke().color, alpha);
  if (in.w <= 0 || in.h <= 0) {
    fillBox(cx, out, c, o.blendMode());
    return;
  }
  fillBox(cx, {out.x, out.y, out.w, in.y - out.y}, c, o.blendMode());
  fillBox(cx, {out.x, in.y + in.h, out.w, out.y + out.h - in.y - in.h}, c, o.blendMode());
  fillBox(cx, {out.x, in.y, in.x - out.x, in.h}, c, o.blendMode());
  fillBox(cx, {in.x + in.w, in.y, out.x + out.w - in.x - in.w, in.h}, c, o.blendMode());
}

struct ShapeRaster {
  const DisplayObject* o;
  Affine m;  // local to the copy's pixels
  double alpha;
};
bool rasterShape(SDL_Surface* out, const void* data) {
  auto& sr = *static_cast<const ShapeRaster*>(data);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(out);
  if (!r) return false;
  Stats none;
  Ctx cx{r, std::sqrt(sr.m.a * sr.m.d), false, {}, &none, {0, 0, out->w, out->h}, true};
  drawShapeTriangles(cx, *sr.o, sr.m, sr.alpha);
  SDL_RenderFlush(r);
  SDL_DestroyRenderer(r);
  return true;
}

void keyPaint(std::string& k, const Paint& p) {
  char buf[96];
  auto& a = p.color;
  auto& z = p.color2;
  std::snprintf(buf, sizeof buf, "|%d:%.4f,%.4f,%.4f,%.4f:%.4f,%.4f,%.4f,%.4f:", static_cast<int>(p.type), a.r, a.g,
                a.b, a.a, z.r, z.g, z.b, z.a);
  k += buf;
  if (p.type == Paint::Type::Gradient) k += p.direction;
}

// Rounded rectangles, circles and gradient rectangles, unrotated, drawn once into a copy at
// their pixel size and then copied. False when the shape is not one of those.
bool drawCachedShape(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha) {
  auto paintOk = [](const Paint& p) { return p.type != Paint::Type::Image; };
  const Paint& f = o.fill();
  const Paint& st = o.stroke();
  bool stroked = o.strokeWidth() > 0 && st.type != Paint::Type::None;
  // A translucent stroke over the fill would replace it in the copy: drawn directly instead.
  if (!paintOk(f) || (stroked && (st.type != Paint::Type::Solid || st.color.a < 1))) return false;
  Bounds b = o.localBounds();
  double pad = stroked ? o.strokeWidth() / 2 + 1 : 0;
  Bounds pb{b.xMin - pad, b.yMin - pad, b.xMax + pad, b.yMax + pad};
  SDL_Rect box = pixelBox(pb, m);
  if (box.w <= 0 || box.h <= 0) return true;
  double corner = o.kind() == Kind::RoundedRect ? static_cast<const RectObject&>(o).cornerRadius() : 0;
  char head[160];
  std::snprintf(head, sizeof head, "s%d/%.3fx%.3f/%.3f/%.5f,%.5f/%.3f/%dx%d", static_cast<int>(o.kind()),
                b.xMax - b.xMin, b.yMax - b.yMin, corner, m.a, m.d, stroked ? o.strokeWidth() : 0.0, box.w, box.h);
  std::string key = head;
  keyPaint(key, f);
  if (stroked) keyPaint(key, st);
  int a = toSDL(Color{}, alpha).a;
  key += "|a" + std::to_string(a);
  ShapeRaster sr{&o, {m.a, 0, 0, m.d, m.tx - box.x, m.ty - box.y}, alpha};
  Texture* copy = keyedCopy(key, box.w, box.h, a, rasterShape, &sr, &o);
  if (!copy) return false;
  blit(cx, *copy, {0, 0, box.w, box.h}, box.x, box.y, 255, o.blendMode());
  return true;
}

void drawShape(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha) {
  // Dashed strokes march with the clock: drawn as dashes every frame, never from a copy.
  bool plainStroke = o.strokeWidth() <= 0 || !strokeDash(o);
  if (!cx.raster && plainStroke && axisAligned(m)) {
    const Paint& f = o.fill();
    bool solidOrNone = f.type == Paint::Type::Solid || f.type == Paint::Type::None;
    if (o.kind() == Kind::Rect && solidOrNone &&
        (o.strokeWidth() <= 0 || o.stroke().type == Paint::Type::Solid || o.stroke().type == Paint::Type::None)) {
      drawSolidRect(cx, o, m, alpha);
      return;
    }
    if (o.kind() == Kind::Rect && f.type == Paint::Type::Image && f.image && o.strokeWidth() <= 0) {
      Texture& t = *f.image;
      if (drawShown(cx, t, {0, 0, t.pixelW, t.pixelH}, o.localBounds(), m, toSDL(Color{}, alpha), o.blendMode(), &o))
        return;
    }
    if ((o.kind() == Kind::RoundedRect || o.kind() == Kind::Circle || o.kind() == Kind::Rect) &&
        drawCachedShape(cx, o, m, alpha))
      return;
  }
  drawShapeTriangles(cx, o, m, alpha);
}

void drawImage(Ctx& cx, const ImageObject& im, const Affine& m, double alpha) {
  if (!im.texture()) return;
  const SheetFrame& f = im.source();
  SDL_Rect src{f.x, f.y, f.w, f.h};
  Bounds b = im.localBounds();
  const Paint& fill = im.fill();
  Color tint = im.tint();
  if (fill.type == Paint::Type::Gradient) {
    // A gradient over an image tints it with the gradient's start colour.
    tint = fill.color;
  }
  SDL_Color c = toSDL(tint, alpha);
  Texture& tex = *im.texture();
  if (!drawShown(cx, tex, src, b, m, c, im.blendMode(), &im) &&
      !(!axisAligned(m) && copiesRotated(cx.r) && drawRotated(cx, tex, src, b, m, c, im.blendMode(), &im)))
    drawQuad(cx, tex, src, b, m, c, im.blendMode());
  if (im.strokeWidth() > 0) {
    outlineOf(im, cx.pixelScale, gOutline);
    strokePath(cx, im, gOutline, true, im.strokeWidth(), im.stroke(), b, m, alpha);
  }
}

void drawText(Ctx& cx, const TextObject& t, const Affine& m, double alpha) {
  double scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));  // device pixels per text unit
  // Rasterise at the size the text is shown: exactly for unscaled text, so it is copied 1:1,
  // else in steps so a scale tween does not re-render every frame.
  double step = std::fabs(scale - cx.pixelScale) < 1e-9 ? scale : std::max(0.25, std::round(scale * 4) / 4);
  Bounds b = t.localBounds();
  // Each image is rasterised in its own colour, so it is drawn untinted with only the alpha.
  SDL_Color plain{255, 255, 255, toSDL(Color{}, alpha).a};
  auto draw = [&](const Color& c, int slot, const Affine& at) {
    auto img = t.image(step, c, slot);
    if (!img || !img->texture) return;
    // The raster may be a pixel larger or smaller than the measured box; draw it at its own size.
    double w = img->texture->contentWidth(), h = img->texture->contentHeight();
    Bounds tb{b.xMin, b.yMin, b.xMin + w, b.yMin + h};
    SDL_Rect src{0, 0, img->texture->pixelW, img->texture->pixelH};
    if (step == scale && axisAligned(at)) {
      SDL_Rect box = pixelBox(tb, at);
      blit(cx, *img->texture, src, box.x, box.y, plain.a, t.blendMode());
      return;
    }
    drawQuad(cx, *img->texture, src, tb, at, plain, t.blendMode());
  };
  if (t.kind() == Kind::EmbossedText) {
    draw(t.shadow, 2, m * Affine{1, 0, 0, 1, 1, 1});
    draw(t.highlight, 1, m * Affine{1, 0, 0, 1, -1, -1});
  }
  draw(t.fill().type == Paint::Type::None ? Color{1, 1, 1, 1} : t.fill().color, 0, m);
}

void drawLine(Ctx& cx, const LineObject& l, const Affine& m, double alpha) {
  auto& p = l.points();
  gOutline.clear();
  for (size_t i = 0; i + 1 < p.size(); i += 2) gOutline.push_back({static_cast<float>(p[i]), static_cast<float>(p[i + 1])});
  strokePath(cx, l, gOutline, false, std::max(l.strokeWidth(), 0.0), l.stroke(), l.localBounds(), m, alpha);
}

void drawContent(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha);
void drawMasked(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha);

void drawNode(Ctx& cx, const DisplayObject& o, const Affine& parentM, double parentAlpha) {
  if (!o.isVisible() || o.alpha() <= 0) return;
  double alpha = parentAlpha * o.alpha();
  Affine m = parentM * o.localTransform();
  if (!o.isGroup() && outsideView(cx, o, m)) return;
  cx.stats->objectsDrawn++;
  if (o.maskEffect && o.maskEffect->image) return drawMasked(cx, o, m, alpha);
  drawContent(cx, o, m, alpha);
}

void drawContent(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha) {
  switch (o.kind()) {
    case Kind::Group:
      for (auto& c : static_cast<const Group&>(o).children()) drawNode(cx, *c, m, alpha);
      break;
    case Kind::Container: {
      auto& g = static_cast<const Container&>(o);
      Affine cm = m * childOffset(g);
      Bounds cb = g.clipBox();
      double xs[4], ys[4];
      cm.apply(cb.xMin, cb.yMin, xs[0], ys[0]);
      cm.apply(cb.xMax, cb.yMin, xs[1], ys[1]);
      cm.apply(cb.xMax, cb.yMax, xs[2], ys[2]);
      cm.apply(cb.xMin, cb.yMax, xs[3], ys[3]);
      // A rotated container clips to its clip box's bounding rectangle.
      int x0 = static_cast<int>(std::floor(*std::min_element(xs, xs + 4) + 0.5));
      int y0 = static_cast<int>(std::floor(*std::min_element(ys, ys + 4) + 0.5));
      int x1 = static_cast<int>(std::floor(*std::max_element(xs, xs + 4) + 0.5));
      int y1 = static_cast<int>(std::floor(*std::max_element(ys, ys + 4) + 0.5));
      SDL_Rect want{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
      bool hadClip = cx.clipping;
      SDL_Rect old = cx.clip;
      if (hadClip) {
        SDL_Rect inter;
        if (!SDL_IntersectRect(&want, &old, &inter)) inter = {0, 0, 0, 0};
        want = inter;
      }
      if (want.w <= 0 || want.h <= 0) break;
      SDL_Rect oldView = cx.view;
      cx.clipping = true;
      cx.clip = cx.view = want;
      SDL_RenderSetClipRect(cx.r, &want);
      for (auto& c : g.children()) drawNode(cx, *c, cm, alpha);
      cx.clipping = hadClip;
      cx.clip = old;
      cx.view = oldView;
      SDL_RenderSetClipRect(cx.r, hadClip ? &old : nullptr);
      break;
    }
    case Kind::Rect:
    case Kind::RoundedRect:
    case Kind::Circle:
    case Kind::Polygon:
      drawShape(cx, o, m, alpha);
      break;
    case Kind::Image:
    case Kind::Sprite:
      drawImage(cx, static_cast<const ImageObject&>(o), m, alpha);
      break;
    case Kind::Text:
    case Kind::EmbossedText:
      drawText(cx, static_cast<const TextObject&>(o), m, alpha);
      break;
    case Kind::Line:
      drawLine(cx, static_cast<const LineObject&>(o), m, alpha);
      break;
    case Kind::Emitter:
      cx.stats->drawCalls += drawEmitter(cx.r, static_cast<const EmitterObject&>(o), m, alpha);
      break;
  }
}
SDL_Surface* offscreen(SDL_Renderer* r, int w, int h, const std::function<void(SDL_Renderer*)>& draw);

// A masked object: drawn alone into pixels, cut by its mask, and kept as one texture that is
// drawn again while nothing in it changes. Whole-pixel moves reuse the composite.
void drawMasked(Ctx& cx, const DisplayObject& o, const Affine& m, double alpha) {
  Mask& mask = *o.maskEffect;
  double ix = std::floor(m.tx), iy = std::floor(m.ty);
  Affine rel = m;
  rel.tx -= ix, rel.ty -= iy;
  uint64_t sig = drawSignature(o);
  auto& c = mask.cache;
  bool fresh = c.texture && c.signature == sig && c.a == rel.a && c.b == rel.b && c.c == rel.c && c.d == rel.d &&
               c.fx == rel.tx && c.fy == rel.ty;
  if (!fresh) {
    c.texture.reset();
    Bounds lb = maskedBounds(o);
    double xs[4], ys[4];
    rel.apply(lb.xMin, lb.yMin, xs[0], ys[0]);
    rel.apply(lb.xMax, lb.yMin, xs[1], ys[1]);
    rel.apply(lb.xMax, lb.yMax, xs[2], ys[2]);
    rel.apply(lb.xMin, lb.yMax, xs[3], ys[3]);
    int x0 = static_cast<int>(std::floor(*std::min_element(xs, xs + 4)));
    int y0 = static_cast<int>(std::floor(*std::min_element(ys, ys + 4)));
    int x1 = static_cast<int>(std::ceil(*std::max_element(xs, xs + 4)));
    int y1 = static_cast<int>(std::ceil(*std::max_element(ys, ys + 4)));
    // Never larger than a few screens: beyond that only the part on screen is made.
    constexpr int kMaxSide = 4096;
    if (x1 - x0 > kMaxSide || y1 - y0 > kMaxSide) {
      x0 = std::max(x0, static_cast<int>(cx.view.x - ix)), y0 = std::max(y0, static_cast<int>(cx.view.y - iy));
      x1 = std::min(x1, static_cast<int>(cx.view.x + cx.view.w - ix)), y1 = std::min(y1, static_cast<int>(cx.view.y + cx.view.h - iy));
    }
    if (x1 <= x0 || y1 <= y0) return;
    Affine shift{1, 0, 0, 1, static_cast<double>(-x0), static_cast<double>(-y0)};
    Affine toTarget = shift * rel;
    SDL_Surface* px = offscreen(cx.r, x1 - x0, y1 - y0, [&](SDL_Renderer* r) {
      Ctx sub{r, cx.pixelScale, false, {}, cx.stats, {0, 0, x1 - x0, y1 - y0}};
      drawContent(sub, o, toTarget, 1);
    });
    if (!px) return;
    applyMask(px, o, toTarget.inverse());
    c.texture = textureFromSurface(px);
    c.signature = sig;
    c.a = rel.a, c.b = rel.b, c.c = rel.c, c.d = rel.d, c.fx = rel.tx, c.fy = rel.ty;
    c.px = x0, c.py = y0;
    if (cx.clipping) SDL_RenderSetClipRect(cx.r, &cx.clip);
  }
  if (!c.texture) return;
  Texture& t = *c.texture;
  SDL_Rect src{0, 0, t.pixelW, t.pixelH};
  Bounds box{c.px + ix, c.py + iy, c.px + ix + t.pixelW, c.py + iy + t.pixelH};
  drawQuad(cx, t, src, box, Affine{}, toSDL({1, 1, 1, 1}, alpha), o.blendMode());
}

// Draws into a transparent target texture and reads it back as straight (not premultiplied)
// RGBA32 pixels; the renderer's own target, viewport and clip come back as they were.
SDL_Surface* offscreen(SDL_Renderer* r, int w, int h, const std::function<void(SDL_Renderer*)>& draw) {
  if (!r || w <= 0 || h <= 0) return nullptr;
  SDL_Texture* prev = SDL_GetRenderTarget(r);
  SDL_Rect prevClip;
  SDL_RenderGetClipRect(r, &prevClip);
  SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!target || SDL_SetRenderTarget(r, target) != 0) {
    logLine(std::string("render: no offscreen target: ") + SDL_GetError());
    if (target) SDL_DestroyTexture(target);
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderSetClipRect(r, nullptr);
  SDL_RenderClear(r);
  draw(r);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (s && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
    logLine(std::string("render: cannot read an offscreen target: ") + SDL_GetError());
    SDL_FreeSurface(s);
    s = nullptr;
  }
  SDL_SetRenderTarget(r, prev);
  SDL_RenderSetClipRect(r, prevClip.w > 0 && prevClip.h > 0 ? &prevClip : nullptr);
  SDL_DestroyTexture(target);
  if (!s) return nullptr;
  // Blending over transparency leaves colour multiplied by coverage: undo that.
  for (int y = 0; y < h; ++y) {
    Uint8* row = static_cast<Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < w; ++x) {
      Uint8* q = row + 4 * x;
      if (q[3] == 0 || q[3] == 255) continue;
      for (int k = 0; k < 3; ++k) q[k] = static_cast<Uint8>(std::min(255, (q[k] * 255 + q[3] / 2) / q[3]));
    }
  }
  return s;
}
}  // namespace

SDL_Surface* drawOffscreen(int w, int h, const std::function<void(SDL_Renderer*)>& draw) {
  SDL_Renderer* r = sdlRenderer();
  if (!r) {
    logLine("render: offscreen drawing needs a running front end");
    return nullptr;
  }
  return offscreen(r, w, h, draw);
}

void drawObject(SDL_Renderer* r, const DisplayObject& o, const Affine& contentToPixels, int targetW, int targetH) {
  auto& s = S();
  const ScreenMetrics& sm = screen();
  Ctx cx{r, sm.scaleFactor, false, {}, &s.stats, {0, 0, targetW, targetH}};
  Affine parentM = contentToPixels;
  if (auto p = o.parent()) parentM = contentToPixels * p->contentTransform() * childOffset(*p);
  drawNode(cx, o, parentM, 1);
}

void drawDisplayList(SDL_Renderer* r) {
  auto& s = S();
  s.stats = {};
  const ScreenMetrics& sm = screen();
  Ctx cx{r, sm.scaleFactor, false, {}, &s.stats};
  Affine toPixels{sm.scaleFactor, 0, 0, sm.scaleFactor, sm.originX, sm.originY};
  SDL_RenderSetClipRect(r, nullptr);
  SDL_RenderGetViewport(r, &cx.view);
  cx.view.x = cx.view.y = 0;
  GroupRef st = stage();
  drawNode(cx, *st, toPixels, 1);
  endTextFrame();
  endCopyFrame();
}

bool start(const Options& o) {
  stop();
  auto& s = S();
  const DeviceProfile& dev = device();
  s.background = o.background;
  s.backend = o.frontend == Frontend::Window ? makeWindowBackend(dev.pixelWidth, dev.pixelHeight, o.title, o.softwareWindow)
                                             : makeHeadlessBackend(dev.pixelWidth, dev.pixelHeight);
  if (!s.backend) return false;
  if (s.backend->isWindow()) s.eventStage = addFrameStage(stages::kWindowEvents, "window events", [](double) {
    if (auto* b = S().backend.get()) b->pollEvents();
  });
  // Nothing changed since the last frame: the one shown is still right.
  s.drawStage = addFrameStage(stages::kRender, "render", [](double) {
    if (isDirty()) drawFrame();
  });
  markDirty();
  return true;
}

void stop() {
  auto& s = S();
  if (s.eventStage) removeFrameStage(s.eventStage);
  if (s.drawStage) removeFrameStage(s.drawStage);
  s.eventStage = s.drawStage = 0;
  clearCopies();  // made for this renderer (their pixels may be gone): the next one makes its own
  s.backend.reset();
  s.framesDrawn = 0;
}

bool active() { return S().backend != nullptr; }
RenderBackend* backend() { return S().backend.get(); }
SDL_Renderer* sdlRenderer() { return S().backend ? S().backend->renderer() : nullptr; }
void setBackground(const Color& c) {
  S().background = c;
  markDirty();
}
const Color& background() { return S().background; }

namespace {
// Draws the display list into the front end's frame without showing it.
bool paint() {
  auto& s = S();
  if (!s.backend || !s.backend->beginFrame()) return false;
  clearDirty();
  SDL_Renderer* r = s.backend->renderer();
  SDL_Color bg = toSDL(s.background, 1);
  SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
  SDL_RenderSetClipRect(r, nullptr);
  SDL_RenderClear(r);
  drawDisplayList(r);
  return true;
}

// Reads from the frame the screen shows now: drawn and shown first when something changed
// (read before it is shown, as a window drawing straight into itself loses it then), drawn
// again unshown when the front end no longer holds it.
bool readShown(const SDL_Rect& rect, std::vector<uint8_t>& rgba) {
  auto& s = S();
  bool show = isDirty();
  if ((show || !s.backend->frameHeld()) && !paint()) return false;
  bool ok = s.backend->readPixels(rect, rgba);
  if (show) {
    s.backend->endFrame();
    ++s.framesDrawn;
  }
  return ok;
}
}  // namespace

bool drawFrame() {
  auto& s = S();
  if (!paint()) return false;
  s.backend->endFrame();
  ++s.framesDrawn;
  return true;
}

bool readFrame(std::vector<uint8_t>& rgba, int& w, int& h) {
  auto* b = backend();
  if (!b) return false;
  w = b->pixelWidth();
  h = b->pixelHeight();
  return readShown({0, 0, w, h}, rgba);
}

bool screenshot(const std::string& path) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!readFrame(px, w, h)) {
    logLine("render: no frame to save");
    return false;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) logLine("render: cannot save " + path + ": " + IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

std::array<uint8_t, 4> pixel(double x, double y) {
  std::array<uint8_t, 4> out{0, 0, 0, 0};
  if (!backend()) return out;
  const ScreenMetrics& sm = screen();
  int px = static_cast<int>(std::floor(sm.originX + x * sm.scaleFactor));
  int py = static_cast<int>(std::floor(sm.originY + y * sm.scaleFactor));
  std::vector<uint8_t> one;
  if (readShown({px, py, 1, 1}, one) && one.size() == 4) std::copy(one.begin(), one.end(), out.begin());
  return out;
}

const Stats& lastFrameStats() { return S().stats; }
unsigned long long framesDrawn() { return S().framesDrawn; }

}  // namespace engine::render
