// Tween bookkeeping and the frame stage that drives it.
#include "engine/ui/transition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine {

namespace {

// Frame times are sums of 1000 / fps; a tween that ends "on" a frame must not slip a frame
// because the sum came out a hair short.
constexpr double kSlackMs = 1e-6;

using Prop = Transition::Prop;

// The list keeps tweens in the order they were made, and each frame steps them in that order, so
// when two tweens write the same property the later one's value stands. A stageId of 0 means the
// frame stage has not been added yet.
struct State {
  std::vector<TransitionRef> list;
  int stageId = 0;
};

State& S() {
  static State s;
  return s;
}

// A plain table is never gone; its tweens run until they complete or are cancelled.
bool targetGone(const Value& target) {
  return target.isObject() && !target.obj()->isValid();
}

// For an object the direct number lookup is tried first, and the general property lookup answers
// for whatever it does not cover. False means there is no number to tween from.
bool readProp(const Value& target, const std::string& key, double& out) {
  if (target.isObject()) {
    if (target.obj()->getNumber(key, out)) return true;
  }
  Value v = target.get(Value(key));
  if (!v.isNumber()) return false;
  out = v.asNumber();
  return true;
}

void writeProp(const Value& target, const std::string& key, double v) {
  if (target.isObject()) {
    auto& o = target.obj();
    if (o->setNumber(key, v)) return;
    o->set(Value(key), Value(v));
    return;
  }
  setField(target, Value(key), Value(v));
}

// onStart/onComplete/onCancel: a function gets the target; a table (or object) whose field
// of that name is a function gets (itself, target).
void callHook(const Value& hook, const char* name, const Value& target) {
  if (hook.isFunction()) {
    hook(target);
    return;
  }
  if (hook.isTable() || hook.isObject()) {
    Value f = hook.get(Value(name));
    if (f.isFunction()) f(hook, target);
  }
}

// make() takes every other numeric entry of the parameters as a property to tween, so without this
// list "time" or "delay" would be tweened on the target too.
bool isControlKey(const std::string& k) {
  static const char* const keys[] = {"time", "delay", "transition", "iterations", "tag", "onStart", "onComplete",
                                     "onCancel", "onPause", "onResume", "onRepeat", "delta"};
  for (auto* c : keys)
    if (k == c) return true;
  return false;
}

void writeAt(Transition& t, double elapsed) {
  for (auto& p : t.props) writeProp(t.target, p.key, evalEasing(t.easing, elapsed, t.time, p.start, p.end - p.start));
}

// The flag drops before the hook runs, so a cancel() called from onComplete does nothing. The
// record stays in the list until runStage sweeps it.
void finish(const TransitionRef& t) {
  t->active = false;
  callHook(t->onComplete, "onComplete", t->target);
}

// Advances one tween to the frame time. When the target is gone the tween ends silently, with
// neither onComplete nor onCancel.
void step(const TransitionRef& tr, double now) {
  Transition& t = *tr;
  if (!t.active || t.paused) return;
  if (targetGone(t.target)) {
    t.active = false;
    return;
  }
  if (!t.started) {
    if (now + kSlackMs < t.created + t.delay) return;
    t.started = true;
    // The start is the due time, not the frame that noticed it. Made at 1000 with a delay of 200,
    // a tween first stepped at 1210 is already 10 ms in.
    t.begin = t.created + t.delay;
    // Start values are read only once the delay has passed, so the tween sets out from wherever
    // the target is by then. In from mode make() has already filled them in.
    if (!t.fromMode) {
      // Properties without a current number are dropped here rather than jumping from 0.
      std::erase_if(t.props, [&](Prop& p) {
        if (readProp(t.target, p.key, p.start)) return false;
        logLine("transition: the target has no number '" + p.key + "' to tween; skipped");
        return true;
      });
    }
    callHook(t.onStart, "onStart", t.target);
    // onStart may have cancelled or paused the tween, or removed the target, so all three are
    // checked again before anything is written.
    if (!t.active || t.paused || targetGone(t.target)) return;
  }
  double elapsed = now - t.begin;
  // One late frame can span several rounds. With time 500 and rounds to spare, an elapsed 1200
  // passes two rounds, moves begin on by 1000 and writes at 200, so the overshoot carries over and
  // the rhythm does not drift.
  while (elapsed + kSlackMs >= t.time) {
    t.round++;
    // Zero or negative iterations never meet this test, so such a tween repeats until it is
    // cancelled or its target goes. The last round writes at exactly t.time, not at the overshoot.
    if (t.iterations > 0 && t.round >= t.iterations) {
      writeAt(t, t.time);
      finish(tr);
      return;
    }
    if (!(t.time > 0)) {  // an endless zero-length tween would spin here
      writeAt(t, t.time);
      return;
    }
    t.begin += t.time;
    elapsed = now - t.begin;
  }
  writeAt(t, elapsed);
}

// Tweens made by a callback are not in the copy and get their first step on the next frame. Those
// cancelled meanwhile are still in it, but step() passes over them as inactive.
void runStage(double now) {
  auto snapshot = S().list;  // callbacks may start or cancel tweens
  for (auto& t : snapshot) step(t, now);
  std::erase_if(S().list, [](const TransitionRef& t) { return !t->active; });
}

void ensureStage() {
  if (S().stageId == 0) S().stageId = addFrameStage(stages::kTransitions, "transitions", runStage);
}

// Shared by to, from and blink. Returns null for a bad target or missing parameters; cancel,
// pause, resume and the queries all accept that null. A tween left with no properties still runs
// its time and calls its hooks.
TransitionRef make(const Value& target, const TableRef& params, bool fromMode, const char* who) {
  if (!(target.isTable() || target.isObject())) {
    logLine(std::string("transition.") + who + ": the target must be a table or a display object");
    return nullptr;
  }
  if (!params) {
    logLine(std::string("transition.") + who + ": missing parameters");
    return nullptr;
  }
  if (targetGone(target)) return nullptr;
  auto t = std::make_shared<Transition>();
  t->target = target;
  t->fromMode = fromMode;
  t->created = nowMs();
  double time = params->num("time", 500);
  // A zero, negative, infinite or NaN time becomes 0, and a single-round tween then writes its end
  // values and completes on its first step after the delay.
  t->time = std::isfinite(time) && time > 0 ? time : 0;
  double delay = params->num("delay", 0);
  t->delay = std::isfinite(delay) && delay > 0 ? delay : 0;
  t->iterations = params->get("iterations").isNil() ? 1 : params->get("iterations").asInt(1);
  t->tag = params->str("tag");
  t->onStart = params->get("onStart");
  t->onComplete = params->get("onComplete");
  t->onCancel = params->get("onCancel");
  t->easing = params->get("transition");
  if (t->easing.isString() && !easing::find(t->easing.asString())) {
    logLine("transition: unknown easing '" + t->easing.asString() + "'; using linear");
    t->easing = Value();
  } else if (!(t->easing.isNil() || t->easing.isString() || t->easing.isFunction())) {
    logLine("transition: the easing must be a name or a function; using linear");
    t->easing = Value();
  }
  params->each([&](const Value& k, const Value& v) {
    if (!k.isString() || isControlKey(k.asString()) || !v.isNumber()) return;
    Prop p;
    p.key = k.asString();
    p.end = v.asNumber();
    if (!std::isfinite(p.end)) {
      logLine("transition: ignored a non-finite value for '" + p.key + "'");
      return;
    }
    t->props.push_back(std::move(p));
  });
  // The start value is written at once, even when there is a delay, so the target does not show
  // its old value meanwhile. With alpha now 1 and 0 given, alpha becomes 0 here and tweens back to
  // 1.
  if (fromMode) {
    // The given values become the start; the current ones the end.
    std::erase_if(t->props, [&](Prop& p) {
      double cur;
      if (!readProp(target, p.key, cur)) {
        logLine("transition.from: the target has no number '" + p.key + "' to tween; skipped");
        return true;
      }
      p.start = p.end;
      p.end = cur;
      writeProp(target, p.key, p.start);
      return false;
    });
  }
  ensureStage();
  S().list.push_back(t);
  return t;
}

template <class Pred>
void forEachMatching(Pred pred, void (*action)(const TransitionRef&)) {
  // Walking a copy keeps the reference handed to the action valid while cancel() erases from the
  // live list. The active test is made at each turn, so a tween ended by an earlier hook is
  // skipped, and one started by a hook is left alone.
  auto snapshot = S().list;
  for (auto& t : snapshot)
    if (t->active && pred(*t)) action(t);
}

}  // namespace

