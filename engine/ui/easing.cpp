// The built-in tween curves and the lookup by name.
#include "engine/ui/easing.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace engine {

namespace easing {

namespace {
constexpr double kBack = 1.70158;  // the customary overshoot: about 10% past the end
constexpr double kPi = std::numbers::pi;

double bounceUnit(double u) {  // 0..1 -> 0..1, four decaying hops ending at 1
  if (u < 1 / 2.75) return 7.5625 * u * u;
  if (u < 2 / 2.75) {
    u -= 1.5 / 2.75;
    return 7.5625 * u * u + 0.75;
  }
  if (u < 2.5 / 2.75) {
    u -= 2.25 / 2.75;
    return 7.5625 * u * u + 0.9375;
  }
  u -= 2.625 / 2.75;
  return 7.5625 * u * u + 0.984375;
}
}  // namespace

double linear(double t, double tMax, double start, double delta) { return start + delta * (t / tMax); }

double inQuad(double t, double tMax, double start, double delta) {
  double u = t / tMax;
  return start + delta * u * u;
}

double outQuad(double t, double tMax, double start, double delta) {
  double u = t / tMax;
  return start + delta * u * (2 - u);
}

double inOutQuad(double t, double tMax, double start, double delta) {
  double u = 2 * t / tMax;
  if (u < 1) return start + delta / 2 * u * u;
  u -= 1;
  return start + delta / 2 * (1 - u * (u - 2));
}

double inCubic(double t, double tMax, double start, double delta) {
  double u = t / tMax;
  return start + delta * u * u * u;
}

double outCubic(double t, double tMax, double start, double delta) {
  double u = t / tMax - 1;
  return start + delta * (u * u * u + 1);
}

double inOutCubic(double t, double tMax, double start, double delta) {
  double u = 2 * t / tMax;
  if (u < 1) return start + delta / 2 * u * u * u;
  u -= 2;
  return start + delta / 2 * (u * u * u + 2);
}

double inSine(double t, double tMax, double start, double delta) {
  return start + delta * (1 - std::cos(t / tMax * kPi / 2));
}

double outSine(double t, double tMax, double start, double delta) {
  return start + delta * std::sin(t / tMax * kPi / 2);
}

double inOutSine(double t, double tMax, double start, double delta) {
  return start + delta * (1 - std::cos(kPi * t / tMax)) / 2;
}

double inBack(double t, double tMax, double start, double delta) {
  double u = t / tMax;
  return start + delta * u * u * ((kBack + 1) * u - kBack);
}

double outBack(double t, double tMax, double start, double delta) {
  double u = t / tMax - 1;
  return start + delta * (u * u * ((kBack + 1) * u + kBack) + 1);
}

double inOutBack(double t, double tMax, double start, double delta) {
  constexpr double s = kBack * 1.525;
  double u = 2 * t / tMax;
  if (u < 1) return start + delta / 2 * (u * u * ((s + 1) * u - s));
  u -= 2;
  return start + delta / 2 * (u * u * ((s + 1) * u + s) + 2);
}

double outBounce(double t, double tMax, double start, double delta) { return start + delta * bounceUnit(t / tMax); }

double inBounce(double t, double tMax, double start, double delta) {
  return start + delta * (1 - bounceUnit(1 - t / tMax));
}

double inOutBounce(double t, double tMax, double start, double delta) {
  double u = t / tMax;
  if (u < 0.5) return start + delta * (1 - bounceUnit(1 - 2 * u)) / 2;
  return start + delta * (0.5 + bounceUnit(2 * u - 1) / 2);
}

double continuousLoop(double t, double tMax, double start, double delta) {
  double u = t / tMax;
  return start + delta * (u < 0.5 ? 2 * u : 2 - 2 * u);
}

}  // namespace easing

namespace {
const std::pair<const char*, EasingFn> kTable[] = {
    {"linear", easing::linear},         {"inQuad", easing::inQuad},
    {"outQuad", easing::outQuad},       {"inOutQuad", easing::inOutQuad},
    {"inCubic", easing::inCubic},       {"outCubic", easing::outCubic},
    {"inOutCubic", easing::inOutCubic}, {"inSine", easing::inSine},
    {"outSine", easing::outSine},       {"inOutSine", easing::inOutSine},
    {"inBack", easing::inBack},         {"outBack", easing::outBack},
    {"inOutBack", easing::inOutBack},   {"inBounce", easing::inBounce},
    {"outBounce", easing::outBounce},   {"inOutBounce", easing::inOutBounce},
    {"continuousLoop", easing::continuousLoop},
};
}  // namespace

EasingFn easing::find(std::string_view name) {
  for (auto& [n, f] : kTable)
    if (name == n) return f;
  return nullptr;
}

std::vector<std::string> easing::names() {
  std::vector<std::string> out;
  for (auto& e : kTable) out.emplace_back(e.first);
  return out;
}

double evalEasing(const Value& e, double t, double tMax, double start, double delta) {
  if (!(tMax > 0)) return start + delta;
  if (t < 0) t = 0;
  if (t > tMax) t = tMax;
  if (e.isFunction()) {
    Value r = e(t, tMax, start, delta);
    if (r.isNumber()) return r.asNumber();
    return easing::linear(t, tMax, start, delta);
  }
  EasingFn f = e.isString() ? easing::find(e.asString()) : nullptr;
  if (!f) f = easing::linear;
  return f(t, tMax, start, delta);
}

}  // namespace engine
