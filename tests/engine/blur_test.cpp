// The Gaussian blur against a direct two-dimensional reference.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/blur.h"

using namespace engine;

namespace {
SDL_Surface* rgba(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32); }
uint8_t* at(SDL_Surface* s, int x, int y) { return static_cast<uint8_t*>(s->pixels) + y * s->pitch + 4 * x; }
}  // namespace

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
