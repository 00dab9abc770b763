// Drawing an emitter: every live particle as one textured, rotated, tinted quad, all of them
// in a single SDL_RenderGeometry call.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/emitter.h"
#include "engine/display/image.h"

namespace engine {

namespace {
// Builds one vertex and index array from the emitter's live particles and hands it to SDL with a
// single texture. The blend mode and modulation recorded on the shared Texture are brought into
// line first, so tint and fade come from the vertex colours alone. Both scratch arrays outlive the
// call, so later frames reuse their storage.
constexpr double kPi = 3.14159265358979323846;
std::vector<SDL_Vertex> gVerts;  // scratch, kept between frames
std::vector<int> gIdx;

// Clamping first keeps an out-of-range value from wrapping in the Uint8; 0.5 gives 127.5, which
// rounds to 128.
Uint8 channel(double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }
}  // namespace

int drawEmitter(SDL_Renderer* r, const EmitterObject& e, const Affine& m, double alpha) {
  const auto& live = e.particles();
  if (live.empty() || !e.texture()) return 0;
  Texture& tex = *e.texture();
  SDL_Texture* st = sdlTexture(tex, r);
  if (!st) return 0;
  // The designer's "one" as destination factor is additive blending; the rest draw over.
  bool additive = e.params().blendDestination == 1 || e.blendMode() == BlendMode::Add;
  SDL_BlendMode want = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
  // The record changes only when SDL accepts the mode, so a refused change is tried again at the
  // next draw.
  if (tex.blend != want && SDL_SetTextureBlendMode(st, want) == 0) tex.blend = want;
  if (tex.modR != 255 || tex.modG != 255 || tex.modB != 255) {
    SDL_SetTextureColorMod(st, 255, 255, 255);
    tex.modR = tex.modG = tex.modB = 255;
  }
  if (tex.modA != 255) {
    SDL_SetTextureAlphaMod(st, 255);
    tex.modA = 255;
  }
  size_t n = live.size();
  gVerts.resize(n * 4);
  // Indices depend only on the quad's number, so old entries stay valid and only the new tail is
  // filled; quad 2 gets 8, 9, 10, 8, 10, 11.
  if (gIdx.size() < n * 6) {
    size_t from = gIdx.size() / 6;
    gIdx.resize(n * 6);
    for (size_t i = from; i < n; ++i) {
      int b = static_cast<int>(i * 4);
      int* d = &gIdx[i * 6];
      d[0] = b, d[1] = b + 1, d[2] = b + 2, d[3] = b, d[4] = b + 2, d[5] = b + 3;
    }
  }
  static const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  static const double cx[4] = {-1, 1, 1, -1}, cy[4] = {-1, -1, 1, 1};
  size_t out = 0;
  for (const Particle& q : live) {
    double h = q.size / 2;
    // ca and sa already carry the half size: size 10 turned by 90 degrees gives 0 and 5, which
    // puts corner (-1, -1) at (+5, -5) from the centre.
    double a = q.rotation * kPi / 180, ca = std::cos(a) * h, sa = std::sin(a) * h;
    double px = q.x, py = e.screenY(q);
    SDL_Color c{channel(q.color.r), channel(q.color.g), channel(q.color.b), channel(q.color.a * alpha)};
    SDL_Vertex* v = &gVerts[out * 4];
    for (int k = 0; k < 4; ++k) {
      double lx = px + cx[k] * ca - cy[k] * sa, ly = py + cx[k] * sa + cy[k] * ca;
      double ox, oy;
      m.apply(lx, ly, ox, oy);
      v[k] = {{static_cast<float>(ox), static_cast<float>(oy)}, c, {us[k], vs[k]}};
    }
    ++out;
  }
  SDL_RenderGeometry(r, st, gVerts.data(), static_cast<int>(out * 4), gIdx.data(), static_cast<int>(out * 6));
  return 1;
}

}  // namespace engine
