// Tagged timers (module mirn2/core/extensions/timer2): loading the module replaces the kit's
// four timer operations (mirn2/core/extensions/timer.h) for the whole run, so every timer the
// kit and the app start afterwards is listed and can be paused, resumed or cancelled together
// with others of its tag.
//
//   engine::require("mirn2/core/extensions/timer2");
//   auto t = mirn::timer2::performWithDelay(100, fn, {Value("enemies"), Value(3)});
//   mirn::timer2::pause("enemies");   // every listed timer tagged "enemies"
//   mirn::timer2::cancel();           // every listed timer not started with exclude = true
//
// By name, loading it replaces performWithDelay, pause, resume and cancel of the timer library
// ("timer") with these, and adds the list timer2timers of the listed timers' handles.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/loop.h"
#include "engine/core/value.h"

namespace mirn::timer2 {

// A listed timer and the two fields a tagged timer carries. The handle is the timer's table by
// name (mirn::timer::handleOf), holding `tag` and `exclude` too.
struct Tagged {
  engine::TimerRef timer;
  std::optional<std::string> tag;
  bool exclude = false;
  engine::TableRef handle;
};

// Starts a timer. Among `extra` (at most three are read) a number is the iteration count
// (default 1), a text the tag and a boolean the exclude flag (default false); a later one of
// the same kind wins. The timer is listed until it ends or is cancelled.
engine::TimerRef performWithDelay(double delayMs, const engine::Value& listener,
                                  std::initializer_list<engine::Value> extra = {});

// Without an argument: every listed timer that is not excluded. With a handle: that timer;
// with a text: every listed timer of that tag. Pause and resume drop a chosen timer that has
// neither time nor iterations left; cancel drops every chosen timer.
void pause();
void pause(const engine::TimerRef& t);
void pause(const std::string& tag);
void resume();
void resume(const engine::TimerRef& t);
void resume(const std::string& tag);
void cancel();
void cancel(const engine::TimerRef& t);
void cancel(const std::string& tag);

// The listed timers in start order (the timer library's `timer2timers`). A timer that ended or
// was cancelled some other way (through the engine, or by a new start of the loop) is no
// longer listed.
const std::vector<Tagged>& timers();
// The entry of a listed timer; nullptr when it is not listed.
const Tagged* find(const engine::TimerRef& t);

}  // namespace mirn::timer2
