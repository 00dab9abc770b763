// Tile maps and particles: reading a 256 by 256 tile map (the table-text reader alone, and the
// loader's whole load); 5,000 tile images per frame drawn by the engine beside a plain SDL2
// program drawing the same tiles (textures made once in the renderer's format, SDL_RenderCopyF
// at the same sizes) in the same run; and a frame of 2,000 live particles (step and draw).
//   bench_tiles_bench [frames]
//   bench_tiles_bench --shots DIR   saves level.png (the loader tests' level, drawn) and
//                                   particles.png (the ".pex" flame after a second) instead
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/plain_sdl.h"
#include "engine/platform/datamodule.h"
#include "engine/display/display.h"
#include "engine/display/emitter.h"
#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/physics/physics.h"
#include "engine/display/render.h"
#include "engine/core/tabletext.h"
#include "mirn2/extras/pex.h"
#include "mirn2/extras/tiledLoader.h"

using namespace engine;
using Clock = std::chrono::steady_clock;
using plainsdl::median;

namespace {
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

const char* kImages[] = {"images/game/coin.png", "images/game/ball.png", "images/game/bomb.png",
                         "images/game/diamond1.png"};

// A level of cols x rows tile objects in one object layer, tw x th each, four tile images.
std::string levelText(int cols, int rows, double tw, double th) {
  std::string s = "return {\n  width = " + std::to_string(cols) + ", height = " + std::to_string(rows) +
                  ", tilewidth = " + numberToText(tw) + ", tileheight = " + numberToText(th) +
                  ", renderorder = \"right-down\",\n  tilesets = { { firstgid = 1, tiles = {\n";
  for (int i = 0; i < 4; ++i) s += "    { id = " + std::to_string(i) + ", image = \"../" + kImages[i] + "\" },\n";
  s += "  } } },\n  layers = { { type = \"objectgroup\", name = \"tiles\", objects = {\n";
  char buf[256];
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      std::snprintf(buf, sizeof buf,
                    "    { id = %d, type = \"\", shape = \"rectangle\", gid = %d, x = %s, y = %s, width = %s, "
                    "height = %s, rotation = 0, visible = true, properties = {} },\n",
                    r * cols + c, 1 + (r + c) % 4, numberToText(c * tw).c_str(), numberToText((r + 1) * th).c_str(),
                    numberToText(tw).c_str(), numberToText(th).c_str());
      s += buf;
    }
  s += "  } } }\n}\n";
  return s;
}

struct Plain {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  std::vector<SDL_Texture*> tex;
};

}  // namespace

