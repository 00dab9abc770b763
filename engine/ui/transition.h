// Tweens: numeric properties of display objects and plain fields of tables moved over time
// with an easing. Runs as frame stage 500 on the loop's clock (nowMs()).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/easing.h"
#include "engine/core/value.h"

namespace engine {

// A tween's state. Complete here only so handles can sit beside Value in overload sets;
// callers go through the functions below.
struct Transition {
  struct Prop {
    std::string key;
    double start = 0, end = 0;
  };
  Value target;
  std::vector<Prop> props;
  double created = 0, delay = 0, time = 500;
  double begin = 0;  // start of the current round
  double pausedAt = 0;
  Value easing;
  int iterations = 1;  // <= 0: for ever
  int round = 0;
  std::string tag;
  Value onStart, onComplete, onCancel;
  bool fromMode = false;
  bool started = false, active = true, paused = false;
};
using TransitionRef = std::shared_ptr<Transition>;

namespace transition {

// The built-in easing of that name, or nullptr (see engine/ui/easing.h).
inline EasingFn easing(std::string_view name) { return ::engine::easing::find(name); }

// params: every key with a number value that is not one of the control keys below is a
// property to move (x, y, alpha, rotation, xScale, yScale, width, height, or any plain field).
// Control keys:
//   time (ms, default 500), delay (ms, default 0),
//   transition (an easing name, or a function (t, tMax, start, delta) -> value; default linear),
//   iterations (default 1; 0 or less repeats for ever, each round from the start values),
//   tag (text used by cancel/pause/resume),
//   onStart, onComplete, onCancel (a function called with the target, or a table whose field of
//   that name holds one, called with (table, target)); onStart runs when the delay is over.
// Start values are read when the delay is over. A target that is neither a table nor a display
// object, or empty params, is refused with a diagnostic (nullptr). A tween whose display object
// was removed stops silently: no more writes, no callbacks.
TransitionRef to(Value target, const TableRef& params);
// Like to(), but the properties jump to the values in params now and tween back to the values
// they had when from() was called.
TransitionRef from(Value target, const TableRef& params);
// Alpha down to 0 and back up again, repeating for ever; params.time (default 500 ms) is one
// whole period. Other control keys as in to().
TransitionRef blink(Value target, const TableRef& params = nullptr);

// By handle; by target (every tween of that table or object); by tag.
// cancel() calls onCancel of each cancelled tween. Unknown or finished handles are ignored.
void cancel(const TransitionRef& t);
void cancel(const Value& target);
void cancel(const std::string& tag);
void pause(const TransitionRef& t);
void pause(const Value& target);
void pause(const std::string& tag);
void resume(const TransitionRef& t);
void resume(const Value& target);
void resume(const std::string& tag);
inline void cancel(const char* tag) { cancel(std::string(tag)); }
inline void pause(const char* tag) { pause(std::string(tag)); }
inline void resume(const char* tag) { resume(std::string(tag)); }
void cancelAll();
void pauseAll();
void resumeAll();

// True while the tween is pending or running (paused counts), false once done or cancelled.
bool isActive(const TransitionRef& t);
bool isPaused(const TransitionRef& t);
// Tweens not yet finished or cancelled.
size_t activeCount();

}  // namespace transition
}  // namespace engine
