// Benchmark clock on the engine's milliseconds, and the memory counter.
#include "mirn2/extras/easyBench.h"

#include <cmath>
#include <optional>

#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "engine/core/value.h"
#include "mirn2/loadMIRN.h"

namespace mirn::easyBench {

using engine::Args;
using engine::arg;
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
std::function<void()> callable(const Value& f) {
  return [f] { f.call(); };
}
const bool reg = engine::registerModule("mirn2/extras/easyBench", [] {
  auto t = Table::make();
  t->set("start", engine::fn([] { start(); }));
  t->set("stop", engine::fn([] { stop(); }));
  t->set("getTime", engine::fn([] { return getTime(); }));
  // Several results come back as a list.
  t->set("getMetrics", engine::fn([](const Args& a) {
           auto m = getMetrics(arg(a, 0).asNumber(1), static_cast<int>(arg(a, 1).asNumber(2)));
           return list({m.ms, m.seconds, m.perMs, m.perSecond});
         }));
  t->set("measureTime", engine::fn([](const Args& a) {
           return measureTime(callable(arg(a, 0)), static_cast<int>(arg(a, 1).asNumber(0)));
         }));
  t->set("measureABTime", engine::fn([](const Args& a) {
           auto r = measureABTime(callable(arg(a, 0)), callable(arg(a, 1)), static_cast<int>(arg(a, 2).asNumber(0)));
           return list({r.time1, r.time2, r.delta, r.speedup});
         }));
  t->set("getMemCount", engine::fn([](const Args& a) {
           auto m = getMemCount(arg(a, 0).isNil() || arg(a, 0).truthy());
           return list({m.kb, m.change});
         }));
  t->set("round", engine::fn([](const Args& a) {
           return round(arg(a, 0).asNumber(0), arg(a, 1).isNil() ? -1 : static_cast<int>(arg(a, 1).asNumber()));
         }));
  kit()->set("easyBench", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::easyBench
