// A separable Gaussian blur over RGBA pixels, for soft shadows and blurred screens.
#pragma once
#include <SDL2/SDL.h>

#include <vector>

namespace engine {

// Blur in each direction: `size` taps on either side of a pixel (0: none in that direction),
// weighted by exp(-d^2 / (2 sigma^2)). Sizes are in pixels of the image blurred.
struct BlurParams {
  int hSize = 8, vSize = 8;
  double hSigma = 128, vSigma = 128;
  bool operator==(const BlurParams&) const = default;
};

// The normalised weights of one direction, from the centre outwards (size + 1 of them).
std::vector<double> blurWeights(int size, double sigma);

// Whether a box of the same size stands in for the kernel: it moves no pixel by more than an
// eighth of a level in that direction. Such kernels (the wide sigmas of soft screens and
// shadows) are blurred with running sums, at a cost that does not grow with the size.
bool flatKernel(int size, double sigma);

// Blurs an RGBA32 surface in place. Colour is weighted by alpha (a transparent neighbour adds
// no colour, only transparency); edge pixels extend beyond the border. False for a surface
// that is not RGBA32.
bool gaussianBlur(SDL_Surface* rgba, const BlurParams& p);

}  // namespace engine
