// Benchmark clock on the engine's milliseconds, and the memory counter.
#include "mirn2/extras/easyBench.h"

#include <cmath>
#include <optional>

#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "engine/core/value.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::easyBench {

using engine::Table;
using engine::Value;

namespace {
struct BenchState {
  double begin = 0, end = 0;
  std::optional<double> lastMem;
};
BenchState& S() {
  static BenchState s;
  return s;
}
}  // namespace

void start() { S().begin = engine::nowMs(); }
void stop() { S().end = engine::nowMs(); }
double getTime() { return S().end - S().begin; }

double round(double value, int n) {
  double m = n >= 0 ? std::pow(10.0, n) : 1;
  return std::floor(value * m + 0.5) / m;
}

Metrics getMetrics(double iterations, int decimalPlaces) {
  double m = getTime();
  // A run too short for the clock has no meaningful rate: 0, never an infinity.
  double perMs = m > 0 ? iterations / m : 0;
  return {m, round(m / 1000, decimalPlaces), round(perMs, decimalPlaces), round(perMs * 1000, decimalPlaces)};
}

double measureTime(const std::function<void()>& func, int iter) {
  if (!func) return 0;
  double t0 = engine::nowMs();
  int n = iter > 0 ? iter : 1;
  for (int i = 0; i < n; ++i) func();
  return engine::nowMs() - t0;
}

ABTimes measureABTime(const std::function<void()>& f1, const std::function<void()>& f2, int iter) {
  double t1 = measureTime(f1, iter), t2 = measureTime(f2, iter), delta = t1 - t2;
  if (std::fabs(delta) < 0.01) return {t1, t2, delta, 0};
  double speedup = delta > 0 ? 100 * round(t2 / delta, 4) : 100 * round(t1 / delta, 4);
  return {t1, t2, delta, speedup};
}

MemCount getMemCount(bool collect) {
  // Nothing to collect in C++: the count is the memory the process holds.
  (void)collect;
  double kb = engine::memoryKB();
  double change = S().lastMem ? kb - *S().lastMem : 0;
  S().lastMem = kb;
  return {kb, change};
}

namespace {
Value list(std::initializer_list<double> v) {
  auto t = Table::make();
  for (double x : v) t->push(Value(x));
  return Value(t);
}
const bool reg = engine::registerModule("mirn2/extras/easyBench", [] {
  auto t = Table::make();
  // Several results come back as a list.
  bind::add(t, {
      {"start", bind::fn(start)},
      {"stop", bind::fn(stop)},
      {"getTime", bind::fn(getTime)},
      {"getMetrics", bind::fn([](double iterations, int places) {
         auto m = getMetrics(iterations, places);
         return list({m.ms, m.seconds, m.perMs, m.perSecond});
       }, kIterations, kDecimalPlaces)},
      {"measureTime", bind::fn(measureTime)},
      {"measureABTime", bind::fn([](const std::function<void()>& f1, const std::function<void()>& f2, int iter) {
         auto r = measureABTime(f1, f2, iter);
         return list({r.time1, r.time2, r.delta, r.speedup});
       })},
      {"getMemCount", bind::fn([](bool collect) {
         auto m = getMemCount(collect);
         return list({m.kb, m.change});
       }, true)},
      // Places: nil is the whole-number form; another value is read as a number (0 when it is none).
      {"round", bind::fn([](double value, const Value& n) { return round(value, n.isNil() ? -1 : bind::Read<int>::get(n, 0)); })},
  });
  kit()->set("easyBench", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::easyBench
