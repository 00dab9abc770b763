// Global helpers every kit and app module calls: the event bus over the runtime dispatcher
// (post, listen, ignore, ignoreList, autoIgnore), the deferred call nextFrame, fnn, round,
// and the debugging aids removeListeners, unrequire and trace.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace mirn {

// Dispatches a new event on the runtime dispatcher: the fields of params copied one level
// deep, `name` set to name, and `time` set to the clock (ms since start) unless params holds
// a time that is set and not false. debugLevel >= 2 dumps the event first; >= 1 prints
// "post( 'name' )" after the dispatch.
void post(const std::string& name, const engine::TableRef& params = nullptr, int debugLevel = 0);
// Listeners: a function called with the event, or a table/display object whose field named
// like the event is called with (self, event).
void listen(const std::string& name, const engine::Value& listener);
void ignore(const std::string& name, const engine::Value& listener);
// For each name for which obj has a truthy field: unregisters obj and clears the field.
void ignoreList(const std::vector<std::string>& names, const engine::Value& obj);
// When obj is no longer a live display object: unregisters it for name, clears its field and
// returns true; otherwise false and nothing changes.
bool autoIgnore(const std::string& name, const engine::Value& obj);
// Calls func (with the timer event) once, delay ms later; never inside this call.
inline constexpr double kNextFrameDelay = 1;  // ms: the next frame's timer pass
void nextFrame(const engine::Value& func, double delay = kNextFrameDelay);
void nextFrame(std::function<void()> func, double delay = kNextFrameDelay);

// The first argument that is not nil (false counts as a value); nil when none.
engine::Value fnn(std::initializer_list<engine::Value> values);
template <class... A>
engine::Value fnn(const A&... a) { return fnn({engine::Value(a)...}); }

// Halves go towards plus infinity: round(2.5) is 3, round(-2.5) is -2.
double round(double val);
// Rounds to n decimals (negative n: to tens, hundreds...).
double round(double val, double n);

// A live display object (a table counts when it carries a removeSelf function).
bool isLiveObject(const engine::Value& obj);
// Discards every listener registered on a display object.
void removeListeners(const engine::Value& obj);
// Forgets a loaded module and clears the kit global named by path; true.
bool unrequire(const std::string& path);
// Debug print of msg and the calling frames. This platform offers no call-stack text, so
// it prints nothing.
void trace(const engine::Value& msg, int depth = 1);

}  // namespace mirn
