// Tagged timers over the kit's timer library.
#include "mirn2/core/extensions/timer2.h"

#include <algorithm>
#include <functional>

#include "engine/core/events.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::timer2 {

using engine::Args;
using engine::TimerRef;
using engine::Value;

namespace {

std::vector<Tagged>& L() {
  static std::vector<Tagged> list;
  return list;
}

void drop(const TimerRef& t) {
  auto& l = L();
  auto it = std::find_if(l.begin(), l.end(), [&](const Tagged& e) { return e.timer == t; });
  if (it != l.end()) l.erase(it);
}

TimerRef start(double delayMs, const Value& listener, int iterations, std::optional<std::string> tag, bool exclude) {
  if (!(listener.isFunction() || listener.isTable() || listener.isObject()))
    return timer::platformOps().start(delayMs, listener, iterations);  // refused there, with its diagnostic
  // The listener is wrapped so that a timer leaves the list when its last iteration has run:
  // the list then holds only timers that can still fire.
  auto self = std::make_shared<std::weak_ptr<engine::Timer>>();
  Value wrapped(engine::fn([listener, self](const Args& a) {
    Value r = engine::callListener(listener, a.empty() ? nullptr : a[0].table(), "timer");
    if (auto t = self->lock(); t && engine::timerIterationsLeft(t) == 0) drop(t);
    return r;
  }));
  TimerRef t = timer::platformOps().start(delayMs, wrapped, iterations);
  if (!t) return t;
  *self = t;
  L().push_back({t, std::move(tag), exclude});
  return t;
}

// Walks the list from its end, applying op to every entry that `chosen` picks.
void walk(const std::function<bool(const Tagged&)>& chosen, const std::function<double(const TimerRef&)>& op,
          bool dropAlways) {
  auto& l = L();
  for (size_t i = l.size(); i-- > 0;) {
    if (i >= l.size() || !chosen(l[i])) continue;
    TimerRef t = l[i].timer;
    double left = op(t);
    if (dropAlways || (left <= 0 && engine::timerIterationsLeft(t) == 0)) drop(t);
  }
}

auto notExcluded = [](const Tagged& e) { return !e.exclude; };
std::function<bool(const Tagged&)> isHandle(const TimerRef& t) {
  return [t](const Tagged& e) { return e.timer == t; };
}
std::function<bool(const Tagged&)> hasTag(const std::string& tag) {
  return [tag](const Tagged& e) { return e.tag && *e.tag == tag; };
}

double platformPause(const TimerRef& t) { return timer::platformOps().pause(t); }
double platformResume(const TimerRef& t) { return timer::platformOps().resume(t); }
double platformCancel(const TimerRef& t) { return timer::platformOps().cancel(t); }

// What kit callers of the timer library read for one handle: the platform's answer. A timer
// started before the module loaded is not listed, and is served all the same.
double onHandle(const TimerRef& t, double (*platform)(const TimerRef&), bool dropAlways) {
  if (!find(t)) return platform(t);
  double left = -1;
  walk(isHandle(t), [&](const TimerRef& x) { return left = platform(x); }, dropAlways);
  return left;
}


void install() {
  timer::replaceOps({
      [](double d, const Value& l, int n) { return start(d, l, n, std::nullopt, false); },
      [](const TimerRef& t) { return onHandle(t, platformPause, false); },
      [](const TimerRef& t) { return onHandle(t, platformResume, false); },
      [](const TimerRef& t) { return onHandle(t, platformCancel, true); },
  });
}

}  // namespace

TimerRef performWithDelay(double delayMs, const Value& listener, std::initializer_list<Value> extra) {
  int iterations = 1;
  std::optional<std::string> tag;
  bool exclude = false;
  int n = 0;
  for (const Value& v : extra) {
    if (++n > 3) break;
    if (v.isNumber()) iterations = v.asInt(1);
    else if (v.isString()) tag = v.asString();
    else if (v.isBool()) exclude = v.asBool();
  }
  return start(delayMs, listener, iterations, std::move(tag), exclude);
}

void pause() { walk(notExcluded, platformPause, false); }
void pause(const TimerRef& t) { walk(isHandle(t), platformPause, false); }
void pause(const std::string& tag) { walk(hasTag(tag), platformPause, false); }
void resume() { walk(notExcluded, platformResume, false); }
void resume(const TimerRef& t) { walk(isHandle(t), platformResume, false); }
void resume(const std::string& tag) { walk(hasTag(tag), platformResume, false); }
void cancel() { walk(notExcluded, platformCancel, true); }
void cancel(const TimerRef& t) { walk(isHandle(t), platformCancel, true); }
void cancel(const std::string& tag) { walk(hasTag(tag), platformCancel, true); }

const std::vector<Tagged>& timers() { return L(); }

const Tagged* find(const TimerRef& t) {
  for (auto& e : L())
    if (e.timer == t) return &e;
  return nullptr;
}

namespace {
const bool reg = engine::registerModule("mirn2/core/extensions/timer2", [] {
  install();
  return Value(true);
});
}  // namespace

}  // namespace mirn::timer2
