// Coroutine waits (module mirn2/external/wait): code run with `run` executes on a fiber driven by
// a 1 ms repeating timer and may wait for time or conditions without blocking the loop.
// ms, untilPropertyTrue and untilTrue may only be called inside such code (a caller error,
// std::logic_error, elsewhere).
#pragma once
#include <functional>
#include <string>

#include "engine/core/loop.h"
#include "engine/core/value.h"

namespace mirn::wait {

using engine::Value;

// Until time ms have passed since the call: update (when given), then yield; at once for 0 or less.
void ms(double time, const Value& update = Value());
// While obj[name] is a false value: update, then yield.
void untilPropertyTrue(const Value& obj, const Value& name, const Value& update = Value());
// While func() gives a false value: update, then yield.
void untilTrue(const Value& func, const Value& update = Value());
// Runs func as a coroutine: the timer's first tick starts it, each yield hands control back
// until the next tick, and the tick in which it returns cancels the timer. An error inside it is
// reported (with the runtime's unhandledError event), the timer cancelled and the fiber freed.
// Returns the timer (nullptr for something that is not a function).
engine::TimerRef run(const Value& func);
engine::TimerRef run(std::function<void()> func);

}  // namespace mirn::wait
