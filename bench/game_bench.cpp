// Frame time of the word-shooting game (update, physics and drawing of one loop frame) with
// eight rows and a steady stream of rockets, headless on the notch-phone (or --device NAME),
// beside a plain SDL2 program drawing the same picture as a careful SDL2 programmer would:
// each image made once in the frame's format at the size and tint it is shown (the same decoded
// files), letters rendered once in their colour (its alpha too), opaque images copied without blending, rotated
// ones through SDL_RenderCopyExF, sampled to the nearest pixel; what lies outside the frame
// is skipped.
//   bench_game_bench [frames] [--device NAME] [--shot FILE]
// The plain program is handed the picture the game shows each frame (outside its timing), so
// both draw exactly the same items; it does no game logic and no physics, so the ratio is an
// upper bound on what the engine costs over hand-written drawing.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "bench/plain_sdl.h"
#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/display/image.h"
#include "engine/core/loop.h"
#include "engine/physics/physics.h"
#include "engine/display/render.h"
#include "engine/platform/system.h"
#include "engine/display/text.h"
#include "scripts/common.h"
#include "scripts/game.h"
#include "tests/app/game_runner.cpp"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

// ---- the plain SDL program ----------------------------------------------------------------
struct Item {
  SDL_Texture* tex = nullptr;
  SDL_FRect dst{};
  double rotation = 0;
  Uint8 a = 255;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;  // none for an opaque image at full alpha
};

struct Plain {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  // The same decoded files the game loaded, made once per shown size and tint.
  std::map<std::tuple<const Texture*, int, int, Uint32>, SDL_Texture*> images;
  std::map<std::string, std::pair<SDL_Texture*, SDL_Point>> texts;
  std::map<std::string, TTF_Font*> fonts;
  std::map<SDL_Texture*, SDL_BlendMode> natural;  // each texture's own mode (none when opaque)
  std::vector<Item> items;
};

SDL_Texture* imageFor(Plain& p, const TextureRef& t, const SheetFrame& f, int w, int h, SDL_Color tint) {
  Uint32 tk = (static_cast<Uint32>(tint.r) << 16) | (static_cast<Uint32>(tint.g) << 8) | tint.b;
  auto key = std::make_tuple(t.get(), w, h, tk);
  auto it = p.images.find(key);
  if (it != p.images.end()) return it->second;
  SDL_Texture* tex = nullptr;
  if (SDL_Surface* px = t ? texturePixels(*t) : nullptr) {
    SDL_Rect src{f.x, f.y, f.w, f.h};
    SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, f.w, f.h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_SetSurfaceBlendMode(px, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(px, &src, part, nullptr);
    SDL_SetSurfaceBlendMode(px, SDL_BLENDMODE_BLEND);
    tex = plainsdl::shownTexture(p.r, part, w, h, tint);
    SDL_FreeSurface(part);
  }
  p.images[key] = tex;
  return tex;
}

// Letters and labels are rendered once per text and size, as a hand-written game would.
std::pair<SDL_Texture*, SDL_Point> textFor(Plain& p, const TextObject& t, double scale, SDL_Color ink) {
  const TextOptions& o = t.options();
  int px = std::max(1, static_cast<int>(std::lround(o.fontSize * scale)));
  std::string key = o.font + "|" + std::to_string(px) + "|" + std::to_string(o.width) + "|" + std::to_string(ink.r) +
                    "," + std::to_string(ink.g) + "," + std::to_string(ink.b) + "," + std::to_string(ink.a) + "|" +
                    t.text();
  auto it = p.texts.find(key);
  if (it != p.texts.end()) return it->second;
  std::string fkey = o.font + "|" + std::to_string(px);
  TTF_Font*& f = p.fonts[fkey];
  if (!f) f = TTF_OpenFont(fontPath(o.font, o.fontDir).c_str(), px);
  SDL_Surface* s = nullptr;
  if (f && !t.text().empty())
    s = o.width > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), ink, static_cast<Uint32>(o.width * scale))
                    : TTF_RenderUTF8_Blended(f, t.text().c_str(), ink);
  std::pair<SDL_Texture*, SDL_Point> out{nullptr, {0, 0}};
  if (s) {
    out = {plainsdl::shownTexture(p.r, s), {s->w, s->h}};  // in the frame's format
    SDL_FreeSurface(s);
  }
  p.texts[key] = out;
  return out;
}

