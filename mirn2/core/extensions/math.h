// Math-library additions (module mirn2/core/extensions/math), and the kit's one random
// generator (the platform's math.random) that the other modules draw from.
// math.f of the script library is mirn::math::f here.
#pragma once
#include <optional>
#include <string>

#include "engine/core/value.h"

namespace mirn::math {

// Uniform in [0, 1).
double random01();
// Uniform whole number in [lo, hi].
long long randomInt(long long lo, long long hi);
void randomSeed(unsigned long long seed);

bool isOdd(double n);
bool isEven(double n);
double normRot(double v);
// Wraps the table's rotation field in place.
void normRot(const engine::TableRef& t);
inline constexpr double kEarthRadiusKm = 6373;
double haversine_dist(double lat1, double lng1, double lat2, double lng2, double R = kEarthRadiusKm);
std::string getUID(int len);
std::string getUID2();
// An absent bound does not limit.
double clamp(double x, std::optional<double> min, std::optional<double> max);
double sign(double x);
double lerp(double a, double b, double t);
double smooth(double a, double b, double t);

}  // namespace mirn::math
