// Timing and memory measurements for developers (module "mirn2/extras/easyBench").
//
//   mirn::easyBench::start(); work(); mirn::easyBench::stop();
//   auto m = mirn::easyBench::getMetrics(1000);   // ms, s, per ms, per s
//   auto ab = mirn::easyBench::measureABTime(oldWay, newWay, 100);
#pragma once
#include <functional>

namespace mirn::easyBench {

void start();
void stop();
double getTime();  // end - begin, ms

// getMetrics' defaults, in both faces.
inline constexpr double kIterations = 1;
inline constexpr int kDecimalPlaces = 2;
struct Metrics {
  double ms, seconds, perMs, perSecond;
};
// With no time elapsed the rates are 0.
Metrics getMetrics(double iterations = kIterations, int decimalPlaces = kDecimalPlaces);

// Milliseconds taken by iter calls of func in a row (one call when iter is 0 or less).
double measureTime(const std::function<void()>& func, int iter = 0);
struct ABTimes {
  double time1, time2, delta, speedup;
};
ABTimes measureABTime(const std::function<void()>& func1, const std::function<void()>& func2, int iter = 0);

struct MemCount {
  double kb, change;
};
// Memory in use in kilobytes and its change since the previous call (0 at the first).
MemCount getMemCount(bool collect = true);

// value rounded to n decimals (a whole number when n < 0): floor(value * 10^n + 0.5) / 10^n.
double round(double value, int n = -1);

}  // namespace mirn::easyBench
