// The Gaussian blur against a direct two-dimensional reference, for flat kernels (run as box
// blurs) and others, edges included; and a transparent margin standing in for the rest of a
// larger transparent picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/blur.h"

using namespace engine;

namespace {
SDL_Surface* rgba(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32); }
uint8_t* at(SDL_Surface* s, int x, int y) { return static_cast<uint8_t*>(s->pixels) + y * s->pitch + 4 * x; }

// The blur written out directly: every pixel the weighted sum over its whole box of clamped
// neighbours, colour weighted by alpha, in double precision.
std::vector<double> reference(SDL_Surface* s, const BlurParams& p) {
  const int W = s->w, H = s->h, hr = std::clamp(p.hSize, 0, W), vr = std::clamp(p.vSize, 0, H);
  auto wh = blurWeights(hr, p.hSigma), wv = blurWeights(vr, p.vSigma);
  std::vector<double> out(4 * static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int dy = -vr; dy <= vr; ++dy)
        for (int dx = -hr; dx <= hr; ++dx) {
          const uint8_t* q = at(s, std::clamp(x + dx, 0, W - 1), std::clamp(y + dy, 0, H - 1));
          double w = wh[std::abs(dx)] * wv[std::abs(dy)], a = q[3] / 255.0;
          for (int k = 0; k < 3; ++k) sum[k] += w * q[k] * a;
          sum[3] += w * a;
        }
      double* o = &out[4 * (static_cast<size_t>(y) * W + x)];
      for (int k = 0; k < 3; ++k) o[k] = sum[3] > 0 ? sum[k] / sum[3] : 0;
      o[3] = sum[3] * 255;
    }
  return out;
}

// A picture of hard-edged colour, the worst case for a blur's rounding: each channel jumps
// from pixel to pixel. With `alpha`, opacity varies too.
SDL_Surface* busy(int W, int H, bool alpha) {
  SDL_Surface* s = rgba(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* q = at(s, x, y);
      for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>((x * 97 + y * 57 + k * 101 + x * y * 13) % 256);
      q[3] = alpha ? static_cast<uint8_t>((x * 31 + y * 89) % 256) : 255;
    }
  return s;
}
}  // namespace

TEST(Blur, FlatAndShapedKernelsMatchTheReference) {
  struct Case {
    const char* name;
    BlurParams p;
    bool hFlat, vFlat;
  } cases[] = {
      {"easyBlur's defaults", {8, 8, 128, 128}, true, true},
      {"the dialog shadow's", {4, 4, 140, 140}, true, true},
      {"a Gaussian", {8, 8, 4, 4}, false, false},
      {"a narrow Gaussian", {3, 2, 1, 0.7}, false, false},
      {"flat across, shaped down", {6, 5, 200, 2}, true, false},
      {"shaped across, flat down", {5, 6, 2, 300}, false, true},
      {"across only", {7, 0, 500, 1}, true, true},
      {"down only", {0, 7, 1, 2.5}, true, false},
      {"wider than the picture", {30, 25, 1000, 6}, true, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(flatKernel(c.p.hSize, c.p.hSigma), c.hFlat) << c.name;
    ASSERT_EQ(flatKernel(c.p.vSize, c.p.vSigma), c.vFlat) << c.name;
    for (bool alpha : {false, true}) {
      SDL_Surface* s = busy(23, 19, alpha);
      auto ref = reference(s, c.p);
      ASSERT_TRUE(gaussianBlur(s, c.p));
      int worstAlpha = 0, worstColour = 0;
      for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
          const double* r = &ref[4 * (static_cast<size_t>(y) * s->w + x)];
          const uint8_t* q = at(s, x, y);
          worstAlpha = std::max(worstAlpha, std::abs(q[3] - static_cast<int>(std::lround(r[3]))));
          // Colour where enough shows for a level of it to be told apart.
          if (r[3] >= 64)
            for (int k = 0; k < 3; ++k) worstColour = std::max(worstColour, std::abs(q[k] - static_cast<int>(std::lround(r[k]))));
        }
      EXPECT_LE(worstAlpha, 1) << c.name << (alpha ? ", with transparency" : "");
      EXPECT_LE(worstColour, 1) << c.name << (alpha ? ", with transparency" : "");
      SDL_FreeSurface(s);
    }
  }
}

