// The kit's timer library over the engine's timers.
#include "mirn2/core/extensions/timer.h"

#include <algorithm>
#include <unordered_map>

#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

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

// ---- handles by name ----------------------------------------------------------------------

namespace {
// Both ways between timers and their handle tables, held weakly. Each entry keeps both weak
// references, so an address reused by a new timer or table is never taken for the old one.
struct Link {
  std::weak_ptr<engine::Timer> timer;
  std::weak_ptr<engine::Table> handle;
  TimerRef held;  // while paused through its handle
};
struct Handles {
  std::unordered_map<const engine::Timer*, Link> byTimer;
  std::unordered_map<const engine::Table*, Link> byHandle;
  size_t sweepAt = 64;
  void sweep() {
    std::erase_if(byTimer, [](const auto& e) { return e.second.timer.expired() || e.second.handle.expired(); });
    std::erase_if(byHandle, [](const auto& e) { return e.second.timer.expired() || e.second.handle.expired(); });
    sweepAt = std::max<size_t>(64, 2 * byHandle.size());
  }
};
Handles& H() {
  static Handles h;
  return h;
}
}  // namespace

engine::TableRef handleOf(const TimerRef& t) {
  if (!t) return nullptr;
  auto& h = H();
  if (auto it = h.byTimer.find(t.get()); it != h.byTimer.end() && it->second.timer.lock() == t)
    if (auto handle = it->second.handle.lock()) return handle;
  if (h.byHandle.size() >= h.sweepAt) h.sweep();
  auto handle = engine::Table::make();
  Link link{t, handle};
  h.byTimer[t.get()] = link;
  h.byHandle[handle.get()] = link;
  return handle;
}

TimerRef timerOf(const Value& v) {
  auto handle = v.table();
  if (!handle) return nullptr;
  auto& h = H();
  auto it = h.byHandle.find(handle.get());
  if (it == h.byHandle.end() || it->second.handle.lock() != handle) return nullptr;
  return it->second.timer.lock();
}

double onHandle(const Value& v, const std::function<double(const TimerRef&)>& op, bool pausing) {
  TimerRef t = timerOf(v);
  double r = op(t);
  if (t) H().byHandle[v.table().get()].held = pausing && r >= 0 ? t : nullptr;
  return r;
}

namespace {
Value handleValue(const TimerRef& t) { return t ? Value(handleOf(t)) : Value(); }

const bool byName = [] {
  bind::add(library("timer"), {
      {"performWithDelay", bind::fn([](double delayMs, const Value& listener, int iterations) {
         return handleValue(current().start(delayMs, listener, iterations));
       }, kOnce)},
      {"pause", bind::fn([](const Value& h) { return onHandle(h, [](const TimerRef& t) { return pause(t); }, true); })},
      {"resume", bind::fn([](const Value& h) { return onHandle(h, [](const TimerRef& t) { return resume(t); }, false); })},
      {"cancel", bind::fn([](const Value& h) { return onHandle(h, [](const TimerRef& t) { return cancel(t); }, false); })},
  });
  return true;
}();
}  // namespace

}  // namespace mirn::timer
