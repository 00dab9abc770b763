// The Gaussian blur: two passes of a 1-D kernel over alpha-weighted colour, in fixed point.
#include "engine/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

// Blurs an RGBA surface in place by running the same 1-D pass along rows and then along columns.
// blurWeights() gives half of a symmetric kernel, centre first, normalised so that the centre plus
// twice the rest is 1; a sigma of zero or less leaves practically all weight on the centre.
// fixedWeights() turns that into integers, and pass() applies them to premultiplied pixels that
// gaussianBlur() packs before and unpacks after.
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

// One pass over `count` lines of `len` pixels; pixel k of line j is at base + j*lineStep +
// k*pixStep (in uint32 elements of premultiplied RGBA kept as 4 x uint16 in a uint64).
void pass(std::vector<uint64_t>& px, int len, int count, int pixStep, int lineStep, const std::vector<uint32_t>& w) {
  int size = static_cast<int>(w.size()) - 1;
  if (size <= 0 || len <= 1) return;
  // Results are written back over the source line, so the sums read from this copy; otherwise
  // later pixels would blur already blurred neighbours.
  std::vector<uint64_t> line(len + 2 * size);
  for (int j = 0; j < count; ++j) {
    uint64_t* base = px.data() + static_cast<size_t>(j) * lineStep;
    for (int k = 0; k < len; ++k) line[size + k] = base[static_cast<size_t>(k) * pixStep];
    // Repeats the end pixels outwards by the kernel's reach, so the sums need no bounds checks and
    // the borders do not fade towards transparent.
    for (int k = 0; k < size; ++k) {
      line[k] = line[size];
      line[size + len + k] = line[size + len - 1];
    }
    for (int k = 0; k < len; ++k) {
      const uint64_t* c = line.data() + size + k;
      // Each 16-bit channel is pulled out and summed in its own 64-bit total, so no carry can
      // spill into the neighbouring channel.
      uint64_t a0 = (c[0] & 0xFFFF) * w[0], a1 = ((c[0] >> 16) & 0xFFFF) * w[0];
      uint64_t a2 = ((c[0] >> 32) & 0xFFFF) * w[0], a3 = (c[0] >> 48) * w[0];
      for (int d = 1; d <= size; ++d) {
        uint64_t l = c[-d], r = c[d];
        uint64_t wd = w[d];
        a0 += ((l & 0xFFFF) + (r & 0xFFFF)) * wd;
        a1 += (((l >> 16) & 0xFFFF) + ((r >> 16) & 0xFFFF)) * wd;
        a2 += (((l >> 32) & 0xFFFF) + ((r >> 32) & 0xFFFF)) * wd;
        a3 += ((l >> 48) + (r >> 48)) * wd;
      }
      constexpr uint64_t half = 1ull << (kShift - 1);
      // Packing without a mask is sound only because the weights sum to 1 << kShift: a weighted
      // average cannot exceed the largest input, 255 * 256 = 65280, which fits 16 bits.
      base[static_cast<size_t>(k) * pixStep] = ((a0 + half) >> kShift) | (((a1 + half) >> kShift) << 16) |
                                               (((a2 + half) >> kShift) << 32) | (((a3 + half) >> kShift) << 48);
    }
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
  // The centre absorbs the rounding error because it is counted once, so it can correct an odd
  // difference. With size 1 and sigma 1 the weights round to 29613 and 17961, total 65535, and the
  // centre becomes 29614.
  w[0] = static_cast<uint32_t>(static_cast<long long>(w[0]) + ((1ll << kShift) - total));
  return w;
}
}  // namespace

bool gaussianBlur(SDL_Surface* s, const BlurParams& p) {
  // False means a null surface or another pixel format; an empty surface or no blur size in either
  // direction counts as success and leaves the pixels alone.
  if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  int W = s->w, H = s->h;
  if (W <= 0 || H <= 0 || (p.hSize <= 0 && p.vSize <= 0)) return true;
  // Premultiplied, 8.8 fixed point per channel so two passes keep their fractions.
  std::vector<uint64_t> px(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < W; ++x) {
      const uint8_t* q = row + 4 * x;
      uint64_t a = q[3];
      // Weighting by alpha keeps the hidden colour of transparent pixels from bleeding into
      // visible ones. Red 200 at alpha 128 is stored as 25700, with alpha as 32768; unpacking
      // gives 200 and 128 again.
      uint64_t r = (q[0] * a * 256 + 127) / 255, g = (q[1] * a * 256 + 127) / 255, b = (q[2] * a * 256 + 127) / 255;
      px[static_cast<size_t>(y) * W + x] = r | (g << 16) | (b << 32) | ((a * 256) << 48);
    }
  }
  if (p.hSize > 0) pass(px, W, H, 1, W, fixedWeights(std::min(p.hSize, W), p.hSigma));
  // The steps swap roles for columns: neighbours along a line are W elements apart and the lines
  // themselves 1 apart.
  if (p.vSize > 0) pass(px, H, W, W, 1, fixedWeights(std::min(p.vSize, H), p.vSigma));
  for (int y = 0; y < H; ++y) {
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < W; ++x) {
      uint64_t v = px[static_cast<size_t>(y) * W + x];
      uint64_t a = v >> 48;
      uint8_t* q = row + 4 * x;
      // Also avoids dividing by zero when the colour is unweighted below.
      if (a == 0) {
        q[0] = q[1] = q[2] = q[3] = 0;
        continue;
      }
      auto un = [a](uint64_t c) { return static_cast<uint8_t>(std::min<uint64_t>(255, (c * 255 + a / 2) / a)); };
      q[0] = un(v & 0xFFFF), q[1] = un((v >> 16) & 0xFFFF), q[2] = un((v >> 32) & 0xFFFF);
      q[3] = static_cast<uint8_t>(std::min<uint64_t>(255, (a + 128) >> 8));
    }
  }
  return true;
}

}  // namespace engine
