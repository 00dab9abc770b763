// The Gaussian blur: a horizontal pass over each row as it is needed, kept in a ring of rows
// just tall enough for the vertical pass, which writes the finished rows back in place. A
// kernel too flat to tell from a box is run as a box: running sums, whatever its size.
#include "engine/display/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

bool flatKernel(int size, double sigma) {
  if (size <= 0) return true;
  // A box in place of the kernel moves a pixel by at most half the kernel's distance from the
  // box (summed absolute differences of the weights) times the range of the pixels, 255.
  auto w = blurWeights(size, sigma);
  double box = 1.0 / (2 * size + 1), dist = std::fabs(w[0] - box);
  for (int i = 1; i <= size; ++i) dist += 2 * std::fabs(w[i] - box);
  return 127.5 * dist <= 0.125;
}

namespace {

// Pixels in flight are premultiplied 8.8 fixed point, four channels a pixel, row after row.
// The inner loops run over a whole row's channels in order, so the compiler vectorises them;
// the one loop that must walk pixel by pixel, the running sum along a row, adds four channels
// at once as a vector.
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U16x4 = uint16_t __attribute__((vector_size(8)));

// One source row, straight 8-bit RGBA, into premultiplied 8.8: c * a * 256 / 255, rounded.
void premultiplyRow(const uint8_t* src, int W, uint16_t* out) {
  const size_t n = 4 * static_cast<size_t>(W);
  for (size_t i = 0; i < n; i += 4)
    for (size_t c = 0; c < 4; ++c) {
      // 256 t / 255 = t + t / 255 with t = c a, and the quotient (t + 127) / 255 in shifts,
      // exact for every t up to 255 * 255; all of it fits 16 bits.
      uint16_t a = src[i + 3], t = static_cast<uint16_t>(src[i + c] * a), y = static_cast<uint16_t>(t + 127);
      out[i + c] = static_cast<uint16_t>(t + ((y + 1 + (y >> 8)) >> 8));
    }
  for (size_t i = 3; i < n; i += 4) out[i] = static_cast<uint16_t>(src[i] << 8);
}

// One finished row, premultiplied 8.8 values times `scale`, back to straight 8-bit RGBA.
// Nothing showing gives a clear black pixel. `k` is room for a row of factors.
template <class T>
void storeRow(const T* v, float scale, int W, float* k, uint8_t* dst) {
  const size_t n = 4 * static_cast<size_t>(W);
  for (size_t i = 0; i < n; i += 4) {
    // Colour is c * 255 / a (premultiplied colour never exceeds alpha, so none shows no colour).
    float a = static_cast<float>(v[i + 3]) * scale;
    float f = a > 0 ? 255.0f * scale / a : 0.0f;
    k[i] = k[i + 1] = k[i + 2] = f;
    k[i + 3] = scale * (1.0f / 256);
  }
  for (size_t i = 0; i < n; ++i)
    dst[i] = static_cast<uint8_t>(static_cast<int>(std::min(255.0f, static_cast<float>(v[i]) * k[i] + 0.5f)));
}

// The horizontal passes: one premultiplied row in, one blurred row out (float, or 8.8 values
// rounded to integers). Edge pixels extend `r` beyond each border.
class RowBlur {
 public:
  RowBlur(int W, int r, double sigma) : W_(W), r_(r), flat_(flatKernel(r, sigma)) {
    const size_t n = 4 * static_cast<size_t>(W);
    if (r_ <= 0) return;
    if (flat_) {
      sums_.resize(n);
      inv_ = 1.0f / static_cast<float>(2 * r + 1);
      signedSums_ = (2.0 * r + 1) * 65280 < 2147483648.0;
    } else {
      line_.resize(4 * static_cast<size_t>(W + 2 * r));
      auto w = blurWeights(r, sigma);
      w_.assign(w.begin(), w.end());
    }
  }

  void run(const uint16_t* in, float* out) { run<float>(in, out, 0.0f); }
  void run(const uint16_t* in, int32_t* out) { run<int32_t>(in, out, 0.5f); }