TEST(Blur, ATransparentMarginStandsInForTheRestOfTheScreen) {
  // A picture on a large clear canvas, and the same picture cut out with a clear margin one
  // pixel wider than the blur reaches: where the cut-out lies the two blur to the same pixels,
  // and outside it the large one stays clear.
  for (BlurParams p : {BlurParams{4, 4, 140, 140}, BlurParams{6, 3, 2, 1.5}}) {
    const int W = 90, H = 70, x0 = 30, y0 = 25, w = 20, h = 14;
    const int mx = p.hSize + 1, my = p.vSize + 1;
    SDL_Surface* big = rgba(W, H);
    SDL_Surface* cut = rgba(w + 2 * mx, h + 2 * my);
    SDL_FillRect(big, nullptr, 0);
    SDL_FillRect(cut, nullptr, 0);
    SDL_Surface* pic = busy(w, h, true);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::copy_n(at(pic, x, y), 4, at(big, x0 + x, y0 + y));
        std::copy_n(at(pic, x, y), 4, at(cut, mx + x, my + y));
      }
    ASSERT_TRUE(gaussianBlur(big, p));
    ASSERT_TRUE(gaussianBlur(cut, p));
    int differ = 0, outside = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int cx = x - (x0 - mx), cy = y - (y0 - my);
        bool in = cx >= 0 && cy >= 0 && cx < cut->w && cy < cut->h;
        for (int k = 0; k < 4; ++k) {
          if (in) differ += at(big, x, y)[k] != at(cut, cx, cy)[k];
          else outside += at(big, x, y)[k] != 0;
        }
      }
    EXPECT_EQ(differ, 0) << "size " << p.hSize;
    EXPECT_EQ(outside, 0) << "size " << p.hSize;
    SDL_FreeSurface(pic);
    SDL_FreeSurface(cut);
    SDL_FreeSurface(big);
  }
}

TEST(Blur, MatchesTheDirectReference) {
  // Opaque pixels of varied colour in a 9 by 7 image, with edges extended: the result at each
  // pixel is the sum over the kernel's box of w(dx) w(dy) times the clamped neighbour.
  const int W = 9, H = 7;
  SDL_Surface* s = rgba(W, H);
  auto colour = [](int x, int y, int k) { return static_cast<uint8_t>((x * 37 + y * 71 + k * 91) % 256); };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      for (int k = 0; k < 3; ++k) at(s, x, y)[k] = colour(x, y, k);
      at(s, x, y)[3] = 255;
    }
  BlurParams p{.hSize = 2, .vSize = 1, .hSigma = 1.5, .vSigma = 0.8};
  auto wh = blurWeights(2, 1.5), wv = blurWeights(1, 0.8);
  ASSERT_TRUE(gaussianBlur(s, p));
  int worst = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int k = 0; k < 3; ++k) {
        double ref = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -2; dx <= 2; ++dx)
            ref += wh[std::abs(dx)] * wv[std::abs(dy)] * colour(std::clamp(x + dx, 0, W - 1), std::clamp(y + dy, 0, H - 1), k);
        worst = std::max(worst, std::abs(at(s, x, y)[k] - static_cast<int>(std::lround(ref))));
      }
  EXPECT_LE(worst, 1);
  SDL_FreeSurface(s);
}

TEST(Blur, SpreadsOpacityNotDarkness) {
  // One white pixel on transparency: the blur spreads its opacity, and the colour stays white
  // wherever anything shows (no dark fringe from the transparent neighbours).
  SDL_Surface* s = rgba(7, 7);
  SDL_FillRect(s, nullptr, 0);
  for (int k = 0; k < 4; ++k) at(s, 3, 3)[k] = 255;
  ASSERT_TRUE(gaussianBlur(s, BlurParams{.hSize = 3, .vSize = 3, .hSigma = 1, .vSigma = 1}));
  auto w = blurWeights(3, 1);
  EXPECT_NEAR(at(s, 3, 3)[3], 255 * w[0] * w[0], 1);
  EXPECT_NEAR(at(s, 5, 4)[3], 255 * w[2] * w[1], 1);
  EXPECT_EQ(at(s, 5, 4)[0], 255);
  EXPECT_LE(at(s, 0, 0)[3], 1) << "the far corner stays all but clear";
  // The weights are normalised; a size of 0 leaves that direction alone.
  double sum = w[0];
  for (size_t i = 1; i < w.size(); ++i) sum += 2 * w[i];
  EXPECT_NEAR(sum, 1, 1e-12);
  SDL_Surface* line = rgba(5, 1);
  SDL_FillRect(line, nullptr, 0);
  for (int k = 0; k < 4; ++k) at(line, 2, 0)[k] = 255;
  ASSERT_TRUE(gaussianBlur(line, BlurParams{.hSize = 0, .vSize = 4, .hSigma = 1, .vSigma = 1}));
  EXPECT_EQ(at(line, 2, 0)[3], 255) << "a vertical blur of one row changes nothing";
  EXPECT_EQ(at(line, 1, 0)[3], 0);
  SDL_FreeSurface(line);
  SDL_FreeSurface(s);
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888);
  EXPECT_FALSE(gaussianBlur(argb, BlurParams{}));
  SDL_FreeSurface(argb);
}
