// The blur of a whole hd-phone frame (1080 by 1920) beside two careful plain blurs of the same
// frame: a running-sum box blur (for flat kernels, such as easyBlur's defaults) and a separable
// Gaussian (for the others), both over premultiplied 8.8 pixels as the engine's is. Then a
// dialog opening with its soft shadow beside one without, headless on the phone profile (or
// another with --device). The
// sides of each pair are interleaved, round by round; medians are printed.
//
//   bench_blur_bench [rounds] [--dialog] [--device NAME]   --dialog: the dialog part alone
//   bench_blur_bench --dump DIR        also writes the blurred frames and dialog screens to DIR
//   bench_blur_bench --compare A B     the largest difference between two such dumps, file by file
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/plain_sdl.h"
#include "engine/core/loop.h"
#include "engine/display/blur.h"
#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/display/render.h"
#include "engine/display/snapshot.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "mirn2/extras/dialogs/basic.h"
#include "mirn2/loadMIRN.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// ---- the plain side: two blurs as a careful programmer writes them -----------------------------

// The plain blurs' buffers, made once and kept from one blur to the next, so the plain side
// pays for no allocation or first touch of memory.
struct Work {
  std::vector<uint16_t> a, b, line16;
  std::vector<float> t, line, out;
  std::vector<uint32_t> col;
} work;
template <class T>
T* sized(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// Straight RGBA to premultiplied 8.8, the whole image; opaque pixels need no arithmetic.
uint16_t* premultiplied(const SDL_Surface* s) {
  uint16_t* px = sized(work.a, 4 * static_cast<size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    uint16_t* out = px + 4 * static_cast<size_t>(y) * s->w;
    for (int x = 0; x < 4 * s->w; x += 4) {
      uint32_t a = row[x + 3];
      if (a == 255) {
        for (int c = 0; c < 3; ++c) out[x + c] = static_cast<uint16_t>(row[x + c] << 8);
      } else {
        for (int c = 0; c < 3; ++c) out[x + c] = static_cast<uint16_t>((row[x + c] * a * 256 + 127) / 255);
      }
      out[x + 3] = static_cast<uint16_t>(a << 8);
    }
  }
  return px;
}

// One row of premultiplied 8.8 values (times scale) back to straight RGBA.
template <class T>
void unpremultiply(const T* v, float scale, int w, uint8_t* row) {
  for (int x = 0; x < 4 * w; x += 4) {
    float a = v[x + 3] * scale;
    if (a <= 0) {
      row[x] = row[x + 1] = row[x + 2] = row[x + 3] = 0;
      continue;
    }
    float k = a >= 65279.5f ? scale / 256 : scale * 255 / a;
    for (int c = 0; c < 3; ++c) row[x + c] = static_cast<uint8_t>(std::min(255.0f, v[x + c] * k + 0.5f));
    row[x + 3] = static_cast<uint8_t>(std::min(255.0f, a / 256 + 0.5f));
  }
}

// Box blur, 2 r + 1 pixels each way with edges extended: a sliding sum along each row (its
// edge pixels repeated in a padded copy, so the loop needs no tests), then column sums for a
// whole row at once, walked down the image.
void plainBox(SDL_Surface* s, int r) {
  const int W = s->w, H = s->h;
  const size_t n = 4 * static_cast<size_t>(W) * H;
  uint16_t *a = premultiplied(s), *b = sized(work.b, n), *line = sized(work.line16, 4 * static_cast<size_t>(W + 2 * r + 1));
  const float inv = 1.0f / (2 * r + 1);
  for (int y = 0; y < H; ++y) {
    const uint16_t* in = a + 4 * static_cast<size_t>(y) * W;
    for (int x = -r; x <= W + r; ++x)
      for (int c = 0; c < 4; ++c) line[4 * (x + r) + c] = in[4 * std::clamp(x, 0, W - 1) + c];
    uint16_t* out = b + 4 * static_cast<size_t>(y) * W;
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = 0; i < 2 * r + 1; ++i) s0 += line[4 * i], s1 += line[4 * i + 1], s2 += line[4 * i + 2], s3 += line[4 * i + 3];
    const uint16_t* add = line + 4 * (2 * r + 1);
    const uint16_t* sub = line;
    for (int x = 0; x < 4 * W; x += 4) {
      out[x] = static_cast<uint16_t>(s0 * inv + 0.5f);
      out[x + 1] = static_cast<uint16_t>(s1 * inv + 0.5f);
      out[x + 2] = static_cast<uint16_t>(s2 * inv + 0.5f);
      out[x + 3] = static_cast<uint16_t>(s3 * inv + 0.5f);
      s0 += add[x] - sub[x], s1 += add[x + 1] - sub[x + 1], s2 += add[x + 2] - sub[x + 2], s3 += add[x + 3] - sub[x + 3];
    }
  }
  auto row = [&](int y) { return b + 4 * static_cast<size_t>(std::clamp(y, 0, H - 1)) * W; };
  uint32_t* col = sized(work.col, 4 * static_cast<size_t>(W));
  std::fill(col, col + 4 * W, 0u);
  for (int d = -r; d <= r; ++d)
    for (int i = 0; i < 4 * W; ++i) col[i] += row(d)[i];
  for (int y = 0; y < H; ++y) {
    unpremultiply(col, inv, W, static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
    const uint16_t* add = row(y + r + 1);
    const uint16_t* sub = row(y - r);
    for (int i = 0; i < 4 * W; ++i) col[i] += add[i] - sub[i];
  }
}

// Separable Gaussian in float: each row padded by its edge pixels and convolved tap by tap
// over the whole row into a float image, then each output row summed from the rows around it.
void plainGaussian(SDL_Surface* s, int r, double sigma) {
  const int W = s->w, H = s->h;
  std::vector<double> wd = blurWeights(r, sigma);
  std::vector<float> w(wd.begin(), wd.end());
  const uint16_t* a = premultiplied(s);
  float* t = sized(work.t, 4 * static_cast<size_t>(W) * H);
  float* line = sized(work.line, 4 * static_cast<size_t>(W + 2 * r));
  float* out = sized(work.out, 4 * static_cast<size_t>(W));
  for (int y = 0; y < H; ++y) {
    const uint16_t* in = a + 4 * static_cast<size_t>(y) * W;
    for (int x = -r; x < W + r; ++x)
      for (int c = 0; c < 4; ++c) line[4 * (x + r) + c] = in[4 * std::clamp(x, 0, W - 1) + c];
    float* o = t + 4 * static_cast<size_t>(y) * W;
    const float* m = line + 4 * r;
    for (int i = 0; i < 4 * W; ++i) o[i] = w[0] * m[i];
    for (int d = 1; d <= r; ++d)
      for (int i = 0; i < 4 * W; ++i) o[i] += w[d] * (m[i - 4 * d] + m[i + 4 * d]);
  }
  auto row = [&](int y) { return t + 4 * static_cast<size_t>(std::clamp(y, 0, H - 1)) * W; };
  for (int y = 0; y < H; ++y) {
    const float* c0 = row(y);
    for (int i = 0; i < 4 * W; ++i) out[i] = w[0] * c0[i];
    for (int d = 1; d <= r; ++d) {
      const float* up = row(y - d);
      const float* dn = row(y + d);
      for (int i = 0; i < 4 * W; ++i) out[i] += w[d] * (up[i] + dn[i]);
    }
    unpremultiply(out, 1.0f, W, static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
  }
}

// ---- pictures -----------------------------------------------------------------------------------

// A busy picture: a gradient backdrop, a ring of coloured shapes, half-transparent polygons.
void busyPicture() {
  auto bg = newRect(nullptr, 320, 480, 640, 960);
  Paint g;
  g.type = Paint::Type::Gradient;
  g.color = {0.95f, 0.85f, 0.6f, 1};
  g.color2 = {0.3f, 0.55f, 0.6f, 1};
  bg->setFill(g);
  for (int i = 0; i < 48; ++i) {
    double a = i * 7.5 * 3.14159265 / 180;
    auto c = newCircle(nullptr, 320 + (120 + 4 * (i % 12)) * std::cos(a), 480 + 200 * std::sin(a), 10 + i % 20);
    c->setFillColor({static_cast<float>(i % 3 == 0), static_cast<float>(i % 3 == 1), static_cast<float>(i % 3 == 2), 1});
    auto p = newPolygon(nullptr, 320 + 60 * std::cos(a), 480 + 60 * std::sin(a), {0, -12, 10, 8, -10, 8});
    p->setFillColor({1, 1, 0, 0.6f});
  }
}

int maxDiff(const SDL_Surface* a, const SDL_Surface* b) {
  int worst = 0;
  for (int y = 0; y < a->h; ++y) {
    const auto* p = static_cast<const uint8_t*>(a->pixels) + static_cast<size_t>(y) * a->pitch;
    const auto* q = static_cast<const uint8_t*>(b->pixels) + static_cast<size_t>(y) * b->pitch;
    for (int i = 0; i < 4 * a->w; ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
  }
  return worst;
}

const char* const kDialogShots[] = {"dialog-default", "dialog-offset", "dialog-large", "dialog-aside"};

// Raw dumps: width, height, then the RGBA bytes.
void dump(const SDL_Surface* s, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  int32_t wh[2] = {s->w, s->h};
  f.write(reinterpret_cast<const char*>(wh), sizeof wh);
  for (int y = 0; y < s->h; ++y)
    f.write(static_cast<const char*>(s->pixels) + static_cast<size_t>(y) * s->pitch, 4 * static_cast<std::streamsize>(s->w));
}
std::vector<uint8_t> load(const std::string& path, int& w, int& h) {
  std::ifstream f(path, std::ios::binary);
  int32_t wh[2] = {0, 0};
  f.read(reinterpret_cast<char*>(wh), sizeof wh);
  w = wh[0], h = wh[1];
  std::vector<uint8_t> px(4 * static_cast<size_t>(std::max(0, w)) * std::max(0, h));
  f.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  if (!f) px.clear();
  return px;
}

int compare(const std::string& a, const std::string& b) {
  int bad = 0;
  std::vector<std::string> names = {"frame-flat.raw", "frame-dialog-flat.raw", "frame-gauss.raw"};
  for (const char* d : kDialogShots)
    for (const char* suffix : {"", "-hd"}) names.push_back(std::string(d) + suffix + ".raw");
  for (const std::string& name : names) {
    int aw, ah, bw, bh;
    auto pa = load(a + "/" + name, aw, ah), pb = load(b + "/" + name, bw, bh);
    if (pa.empty() || pa.size() != pb.size() || aw != bw) {
      std::printf("%-22s missing or of another size\n", name.c_str());
      ++bad;
      continue;
    }
    int worst = 0;
    size_t differ = 0;
    for (size_t i = 0; i < pa.size(); ++i) {
      int d = std::abs(pa[i] - pb[i]);
      worst = std::max(worst, d);
      differ += d != 0;
    }
    std::printf("%-22s %dx%d: largest difference %d level(s), %zu of %zu channels differ\n", name.c_str(), aw, ah, worst,
                differ,
                pa.size());
  }
  return bad;
}

GroupRef openDialog(const TableRef& params) {
  return mirn::dialogs::basic::create(nullptr, std::nullopt, std::nullopt, params);
}

// The screen with a dialog shadowed four ways, for --compare against another build.
void dialogShots(const std::string& dir, const std::string& suffix) {
  TableRef params[] = {
      Table::make({{"softShadow", true}}),
      Table::make({{"softShadow", true}, {"softShadowOX", -14.0}, {"softShadowOY", 22.0}, {"softShadowBlur", 10.0},
                   {"softShadowAlpha", 1.0}, {"blockerAlpha", 0.0}, {"width", 300.0}, {"height", 200.0}}),
      Table::make({{"softShadow", true}, {"softShadowBlur", 6.0}, {"softShadowSigma", 3.0}, {"softShadowAlpha", 1.0},
                   {"blockerAlpha", 0.0}, {"width", 620.0}, {"height", 940.0}}),
      Table::make({{"softShadow", true}, {"softShadowBlur", 5.0}, {"softShadowSigma", 2.5}, {"softShadowAlpha", 1.0},
                   {"blockerAlpha", 0.0}, {"width", 155.5}, {"height", 97.3}}),
  };
  for (size_t i = 0; i < std::size(params); ++i) {
    // The last one off centre, at a fractional position.
    auto d = i == 3 ? mirn::dialogs::basic::create(nullptr, 101.3, 707.7, params[i]) : openDialog(params[i]);
    // Two drawn frames first, so the drawing's caches have settled as they do on screen.
    render::drawFrame();
    markDirty();
    render::drawFrame();
    SDL_Surface* px = screenPixels();
    dump(px, dir + "/" + kDialogShots[i] + suffix + ".raw");
    SDL_FreeSurface(px);
    removeObject(d->get("frame").obj());
  }
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::string dumpDir;
  bool dialogOnly = false;
  std::string device = "phone";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--compare" && i + 2 < argc) return compare(argv[i + 1], argv[i + 2]) == 0 ? 0 : 1;
    if (a == "--dialog") dialogOnly = true;
    else if (a == "--device" && i + 1 < argc) device = argv[++i];
    else if (a == "--dump" && i + 1 < argc) dumpDir = argv[++i];
    else rounds = std::max(3, std::atoi(argv[i]));
  }
  if (!dumpDir.empty()) std::filesystem::create_directories(dumpDir);
  std::string scratch = (std::filesystem::temp_directory_path() / ("zv-blur-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(scratch);
  initLoop({30, true});
  setDirectories(ZV_RESOURCE_DIR, scratch, scratch);

  // 1. A whole hd-phone frame.
  DeviceProfile hd;
  findDeviceProfile("hd-phone", hd);
  setSystem(ContentConfig{}, hd);
  if (!render::start({})) return 1;
  busyPicture();
  SDL_Surface* frame = screenPixels();
  render::stop();
  resetDisplay();
  struct Case {
    const char* name;
    const char* file;
    BlurParams p;
    bool flat;
  } cases[] = {
      {"easyBlur defaults (size 8, sigma 128)", "frame-flat.raw", {8, 8, 128, 128}, true},
      {"dialog shadow's (size 4, sigma 140)", "frame-dialog-flat.raw", {4, 4, 140, 140}, true},
      {"a Gaussian (size 8, sigma 4)", "frame-gauss.raw", {8, 8, 4, 4}, false},
  };
  if (!dialogOnly) std::printf("blur of a %dx%d frame, %d rounds:\n", frame->w, frame->h, rounds);
  for (const Case& c : cases) {
    if (dialogOnly) break;
    std::vector<double> engineMs, plainMs;
    int diff = 0;
    for (int i = 0; i < rounds; ++i) {
      SDL_Surface* e = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_Surface* q = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGBA32, 0);
      auto t0 = Clock::now();
      gaussianBlur(e, c.p);
      engineMs.push_back(msSince(t0));
      t0 = Clock::now();
      if (c.flat) plainBox(q, c.p.hSize);
      else plainGaussian(q, c.p.hSize, c.p.hSigma);
      plainMs.push_back(msSince(t0));
      diff = std::max(diff, maxDiff(e, q));
      if (i == 0 && !dumpDir.empty()) dump(e, dumpDir + "/" + c.file);
      SDL_FreeSurface(e);
      SDL_FreeSurface(q);
    }
    double em = plainsdl::median(engineMs), pm = plainsdl::median(plainMs);
    std::printf("  %-38s engine %6.2f ms, plain %s %6.2f ms (ratio %.2f); pixels differ by at most %d\n", c.name, em,
                c.flat ? "box     " : "Gaussian", pm, em / pm, diff);
  }
  SDL_FreeSurface(frame);

  // 2. A dialog opening, with its soft shadow and without: created, then its first frame drawn.
  DeviceProfile dev;
  if (!findDeviceProfile(device, dev)) {
    std::fprintf(stderr, "no device profile '%s'\n", device.c_str());
    return 2;
  }
  setSystem(ContentConfig{}, dev);
  if (!render::start({})) return 1;
  mirn::init(Table::make({{"extras", Table::make()}, {"external", Table::make()}}));
  busyPicture();
  // The blocker's image stays loaded throughout, as it would in an app that opens dialogs, so
  // neither side pays for loading it and its shown copy while the other finds them made; each
  // dialog is gone before the next opens.
  TextureRef blockerImage = loadTexture("mirn2/dialogs/images/fillW.png");
  std::vector<double> withShadow, without;
  auto open = [&](const TableRef& params, std::vector<double>& into) {
    auto t0 = Clock::now();
    GroupRef d = openDialog(params);
    render::drawFrame();
    into.push_back(msSince(t0));
    removeObject(d->get("frame").obj());
  };
  for (int i = 0; i < 3 * rounds; ++i) {
    open(Table::make({{"softShadow", true}}), withShadow);
    open(nullptr, without);
  }
  double ws = plainsdl::median(withShadow), wo = plainsdl::median(without);
  std::printf("dialog opening (create and first frame), %s: with soft shadow %.2f ms, without %.2f ms (ratio %.2f)\n",
              device.c_str(), ws, wo, ws / wo);
  if (!dumpDir.empty()) {
    dialogShots(dumpDir, "");
    render::stop();
    resetDisplay();
    setSystem(ContentConfig{}, hd);
    if (!render::start({})) return 1;
    busyPicture();
    dialogShots(dumpDir, "-hd");
  }
  render::stop();
  std::filesystem::remove_all(scratch);
  return 0;
}