 private:
  // `half` rounds to the nearest when the output is whole numbers.
  template <class Out>
  void run(const uint16_t* in, Out* out, float half) {
    const size_t n = 4 * static_cast<size_t>(W_);
    if (r_ <= 0) {
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<Out>(in[i]);
    } else if (flat_) {
      box(in);
      // From signed integers where the sums fit them: the processor converts those directly.
      if (signedSums_) {
        for (size_t i = 0; i < n; ++i)
          out[i] = static_cast<Out>(static_cast<float>(static_cast<int32_t>(sums_[i])) * inv_ + half);
      } else {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<Out>(static_cast<float>(sums_[i]) * inv_ + half);
      }
    } else {
      kernel(in, out, n, half);
    }
  }

  // The sum of each pixel's window, sliding along the row: in exact integers, the four
  // channels of a pixel as one vector. The sums wrap at 2^32, which the differences survive.
  void box(const uint16_t* in) {
    const int W = W_, r = r_;
    auto px = [&](int x) {
      U16x4 p;
      std::memcpy(&p, in + 4 * static_cast<size_t>(std::clamp(x, 0, W - 1)), sizeof p);
      return __builtin_convertvector(p, U32x4);
    };
    U32x4 s = px(0) * static_cast<uint32_t>(r + 1);
    for (int x = 1; x <= r; ++x) s += px(x);
    uint32_t* out = sums_.data();
    auto step = [&](int x) {
      std::memcpy(out + 4 * static_cast<size_t>(x), &s, sizeof s);
      s += px(x + r + 1) - px(x - r);
    };
    // The edges clamp; the middle, nearly all of the row, reads without.
    int lo = std::min(W, r), hi = std::max(lo, W - r - 1);
    for (int x = 0; x < lo; ++x) step(x);
    for (int x = lo; x < hi; ++x) {
      std::memcpy(out + 4 * static_cast<size_t>(x), &s, sizeof s);
      U16x4 a, b;
      std::memcpy(&a, in + 4 * static_cast<size_t>(x + r + 1), sizeof a);
      std::memcpy(&b, in + 4 * static_cast<size_t>(x - r), sizeof b);
      s += __builtin_convertvector(a, U32x4) - __builtin_convertvector(b, U32x4);
    }
    for (int x = hi; x < W; ++x) step(x);
  }

  // The kernel tap by tap, over blocks of the row short enough to stay in the first level
  // of cache.
  template <class Out>
  void kernel(const uint16_t* in, Out* out, size_t n, float half) {
    const int r = r_;
    float* mid = line_.data() + 4 * static_cast<size_t>(r);
    for (size_t i = 0; i < n; ++i) mid[i] = in[i];
    for (int e = 1; e <= r; ++e)
      for (int c = 0; c < 4; ++c) {
        mid[-4 * e + c] = in[c];
        mid[n - 4 + 4 * e + c] = in[n - 4 + c];
      }
    constexpr size_t kBlock = 256;
    float acc[kBlock];
    for (size_t b = 0; b < n; b += kBlock) {
      const size_t m = std::min(kBlock, n - b);
      const float* c0 = mid + b;
      for (size_t i = 0; i < m; ++i) acc[i] = w_[0] * c0[i];
      for (int d = 1; d <= r; ++d) {
        const float* lft = c0 - 4 * d;
        const float* rgt = c0 + 4 * d;
        const float wd = w_[d];
        for (size_t i = 0; i < m; ++i) acc[i] += wd * (lft[i] + rgt[i]);
      }
      for (size_t i = 0; i < m; ++i) out[b + i] = static_cast<Out>(acc[i] + half);
    }
  }

  int W_, r_;
  bool flat_, signedSums_ = false;
  float inv_ = 1;
  std::vector<uint32_t> sums_;
  std::vector<float> line_, w_;
};

// The rows of the horizontal pass as the vertical one asks for them, each made once. A ring
// of `slots` rows holds the window; rows beyond the image are its first or last row.
template <class T>
class RowRing {
 public:
  RowRing(SDL_Surface* s, RowBlur& h, int slots)
      : s_(s), h_(h), W_(s->w), H_(s->h), slots_(std::min(slots, s->h)),
        rows_(4 * static_cast<size_t>(W_) * slots_), src_(4 * static_cast<size_t>(W_)) {}

  // Row y (any y; clamped into the image). Rows are made in order, so each source row is
  // read before the vertical pass, a few rows behind, writes over it.
  const T* row(int y) {
    y = std::clamp(y, 0, H_ - 1);
    while (made_ <= y) {
      const uint8_t* px = static_cast<const uint8_t*>(s_->pixels) + static_cast<size_t>(made_) * s_->pitch;
      premultiplyRow(px, W_, src_.data());
      h_.run(src_.data(), slot(made_));
      ++made_;
    }
    return slot(y);
  }

