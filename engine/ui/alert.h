// The native alert: a modal card with a title, a message and a row of buttons, drawn above
// everything on the stage. It dims what lies beneath and swallows touches to it while open,
// but never blocks the loop: the answer arrives later as a completion event
//   {name = "completion", action = "clicked" | "cancelled", index}
// where index is the 1-based number of the button pressed (0 for a cancelled alert).
// Several alerts queue up; one is shown at a time, in the order they were asked for.
//
//   auto a = engine::alert::showAlert("Login Error", "Try again", {"OK"},
//                                     [](int index) { ... });
//   engine::alert::cancelAlert(a);   // completion with action "cancelled"
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace engine::alert {

struct Alert;
using AlertRef = std::shared_ptr<Alert>;

// Queues an alert and shows it as soon as no other alert is open. No buttons means a single
// "OK" (an alert without buttons could never be answered and would hold the screen for ever).
// The listener is a function called with the completion event, or a table/object whose
// "completion" field holds one (called with (self, event)); nil means no answer is wanted.
// The completion is delivered from the loop at the start of the next frame, never from
// inside the call that closed the alert.
AlertRef showAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                   Value listener);
// The same with a plain callback: the 1-based index of the button, or 0 when cancelled.
AlertRef showAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                   std::function<void(int index)> onDone);

// Closes an open alert, or takes a queued one out of the queue, with a "cancelled"
// completion. False (and nothing happens) for an alert that was already answered or
// cancelled, or for no alert at all.
bool cancelAlert(const AlertRef& a);
bool cancelAlert(const Value& handle);

// True while the alert is shown or waiting in the queue.
bool isPending(const AlertRef& a);

// An alert as a value (a table the kit hands around as the alert's handle) and back.
// The same alert always gives the same table; fromHandle gives nullptr once it is answered.
Value handleValue(const AlertRef& a);
AlertRef fromHandle(const Value& handle);

// ---- what tests and tools can see --------------------------------------------------------------
struct AlertView {
  std::string title, message;
  std::vector<std::string> buttons;
};
// The alert on screen now, if any.
std::optional<AlertView> currentAlert();
// Alerts shown or waiting.
size_t pendingCount();
// Presses button index (1-based) of the open alert, as a tap on it would. False when no
// alert is open or the index is out of range.
bool pressAlertButton(int index);
// Content bounds of the drawn button (1-based) of the open alert; false when there is none.
bool buttonBounds(int index, Bounds& out);
// The group the open alert is drawn in (nullptr when none is open).
GroupRef overlayGroup();
// Forgets every alert without completions and takes the drawing off the stage (tests and a
// clean restart).
void resetAlerts();

}  // namespace engine::alert
