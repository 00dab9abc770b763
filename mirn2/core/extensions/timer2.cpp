// Tagged timers over the kit's timer library.
#include "mirn2/core/extensions/timer2.h"

#include <algorithm>
#include <functional>

#include "engine/core/events.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/timer.h"
#include "mirn2/loadMIRN.h"

namespace mirn::timer2 {

using engine::Args;
using engine::TableRef;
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

// Timers can end without this module hearing of it (cancelled through the engine, or gone with
// a new start of the loop): they leave the list whenever it is read or walked.
size_t& pruneAt() {
  static size_t n = 32;
  return n;
}
void prune() {
  auto& l = L();
  std::erase_if(l, [](const Tagged& e) { return !engine::timerActive(e.timer); });
  pruneAt() = std::max<size_t>(32, 2 * l.size());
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
  if (L().size() >= pruneAt()) prune();  // so timers ended elsewhere cannot pile up
  auto handle = timer::handleOf(t);
  handle->set("tag", tag ? Value(*tag) : Value());
  handle->set("exclude", exclude);
  L().push_back({t, std::move(tag), exclude, handle});
  return t;
}

// Walks the list from its end, applying op to every entry that `chosen` picks.
void walk(const std::function<bool(const Tagged&)>& chosen, const std::function<double(const TimerRef&)>& op,
          bool dropAlways) {
  prune();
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

namespace {
// The extra arguments of a start, at most three read: by kind, a later one of a kind winning.
TimerRef startWith(double delayMs, const Value& listener, const Value* extra, size_t n) {
  int iterations = 1;
  std::optional<std::string> tag;
  bool exclude = false;
  for (size_t i = 0; i < n && i < 3; ++i) {
    const Value& v = extra[i];
    if (v.isNumber()) iterations = v.asInt(1);
    else if (v.isString()) tag = v.asString();
    else if (v.isBool()) exclude = v.asBool();
  }
  return start(delayMs, listener, iterations, std::move(tag), exclude);
}
}  // namespace

TimerRef performWithDelay(double delayMs, const Value& listener, std::initializer_list<Value> extra) {
  return startWith(delayMs, listener, extra.begin(), extra.size());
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

const std::vector<Tagged>& timers() {
  prune();
  return L();
}

const Tagged* find(const TimerRef& t) {
  prune();
  for (auto& e : L())
    if (e.timer == t) return &e;
  return nullptr;
}

namespace {
// The by-name forms: an id is a handle (that timer, and those tagged with it) or a tag; none
// means every listed timer that is not excluded. A handle's form answers the time left.
Value byId(const Value& id, double (*platform)(const TimerRef&), bool dropAlways) {
  if (id.isNil()) {
    walk(notExcluded, platform, dropAlways);
    return Value();
  }
  if (id.isTable())  // a handle (-1 for a table that holds no pending timer)
    return timer::onHandle(id, [&](const TimerRef& x) { return onHandle(x, platform, dropAlways); }, platform == platformPause);
  if (id.isString()) walk(hasTag(id.asString()), platform, dropAlways);
  return Value();
}

// timer2timers: read, it is the current list (timers ended elsewhere left out).
Value listValue() {
  static TableRef list = engine::Table::make();
  list->clear();
  for (auto& e : timers()) list->push(Value(e.handle));
  return Value(list);
}

TableRef installByName() {
  TableRef lib = library("timer");
  bind::add(lib, {
      // After the listener, the extra arguments as they came (iterations, tag, exclude by kind).
      {"performWithDelay", bind::fn([](double delayMs, const Value& listener, const Args& extra) {
         TimerRef t = startWith(delayMs, listener, extra.data(), extra.size());
         return t ? Value(timer::handleOf(t)) : Value();
       })},
      {"pause", bind::fn([](const Value& id) { return byId(id, platformPause, false); })},
      {"resume", bind::fn([](const Value& id) { return byId(id, platformResume, false); })},
      {"cancel", bind::fn([](const Value& id) { return byId(id, platformCancel, true); })},
  });
  lib->rawSet(Value("timer2timers"), Value());
  lib->ensureHooks().index = engine::fn([](const Args& a) {
    return engine::arg(a, 1) == Value("timer2timers") ? listValue() : Value();
  });
  return lib;
}

const bool reg = engine::registerModule("mirn2/core/extensions/timer2", [] {
  install();
  return Value(installByName());
});
}  // namespace

}  // namespace mirn::timer2
