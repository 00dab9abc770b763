// The kit's timer library over the engine's timers.
#include "mirn2/core/extensions/timer.h"

namespace mirn::timer {

using engine::TimerRef;
using engine::Value;

namespace {
Ops& current() {
  static Ops ops = platformOps();
  return ops;
}
}  // namespace

const Ops& platformOps() {
  static const Ops ops{
      [](double d, const Value& l, int n) { return engine::performWithDelay(d, l, n); },
      [](const TimerRef& t) { return engine::pauseTimer(t); },
      [](const TimerRef& t) { return engine::resumeTimer(t); },
      [](const TimerRef& t) { return engine::cancelTimer(t); },
  };
  return ops;
}

void replaceOps(const Ops& ops) {
  auto& c = current();
  if (ops.start) c.start = ops.start;
  if (ops.pause) c.pause = ops.pause;
  if (ops.resume) c.resume = ops.resume;
  if (ops.cancel) c.cancel = ops.cancel;
}

TimerRef performWithDelay(double delayMs, const Value& listener, int iterations) {
  return current().start(delayMs, listener, iterations);
}

TimerRef performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
  if (!fn) return nullptr;
  return current().start(delayMs, Value(engine::fn(std::move(fn))), iterations);
}

double pause(const TimerRef& t) { return current().pause(t); }
double resume(const TimerRef& t) { return current().resume(t); }
double cancel(const TimerRef& t) { return current().cancel(t); }

}  // namespace mirn::timer
