// Tween curves. Every easing has the classic signature (t elapsed, tMax duration, start, delta)
// -> value, so a caller's own curve plugs in where a built-in one does.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace engine {

using EasingFn = double (*)(double t, double tMax, double start, double delta);

namespace easing {
double linear(double t, double tMax, double start, double delta);
double inQuad(double t, double tMax, double start, double delta);
double outQuad(double t, double tMax, double start, double delta);
double inOutQuad(double t, double tMax, double start, double delta);
double inCubic(double t, double tMax, double start, double delta);
double outCubic(double t, double tMax, double start, double delta);
double inOutCubic(double t, double tMax, double start, double delta);
double inSine(double t, double tMax, double start, double delta);
double outSine(double t, double tMax, double start, double delta);
double inOutSine(double t, double tMax, double start, double delta);
double inBack(double t, double tMax, double start, double delta);
double outBack(double t, double tMax, double start, double delta);
double inOutBack(double t, double tMax, double start, double delta);
double inBounce(double t, double tMax, double start, double delta);
double outBounce(double t, double tMax, double start, double delta);
double inOutBounce(double t, double tMax, double start, double delta);
// Goes from start to start + delta in the first half and back in the second half.
double continuousLoop(double t, double tMax, double start, double delta);

// The built-in easing of that name ("linear", "outBack", ...), or nullptr for an unknown one.
EasingFn find(std::string_view name);
// The names find() knows, in a fixed order.
std::vector<std::string> names();
}  // namespace easing

// Evaluates an easing given as a value: a name (text), a caller's function called with
// (t, tMax, start, delta) whose number answer is used (anything else gives linear's value),
// or nil / unknown for linear. t is clamped to [0, tMax]; tMax <= 0 means "already at the end".
double evalEasing(const Value& easing, double t, double tMax, double start, double delta);

}  // namespace engine