 private:
  T* slot(int y) { return rows_.data() + 4 * static_cast<size_t>(W_) * (y % slots_); }
  SDL_Surface* s_;
  RowBlur& h_;
  int W_, H_, slots_;
  std::vector<T> rows_;
  std::vector<uint16_t> src_;
  int made_ = 0;
};

uint8_t* rowOf(SDL_Surface* s, int y) { return static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch; }

// Only a horizontal blur: each row in place.
void horizontalOnly(SDL_Surface* s, RowBlur& h) {
  const size_t n = 4 * static_cast<size_t>(s->w);
  std::vector<uint16_t> src(n);
  std::vector<float> out(n), k(n);
  for (int y = 0; y < s->h; ++y) {
    premultiplyRow(rowOf(s, y), s->w, src.data());
    h.run(src.data(), out.data());
    storeRow(out.data(), 1.0f, s->w, k.data(), rowOf(s, y));
  }
}

// A flat vertical kernel: a running sum down each column, exact in integers (so what leaves
// the window leaves nothing behind: clear stays clear). Row y needs the rows y - r .. y + r and
// drops y - r - 1, so the ring holds 2 r + 2. The rows across are 8.8 values rounded, as 32-bit
// integers, which the processor converts to and from floats directly.
void verticalBox(SDL_Surface* s, RowBlur& h, int r) {
  const int W = s->w, H = s->h;
  const size_t n = 4 * static_cast<size_t>(W);
  RowRing<int32_t> ring(s, h, 2 * r + 2);
  std::vector<int32_t> acc(n, 0);
  std::vector<float> k(n);
  for (int d = -r; d <= r; ++d) {
    const int32_t* a = ring.row(d);
    for (size_t i = 0; i < n; ++i) acc[i] += a[i];
  }
  const float inv = 1.0f / static_cast<float>(2 * r + 1);
  for (int y = 0; y < H; ++y) {
    if (y > 0) {
      const int32_t* add = ring.row(y + r);
      const int32_t* sub = ring.row(y - r - 1);
      for (size_t i = 0; i < n; ++i) acc[i] += add[i] - sub[i];
    }
    storeRow(acc.data(), inv, W, k.data(), rowOf(s, y));
  }
}

// Any other vertical kernel, tap by tap over the ring's 2 r + 1 rows.
void verticalKernel(SDL_Surface* s, RowBlur& h, int r, double sigma) {
  const int W = s->w, H = s->h;
  const size_t n = 4 * static_cast<size_t>(W);
  auto wd = blurWeights(r, sigma);
  std::vector<float> w(wd.begin(), wd.end());
  RowRing<float> ring(s, h, 2 * r + 1);
  std::vector<const float*> rows(2 * static_cast<size_t>(r) + 1);
  std::vector<float> out(n), k(n);
  for (int y = 0; y < H; ++y) {
    for (int d = -r; d <= r; ++d) rows[d + r] = ring.row(y + d);
    const float* c0 = rows[r];
    for (size_t i = 0; i < n; ++i) out[i] = w[0] * c0[i];
    for (int d = 1; d <= r; ++d) {
      const float* a = rows[r - d];
      const float* b = rows[r + d];
      const float wt = w[d];
      for (size_t i = 0; i < n; ++i) out[i] += wt * (a[i] + b[i]);
    }
    storeRow(out.data(), 1.0f, W, k.data(), rowOf(s, y));
  }
}

}  // namespace

bool gaussianBlur(SDL_Surface* s, const BlurParams& p) {
  if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  int W = s->w, H = s->h;
  if (W <= 0 || H <= 0 || (p.hSize <= 0 && p.vSize <= 0)) return true;
  const int hr = std::clamp(p.hSize, 0, W), vr = std::clamp(p.vSize, 0, H);
  RowBlur h(W, W > 1 ? hr : 0, p.hSigma);
  // A box's column sums fit 32 bits for sizes below some 16,000 rows; larger run tap by tap.
  if (vr <= 0 || H <= 1) horizontalOnly(s, h);
  else if (flatKernel(vr, p.vSigma) && (2.0 * vr + 1) * 65280 < 2147483648.0) verticalBox(s, h, vr);
  else verticalKernel(s, h, vr, p.vSigma);
  return true;
}

}  // namespace engine
