// The Gaussian blur: two passes of a 1-D kernel over alpha-weighted colour, in fixed point.
#include "engine/display/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

std::vector<double> blurWeights(int size, double sigma) {
  size = std::max(0, size);
  std::vector<double> w(size + 1);
  double s = sigma > 0 ? sigma : 1e-6, sum = 0;
  for (int i = 0; i <= size; ++i) {
    w[i] = std::exp(-static_cast<double>(i) * i / (2 * s * s));
    sum += i == 0 ? w[i] : 2 * w[i];
  }
  for (auto& v : w) v /= sum;
  return w;
}

namespace {
constexpr int kShift = 16;
constexpr uint32_t kHalf = 1u << (kShift - 1);

// Pixels are four 8.8 fixed-point channels (premultiplied), row by row. Both passes run their
// inner loops over contiguous memory so the compiler can vectorise them; 32-bit sums suffice
// because the weights add up to exactly 1 << kShift.
void horizontalPass(std::vector<uint16_t>& px, int W, int H, const std::vector<uint32_t>& w) {
  int size = static_cast<int>(w.size()) - 1;
  if (size <= 0 || W <= 1) return;
  std::vector<uint16_t> line(4 * static_cast<size_t>(W + 2 * size));
  std::vector<uint32_t> acc(4 * static_cast<size_t>(W));
  for (int y = 0; y < H; ++y) {
    uint16_t* row = px.data() + 4 * static_cast<size_t>(y) * W;
    std::copy(row, row + 4 * W, line.begin() + 4 * size);
    for (int k = 0; k < size; ++k)
      for (int c = 0; c < 4; ++c) {
        line[4 * k + c] = row[c];
        line[4 * (size + W + k) + c] = row[4 * (W - 1) + c];
      }
    const uint16_t* mid = line.data() + 4 * size;
    for (int i = 0; i < 4 * W; ++i) acc[i] = mid[i] * w[0];
    for (int d = 1; d <= size; ++d) {
      const uint16_t* l = mid - 4 * d;
      const uint16_t* r = mid + 4 * d;
      uint32_t wd = w[d];
      for (int i = 0; i < 4 * W; ++i) acc[i] += (static_cast<uint32_t>(l[i]) + r[i]) * wd;
    }
    for (int i = 0; i < 4 * W; ++i) row[i] = static_cast<uint16_t>((acc[i] + kHalf) >> kShift);
  }
}

void verticalPass(std::vector<uint16_t>& px, int W, int H, const std::vector<uint32_t>& w) {
  int size = static_cast<int>(w.size()) - 1;
  if (size <= 0 || H <= 1) return;
  std::vector<uint16_t> src(px);
  std::vector<uint32_t> acc(4 * static_cast<size_t>(W));
  auto row = [&](int y) { return src.data() + 4 * static_cast<size_t>(std::clamp(y, 0, H - 1)) * W; };
  for (int y = 0; y < H; ++y) {
    const uint16_t* c = row(y);
    for (int i = 0; i < 4 * W; ++i) acc[i] = c[i] * w[0];
    for (int d = 1; d <= size; ++d) {
      const uint16_t* a = row(y - d);
      const uint16_t* b = row(y + d);
      uint32_t wd = w[d];
      for (int i = 0; i < 4 * W; ++i) acc[i] += (static_cast<uint32_t>(a[i]) + b[i]) * wd;
    }
    uint16_t* out = px.data() + 4 * static_cast<size_t>(y) * W;
    for (int i = 0; i < 4 * W; ++i) out[i] = static_cast<uint16_t>((acc[i] + kHalf) >> kShift);
  }
}

std::vector<uint32_t> fixedWeights(int size, double sigma) {
  auto wd = blurWeights(size, sigma);
  std::vector<uint32_t> w(wd.size());
  // Rounded so that the whole kernel sums to exactly 1 << kShift (no drift in brightness).
  long long total = 0;
  for (size_t i = 0; i < wd.size(); ++i) {
    w[i] = static_cast<uint32_t>(std::lround(wd[i] * (1 << kShift)));
    total += i == 0 ? w[i] : 2ll * w[i];
  }
  w[0] = static_cast<uint32_t>(static_cast<long long>(w[0]) + ((1ll << kShift) - total));
  return w;
}
}  // namespace

bool gaussianBlur(SDL_Surface* s, const BlurParams& p) {
  if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  int W = s->w, H = s->h;
  if (W <= 0 || H <= 0 || (p.hSize <= 0 && p.vSize <= 0)) return true;
  // Premultiplied, 8.8 fixed point per channel so two passes keep their fractions.
  std::vector<uint16_t> px(4 * static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    uint16_t* out = px.data() + 4 * static_cast<size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const uint8_t* q = row + 4 * x;
      uint32_t a = q[3];
      if (a == 255) {  // opaque, the common case: no rounding to do
        for (int k = 0; k < 3; ++k) out[4 * x + k] = static_cast<uint16_t>(q[k] << 8);
      } else {
        for (int k = 0; k < 3; ++k) out[4 * x + k] = static_cast<uint16_t>((q[k] * a * 256 + 127) / 255);
      }
      out[4 * x + 3] = static_cast<uint16_t>(a * 256);
    }
  }
  if (p.hSize > 0) horizontalPass(px, W, H, fixedWeights(std::min(p.hSize, W), p.hSigma));
  if (p.vSize > 0) verticalPass(px, W, H, fixedWeights(std::min(p.vSize, H), p.vSigma));
  for (int y = 0; y < H; ++y) {
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    const uint16_t* in = px.data() + 4 * static_cast<size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      uint32_t a = in[4 * x + 3];
      uint8_t* q = row + 4 * x;
      if (a == 0) {
        q[0] = q[1] = q[2] = q[3] = 0;
        continue;
      }
      if (a == 255u * 256) {
        for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>(std::min<uint32_t>(255, (in[4 * x + k] + 128u) >> 8));
      } else {
        for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>(std::min<uint32_t>(255, (in[4 * x + k] * 255u + a / 2) / a));
      }
      q[3] = static_cast<uint8_t>(std::min<uint32_t>(255, (a + 128) >> 8));
    }
  }
  return true;
}

}  // namespace engine