// The pictures to look at: a drawn level with its labels, and a running emitter.
int shots(const std::string& dir) {
  initLoop({30, true});
  std::filesystem::create_directories(dir);
  setDirectories(ZV_RESOURCE_DIR, dir, dir);
  if (!render::start({.background = {0.2f, 0.2f, 0.25f, 1}})) return 1;
  physics::start();
  physics::setGravity(0, 0);
  mirn::tiled::setLevelsPath("tests/mirn2/extras/tiled/levels");
  auto level = mirn::tiled::getLevel("one");
  auto g = newGroup();
  level->draw(g, Table::make({{"showNumber", true}, {"numberFill", Table::list({1, 1, 0})}, {"numberFontSize", 20}}));
  g->scale(1.5, 1.5);
  advance(120);  // the animated ball shows its second frame
  render::drawFrame();
  bool ok = render::screenshot(dir + "/level.png");
  g->removeSelf();
  auto r = mirn::pex::loadStarling(nullptr, 320, 700, "tests/mirn2/extras/pex/fire.pex",
                                   Table::make({{"texturePath", "tests/mirn2/extras/pex/"}, {"maxParticles", 400}}));
  advance(1000);
  render::drawFrame();
  ok = render::screenshot(dir + "/particles.png") && ok && r.emitter;
  render::stop();
  std::printf("%s: level.png, particles.png\n", ok ? "saved" : "FAILED");
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--shots") return shots(argv[2]);
  int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  std::string scratch = std::filesystem::temp_directory_path() / ("zv-tiles-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch + "/levels");
  setPrintHandler({});
  initLoop({30, true});
  setDirectories(scratch, scratch, scratch);

  // ---- reading a 256 x 256 tile map ----
  std::string big = levelText(256, 256, 32, 32);
  writeFileAtomic(scratch + "/levels/big.lua", big);
  std::vector<double> readMs, loadMs;
  size_t records = 0;
  for (int i = 0; i < 7; ++i) {
    auto t0 = Clock::now();
    auto r = readTableText(big);
    readMs.push_back(msSince(t0));
    if (!r.ok()) std::printf("read failed: %s\n", r.error.c_str());
    clearDataModules();
    t0 = Clock::now();
    mirn::tiled::setLevelsPath("levels");
    auto level = mirn::tiled::getLevel("big");
    loadMs.push_back(msSince(t0));
    records = level->getRecords()->length();
  }
  std::printf("256x256 tile map: %.1f MB of table text, %zu records\n", big.size() / 1e6, records);
  std::printf("  table-text read  median %.1f ms\n", median(readMs));
  std::printf("  loader load      median %.1f ms (read, deep copy, records, tiles)\n", median(loadMs));
  clearDataModules();

  // ---- 5,000 tiles per frame ----
  // The level lives in the scratch folder; its images ("../images/game/..." resolve to
  // "images/game/...") in the real resource folder, read when drawn.
  std::filesystem::create_directories(scratch + "/lv");
  const int cols = 50, rows = 100;
  const double tw = 640.0 / cols, th = 960.0 / rows;
  writeFileAtomic(scratch + "/lv/grid.lua", levelText(cols, rows, tw, th));
  mirn::tiled::setLevelsPath("lv");
  auto grid = mirn::tiled::getLevel("grid");
  setDirectories(ZV_RESOURCE_DIR, scratch, scratch);
  if (!render::start({})) return 1;
  auto layer = newGroup();
  grid->draw(layer);
  std::printf("tiles drawn by the loader: %d objects\n", layer->numChildren());

  Plain p;
  p.surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_RGBA32);
  p.r = SDL_CreateSoftwareRenderer(p.surface);
  for (const char* f : kImages) {
    SDL_Surface* s = IMG_Load(pathFor(f, Dir::Resource).c_str());
    p.tex.push_back(plainsdl::shownTexture(p.r, s, static_cast<int>(std::lround(tw)), static_cast<int>(std::lround(th))));
    SDL_FreeSurface(s);
  }
  auto drawPlain = [&](int frame) {
    SDL_SetRenderDrawColor(p.r, 0, 0, 0, 255);
    SDL_RenderClear(p.r);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        float dx = static_cast<float>(c * tw + ((r == 0 && c == 0) ? frame % 2 : 0));
        SDL_FRect d{dx, static_cast<float>(r * th), static_cast<float>(tw), static_cast<float>(th)};
        SDL_RenderCopyF(p.r, p.tex[(r + c) % 4], nullptr, &d);
      }
    SDL_RenderFlush(p.r);
  };
  std::vector<double> eng, plain;
  auto first = layer->child(1);
  for (int i = 0; i < 5; ++i) render::drawFrame(), drawPlain(i);
  for (int i = 0; i < frames; ++i) {
    // Both sides move one tile a pixel each frame, so neither frame is a repeat of the last.
    first->setX(first->x() + (i % 2 ? -1 : 1));
    auto t0 = Clock::now();
    render::drawFrame();
    eng.push_back(msSince(t0));
    t0 = Clock::now();
    drawPlain(i);
    plain.push_back(msSince(t0));
  }
  double me = median(eng), mp = median(plain);
  std::printf("5000 tiles per frame (%d frames, interleaved): engine median %.2f ms, plain SDL2 median %.2f ms, ratio %.2f\n",
              frames, me, mp, me / mp);
  std::printf("  engine frame: %d objects, %d draw calls\n", render::lastFrameStats().objectsDrawn,
              render::lastFrameStats().drawCalls);
  layer->removeSelf();

  // ---- 2,000 live particles ----
  auto params = Table::make({{"textureFileName", "tests/engine/fixtures/particle.png"}, {"maxParticles", 2000},
                             {"particleLifespan", 2}, {"speed", 120}, {"angleVariance", 180}, {"gravityy", -60},
                             {"startParticleSize", 16}, {"finishParticleSize", 4}, {"finishColorAlpha", 0}});
  auto e = newEmitter(nullptr, params, 1234);
  e->setPosition(320, 480);
  for (int i = 0; i < 120; ++i) e->update(1.0 / 30);  // fill up to about 2,000
  std::vector<double> step, draw;
  int minLive = 1 << 30;
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock::now();
    e->update(1.0 / 30);
    step.push_back(msSince(t0));
    minLive = std::min(minLive, e->particleCount());
    t0 = Clock::now();
    render::drawFrame();
    draw.push_back(msSince(t0));
  }
  std::printf("particles: at least %d live each frame; step median %.3f ms, frame draw median %.2f ms, %d draw call(s)\n",
              minLive, median(step), median(draw), render::lastFrameStats().drawCalls);
  e->removeSelf();
  render::stop();
  for (auto* t : p.tex) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(p.r);
  SDL_FreeSurface(p.surface);
  std::filesystem::remove_all(scratch);
  return 0;
}
