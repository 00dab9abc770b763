// The kit's timer library: the four timer operations the kit and the app start, pause, resume
// and cancel their timers with. They pass to the engine's timers unless a module replaces them
// for the whole run (the tagged timers do). The engine's own timers (scene changes, alerts,
// HTTP) never go through here, so nothing done to the kit's timers reaches them.
#pragma once
#include <functional>

#include "engine/core/loop.h"
#include "engine/core/value.h"

namespace mirn::timer {

// Calls listener (a function, or a table or object with a `timer` field) with the timer event
// after delayMs, iterations times (0 or less: for ever). nullptr for a listener of another kind.
inline constexpr int kOnce = 1;  // the iterations when none are given
engine::TimerRef performWithDelay(double delayMs, const engine::Value& listener, int iterations = kOnce);
engine::TimerRef performWithDelay(double delayMs, std::function<void()> fn, int iterations = kOnce);
// The time that was left, or -1 for a timer that was not pending.
double pause(const engine::TimerRef& t);
double resume(const engine::TimerRef& t);
double cancel(const engine::TimerRef& t);

// The operations behind the four functions above.
struct Ops {
  std::function<engine::TimerRef(double delayMs, const engine::Value& listener, int iterations)> start;
  std::function<double(const engine::TimerRef&)> pause, resume, cancel;
};
// The engine's own operations.
const Ops& platformOps();
// Replaces the operations for the whole run; an Ops with an empty member keeps that one.
void replaceOps(const Ops& ops);

// By name, the timer library is the script library "timer": performWithDelay(delay, listener,
// iterations) gives a handle, and pause, resume and cancel take one and give the time left (-1
// for a timer that is not pending), each through the operations above. A handle is a table,
// made once per timer while someone holds it.
engine::TableRef handleOf(const engine::TimerRef& t);
// The timer of a handle; nullptr for anything else.
engine::TimerRef timerOf(const engine::Value& handle);
// Runs op (a pause when pausing, else a resume or cancel) on the timer of a handle. The engine
// lets go of a paused timer, and a handle is all a caller by name holds: a timer paused through
// its handle is kept until it is resumed or cancelled through it.
double onHandle(const engine::Value& handle, const std::function<double(const engine::TimerRef&)>& op, bool pausing);

}  // namespace mirn::timer
