// Math-library additions and the kit's random generator.
#include "mirn2/core/extensions/math.h"

#include <cmath>
#include <random>

#include "engine/display/display.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"

namespace mirn::math {

using engine::Args;
using engine::Value;

namespace {
std::mt19937_64& rng() {
  static std::mt19937_64 g{std::random_device{}()};
  return g;
}
}  // namespace

double random01() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng()); }
long long randomInt(long long lo, long long hi) {
  if (hi < lo) std::swap(lo, hi);
  return std::uniform_int_distribution<long long>(lo, hi)(rng());
}
void randomSeed(unsigned long long seed) { rng().seed(seed); }

namespace {
double floorMod(double a, double b) { return a - std::floor(a / b) * b; }
}  // namespace

bool isOdd(double n) { return floorMod(n, 2) != 0; }
bool isEven(double n) { return floorMod(n, 2) == 0; }

double normRot(double v) {
  // One step instead of a loop, so a huge or NaN angle cannot stall.
  double r = floorMod(v, 360);
  return r >= 360 ? 0 : r;
}

void normRot(const engine::TableRef& t) {
  if (t) t->set("rotation", normRot(t->num("rotation")));
}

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
  for (int i = 0; i < len; ++i) out += chars[randomInt(0, 61)];
  return out;
}

std::string getUID2() {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int g : {8, 4, 4, 4, 12}) {
    if (!out.empty()) out += '-';
    for (int i = 0; i < g; ++i) out += (out.size() == 19) ? "89ab"[randomInt(0, 3)] : hex[randomInt(0, 15)];
  }
  return out;
}

double clamp(double x, std::optional<double> min, std::optional<double> max) {
  if (min && x < *min) return *min;
  if (max && x > *max) return *max;
  return x;
}

double sign(double x) { return x < 0 ? -1 : 1; }
double lerp(double a, double b, double t) { return a + (b - a) * clamp(t, 0.0, 1.0); }
double smooth(double a, double b, double t) {
  double u = clamp(t, 0.0, 1.0);
  return a + (b - a) * u * u * (3 - 2 * u);
}

namespace {
double num(const Args& a, size_t i, double def = 0) { return i < a.size() && !a[i].isNil() ? a[i].asNumber(def) : def; }
std::optional<double> bound(const Args& a, size_t i) {
  return i < a.size() && !a[i].isNil() ? std::optional<double>(a[i].asNumber()) : std::nullopt;
}

const bool reg = engine::registerModule("mirn2/core/extensions/math", [] {
  auto lib = library("math");
  lib->set("isOdd", engine::fn([](const Args& a) { return isOdd(num(a, 0)); }));
  lib->set("isEven", engine::fn([](const Args& a) { return isEven(num(a, 0)); }));
  lib->set("normRot", engine::fn([](const Args& a) {
    if (!a.empty() && a[0].isTable()) {
      normRot(a[0].table());
      return Value();
    }
    if (!a.empty() && a[0].isObject()) {
      if (const auto& o = a[0].obj(); o && o->isValid()) o->setRotation(normRot(o->rotation()));
      return Value();
    }
    return Value(normRot(num(a, 0)));
  }));
  lib->set("haversine_dist", engine::fn([](const Args& a) {
    return haversine_dist(num(a, 0), num(a, 1), num(a, 2), num(a, 3), num(a, 4, 6373));
  }));
  lib->set("getUID", engine::fn([](const Args& a) { return getUID(static_cast<int>(num(a, 0))); }));
  lib->set("getUID2", engine::fn([](const Args&) { return getUID2(); }));
  lib->set("clamp", engine::fn([](const Args& a) { return clamp(num(a, 0), bound(a, 1), bound(a, 2)); }));
  lib->set("sign", engine::fn([](const Args& a) { return sign(num(a, 0)); }));
  lib->set("lerp", engine::fn([](const Args& a) { return lerp(num(a, 0), num(a, 1), num(a, 2)); }));
  lib->set("smooth", engine::fn([](const Args& a) { return smooth(num(a, 0), num(a, 1), num(a, 2)); }));
  return Value(lib);
});
}  // namespace

}  // namespace mirn::math