// What the game shows, as the plain program's item list (done outside the timing).
void collect(Plain& p, const GroupRef& g, const ScreenMetrics& m) {
  for (const ObjRef& o : g->children()) {
    if (!o->isVisible() || o->alpha() <= 0) continue;
    if (o->isGroup()) {
      collect(p, std::static_pointer_cast<Group>(o), m);
      continue;
    }
    Item it;
    double cx, cy;
    Bounds lb = o->localBounds();
    o->localToContent((lb.xMin + lb.xMax) / 2, (lb.yMin + lb.yMax) / 2, cx, cy);
    double w = 0, h = 0;
    auto u8 = [](double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    if (auto* img = dynamic_cast<ImageObject*>(o.get())) {
      w = img->width() * std::fabs(img->xScale()) * m.scaleFactor;
      h = img->height() * std::fabs(img->yScale()) * m.scaleFactor;
      Color c = img->tint();
      it.tex = imageFor(p, img->texture(), img->source(), static_cast<int>(std::lround(w)),
                        static_cast<int>(std::lround(h)), {u8(c.r), u8(c.g), u8(c.b), 255});
      it.a = u8(c.a * o->alpha());
    } else if (auto* t = dynamic_cast<TextObject*>(o.get())) {
      Color c{1, 1, 1, 1};
      if (t->fill().type == Paint::Type::Solid) c = t->fill().color;
      // Rendered in its colour, its alpha included, so only the object's alpha is a factor.
      auto [tex, size] = textFor(p, *t, m.scaleFactor, {u8(c.r), u8(c.g), u8(c.b), u8(c.a)});
      it.tex = tex;
      w = size.x;
      h = size.y;
      it.a = u8(o->alpha());
    } else {
      continue;  // the game draws only images and texts
    }
    if (!it.tex) continue;
    auto nat = p.natural.find(it.tex);
    if (nat == p.natural.end()) {
      SDL_BlendMode bm;
      SDL_GetTextureBlendMode(it.tex, &bm);
      nat = p.natural.emplace(it.tex, bm).first;
    }
    it.blend = it.a == 255 ? nat->second : SDL_BLENDMODE_BLEND;
    double px = m.originX + cx * m.scaleFactor, py = m.originY + cy * m.scaleFactor;
    it.dst = {static_cast<float>(std::lround(px - w / 2)), static_cast<float>(std::lround(py - h / 2)),
              static_cast<float>(std::lround(w)), static_cast<float>(std::lround(h))};
    it.rotation = o->rotation();
    // Rotated images are sampled to the nearest pixel, as SDL's software renderer samples
    // textured quads (its linear rotation costs four times as much); unrotated ones are copied
    // 1:1, where the sampling makes no difference.
    if (it.rotation != 0) SDL_SetTextureScaleMode(it.tex, SDL_ScaleModeNearest);
    p.items.push_back(it);
  }
}

void drawPlain(Plain& p) {
  SDL_SetRenderDrawColor(p.r, 0, 0, 0, 255);
  SDL_RenderClear(p.r);
  int fw = p.surface->w, fh = p.surface->h;
  for (const Item& it : p.items) {
    // What lies wholly outside the frame is skipped (a rotated item by its circumscribed box).
    float cx = it.dst.x + it.dst.w / 2, cy = it.dst.y + it.dst.h / 2;
    float rx = it.rotation != 0 ? std::hypot(it.dst.w, it.dst.h) / 2 : it.dst.w / 2;
    float ry = it.rotation != 0 ? rx : it.dst.h / 2;
    if (cx + rx < 0 || cy + ry < 0 || cx - rx > fw || cy - ry > fh) continue;
    SDL_SetTextureAlphaMod(it.tex, it.a);
    SDL_SetTextureBlendMode(it.tex, it.blend);
    if (it.rotation != 0) {
      SDL_RenderCopyExF(p.r, it.tex, nullptr, &it.dst, it.rotation, nullptr, SDL_FLIP_NONE);
    } else {
      SDL_Rect d{static_cast<int>(it.dst.x), static_cast<int>(it.dst.y), static_cast<int>(it.dst.w),
                 static_cast<int>(it.dst.h)};
      SDL_RenderCopy(p.r, it.tex, nullptr, &d);
    }
  }
  SDL_RenderFlush(p.r);
}

using plainsdl::median;
double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  std::string shot, device = "notch-phone";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--shot" && i + 1 < argc) shot = argv[++i];
    else if (a == "--device" && i + 1 < argc) device = argv[++i];
    else frames = std::max(10, std::atoi(argv[i]));
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "zv-game-bench").string();
  std::filesystem::create_directories(scratch);
  DeviceProfile dev;
  if (!findDeviceProfile(device, dev)) {
    std::fprintf(stderr, "no device profile %s\n", device.c_str());
    return 2;
  }
  initLoop({30, true});
  setSystem(ContentConfig{}, dev);
  setDirectories(ZV_RESOURCE_DIR, scratch, scratch);
  if (!render::start({})) return 1;

  zvtest::GameRunner run({.lyrics = "Support your favorite artists register with Zorvel today",
                          .maxRows = 8,
                          .removeDuration = 4000,
                          .seed = 3,
                          .soundEn = false,
                          .effects = false});
  const ScreenMetrics& m = screen();
  Plain plain;
  int pw = render::backend()->pixelWidth(), ph = render::backend()->pixelHeight();
  plain.surface = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGBA32);
  plain.r = SDL_CreateSoftwareRenderer(plain.surface);
  TTF_Init();

  const int angles[] = {-30, -18, -6, 6, 18, 30, -24, -12, 0, 12, 24};
  std::vector<double> tFrame, tDraw, tPlain;
  int maxRockets = 0, minRows = 99;
  size_t items = 0;
  const double frameMs = 1000.0 / 30;
  for (int i = 0; i < frames + 30; ++i) {
    if (i % 3 == 0) run.fireAngle(angles[(i / 3) % 11]);  // ten rockets a second
    auto t0 = Clock::now();
    advance(frameMs);  // one loop frame: timers, input, enterFrame, physics, drawing
    auto t1 = Clock::now();
    render::drawFrame();  // the drawing alone, for the like-for-like figure
    auto t2 = Clock::now();
    plain.items.clear();
    collect(plain, stage(), m);
    auto t3 = Clock::now();
    drawPlain(plain);
    auto t4 = Clock::now();
    if (i >= 30) {
      tFrame.push_back(ms(t0, t1));
      tDraw.push_back(ms(t1, t2));
      tPlain.push_back(ms(t3, t4));
      maxRockets = std::max(maxRockets, run.rocketCount());
      minRows = std::min(minRows, run.rowCount());
      items = std::max(items, plain.items.size());
    }
  }
  double mf = median(tFrame), md = median(tDraw), mp = median(tPlain);
  std::printf("device: %s %dx%d px, %d frames after 30 warm-up frames\n", dev.name.c_str(), pw, ph, frames);
  std::printf("game: %d to 8 rows, up to %d rockets in flight, score %.0f, up to %zu items drawn\n", minRows,
              maxRockets, run.score(), items);
  std::printf("engine median frame (update + physics + draw): %.3f ms\n", mf);
  std::printf("engine median draw only: %.3f ms (%d draw calls)\n", md, render::lastFrameStats().drawCalls);
  std::printf("plain SDL median frame (same picture): %.3f ms\n", mp);
  std::printf("ratio engine frame / plain: %.2f\n", mp > 0 ? mf / mp : 0);
  std::printf("ratio engine draw / plain: %.2f\n", mp > 0 ? md / mp : 0);
  if (!shot.empty()) {
    render::screenshot(shot);
    IMG_SavePNG(plain.surface, (shot + ".plain.png").c_str());
  }
  SDL_DestroyRenderer(plain.r);
  SDL_FreeSurface(plain.surface);
  return 0;
}