namespace transition {

TransitionRef to(Value target, const TableRef& params) { return make(target, params, false, "to"); }

TransitionRef from(Value target, const TableRef& params) { return make(target, params, true, "from"); }

// Works on a copy, so the caller's table is not changed; its own alpha, iterations and transition
// entries are overridden. The time is one full period, out and back, and the blinking goes on
// until cancelled.
TransitionRef blink(Value target, const TableRef& params) {
  auto p = Table::make();
  if (params) params->each([&](const Value& k, const Value& v) { p->set(k, v); });
  double period = p->num("time", 500);
  p->set("time", period);
  p->set("alpha", 0);
  p->set("iterations", 0);
  // A cosine hump: smooth at the turn and back at the start alpha at the end of each period.
  p->set("transition", Value(fn([](const Args& a) {
           double t = a.size() > 0 ? a[0].asNumber() : 0, tMax = a.size() > 1 ? a[1].asNumber() : 1;
           double start = a.size() > 2 ? a[2].asNumber() : 0, delta = a.size() > 3 ? a[3].asNumber() : 0;
           if (!(tMax > 0)) return start;
           // From alpha 1 to 0 the delta is -1: the result is 1 at t = 0, 0.5 at a quarter, 0 at
           // half the period and 1 again at its end.
           return start + delta * (1 - std::cos(2 * 3.14159265358979323846 * t / tMax)) / 2;
         })));
  return make(target, p, false, "blink");
}

// The target keeps the values it has reached. The tween is inactive and off the list before
// onCancel runs, so a hook that cancels it again changes nothing.
void cancel(const TransitionRef& t) {
  if (!t || !t->active) return;
  t->active = false;
  std::erase(S().list, t);
  if (!targetGone(t->target)) callHook(t->onCancel, "onCancel", t->target);
}

void cancel(const Value& target) {
  forEachMatching([&](const Transition& t) { return t.target == target; }, [](const TransitionRef& t) { cancel(t); });
}

void cancel(const std::string& tag) {
  forEachMatching([&](const Transition& t) { return t.tag == tag; }, [](const TransitionRef& t) { cancel(t); });
}

void cancelAll() {
  forEachMatching([](const Transition&) { return true; }, [](const TransitionRef& t) { cancel(t); });
}

void pause(const TransitionRef& t) {
  if (!t || !t->active || t->paused) return;
  t->paused = true;
  t->pausedAt = nowMs();
}

// Both times move on by the length of the pause: created keeps an unfinished delay right, begin a
// running round. Begun at 1000, paused at 1300 and resumed at 1800, a tween has begin at 1500 and
// carries on from 300 ms.
void resume(const TransitionRef& t) {
  if (!t || !t->active || !t->paused) return;
  t->paused = false;
  double gap = nowMs() - t->pausedAt;
  t->created += gap;
  t->begin += gap;
}

void pause(const Value& target) {
  forEachMatching([&](const Transition& t) { return t.target == target; }, [](const TransitionRef& t) { pause(t); });
}
void pause(const std::string& tag) {
  forEachMatching([&](const Transition& t) { return t.tag == tag; }, [](const TransitionRef& t) { pause(t); });
}
void pauseAll() {
  forEachMatching([](const Transition&) { return true; }, [](const TransitionRef& t) { pause(t); });
}
void resume(const Value& target) {
  forEachMatching([&](const Transition& t) { return t.target == target; }, [](const TransitionRef& t) { resume(t); });
}
void resume(const std::string& tag) {
  forEachMatching([&](const Transition& t) { return t.tag == tag; }, [](const TransitionRef& t) { resume(t); });
}
void resumeAll() {
  forEachMatching([](const Transition&) { return true; }, [](const TransitionRef& t) { resume(t); });
}

bool isActive(const TransitionRef& t) { return t && t->active; }
bool isPaused(const TransitionRef& t) { return t && t->active && t->paused; }
size_t activeCount() {
  // Finished tweens can linger in the list until the end of the frame stage, so its size alone
  // would count too many when asked from a hook.
  return std::count_if(S().list.begin(), S().list.end(), [](const TransitionRef& t) { return t->active; });
}

}  // namespace transition
}  // namespace engine
