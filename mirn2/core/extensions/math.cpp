// Math-library additions and the kit's random generator.
#include "mirn2/core/extensions/math.h"

#include <cmath>
#include <random>

#include "engine/display/display.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::math {

using engine::Args;
using engine::Value;

namespace {
// Created and seeded from the system's random device on first use. All draws in this file come
// from this one generator, which is why randomSeed affects every one of them, the ids included.
std::mt19937_64& rng() {
  static std::mt19937_64 g{std::random_device{}()};
  return g;
}
}  // namespace

double random01() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng()); }
long long randomInt(long long lo, long long hi) {
  // The standard distribution requires lo <= hi, so reversed bounds are swapped rather than passed
  // on.
  if (hi < lo) std::swap(lo, hi);
  return std::uniform_int_distribution<long long>(lo, hi)(rng());
}
// The same seed replays the same draws, as each call builds a new distribution and nothing is
// carried over.
void randomSeed(unsigned long long seed) { rng().seed(seed); }

namespace {
// The result takes the sign of b, unlike std::fmod: floorMod(-90, 360) is -90 + 360 = 270. The
// parity tests rely on this for negative numbers: -3 gives 1, not -1.
double floorMod(double a, double b) { return a - std::floor(a / b) * b; }
}  // namespace

bool isOdd(double n) { return floorMod(n, 2) != 0; }
bool isEven(double n) { return floorMod(n, 2) == 0; }

double normRot(double v) {
  // One step instead of a loop, so a huge or NaN angle cannot stall.
  double r = floorMod(v, 360);
  // A tiny negative angle such as -1e-20 becomes 360 when the sum is rounded, so it is folded to 0
  // to keep the result below 360.
  return r >= 360 ? 0 : r;
}

void normRot(const engine::TableRef& t) {
  if (t) t->set("rotation", normRot(t->num("rotation")));
}

// Takes degrees and answers in the unit of R. From (0, 0) to (0, 90), a is 0.5, the angle is 2 *
// atan2(√0.5, √0.5) = π/2, and the distance is about 10011 for the default radius.
double haversine_dist(double lat1, double lng1, double lat2, double lng2, double R) {
  const double rad = M_PI / 180;
  double dLat = (lat2 - lat1) * rad, dLng = (lng2 - lng1) * rad;
  double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
             std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return R * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::string getUID(int len) {
  static const char* chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  // The range 0 to 61 is tied to the 62 characters above; change both together. A len of zero or
  // less gives an empty id.
  for (int i = 0; i < len; ++i) out += chars[randomInt(0, 61)];
  return out;
}

std::string getUID2() {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int g : {8, 4, 4, 4, 12}) {
    if (!out.empty()) out += '-';
    // Length 19 is reached after 8, 4 and 4 digits with three dashes, so this is the first digit
    // of the fourth group, where a UUID keeps its variant: 8, 9, a or b.
    for (int i = 0; i < g; ++i) out += (out.size() == 19) ? "89ab"[randomInt(0, 3)] : hex[randomInt(0, 15)];
  }
  return out;
}

// The lower bound is tested first, so if min is above max an x below min gives min: clamp(5, 10,
// 3) is 10.
double clamp(double x, std::optional<double> min, std::optional<double> max) {
  if (min && x < *min) return *min;
  if (max && x > *max) return *max;
  return x;
}

// Zero counts as positive, so the result is never 0.
double sign(double x) { return x < 0 ? -1 : 1; }
double lerp(double a, double b, double t) { return a + (b - a) * clamp(t, 0.0, 1.0); }
double smooth(double a, double b, double t) {
  double u = clamp(t, 0.0, 1.0);
  return a + (b - a) * u * u * (3 - 2 * u);
}

namespace {
const bool reg = engine::registerModule("mirn2/core/extensions/math", [] {
  auto lib = library("math");
  bind::add(lib, {
      {"isOdd", bind::fn(isOdd)},
      {"isEven", bind::fn(isEven)},
      // normRot by name takes a table (normalised in place), a display object (its rotation) or
      // a number (returned normalised).
      {"normRot", bind::fn([](const Value& v) -> Value {
         if (v.isTable()) {
           normRot(v.table());
           return Value();
         }
         if (v.isObject()) {
           // An object already removed is left untouched.
           if (const auto& o = v.obj(); o && o->isValid()) o->setRotation(normRot(o->rotation()));
           return Value();
         }
         return Value(normRot(v.isNil() ? 0.0 : v.asNumber(0)));
       })},
      {"haversine_dist", bind::fn(haversine_dist, kEarthRadiusKm)},
      {"getUID", bind::fn(getUID)},
      {"getUID2", bind::fn(getUID2)},
      {"clamp", bind::fn(clamp)},
      {"sign", bind::fn(sign)},
      {"lerp", bind::fn(lerp)},
      {"smooth", bind::fn(smooth)},
  });
  return Value(lib);
});
}  // namespace

}  // namespace mirn::math
