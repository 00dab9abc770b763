// The kit's utility table `misc` (module mirn2/extras/misc): the operations for user
// interaction — native alerts whose buttons run functions, a full-screen touch blocker,
// touch handlers that keep the touch focus (plain, dragging, physics dragging), a decaying
// random shake and an underline under a label.
//
//   mirn::misc::easyAlert("Login Error", "Check your e-mail and password.",
//                         {{"OK", [] { mirn::post("onRetryLogin"); }}});
//   auto blocker = mirn::misc::blockTouchesForDuration(3000);
//   mirn::misc::stopBlocking(blocker);           // or blocker.stopBlocking() in the table form
//   mirn::misc::addSmartTouch(obj, Table::make({{"listener", fn}, {"retval", true}}));
//   mirn::misc::easyShake(layers, 50, 1000);
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace mirn::misc {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;
using engine::Value;

// ---- alerts --------------------------------------------------------------------------------
struct AlertButton {
  std::string label;
  std::function<void()> action;  // empty: the button only closes the alert
};
// The engine's native alert with the labels in order; a click runs that button's action with
// no arguments, a cancelled alert runs nothing. No buttons: one "OK" that does nothing.
// Returns the alert's handle (engine::alert::cancelAlert takes it).
Value easyAlert(const std::string& title, const std::string& msg, const std::vector<AlertButton>& buttons = {});
// The table form: buttons is a list of {label, function or nil} pairs (nullptr: {{"OK"}}).
Value easyAlert(const std::string& title, const std::string& msg, const TableRef& buttons);

// ---- touch blocker -------------------------------------------------------------------------
// A black full-screen rectangle on top of the stage that answers every touch (and tap) for
// duration ms, fading in to alpha 0.5 (subtle: staying invisible). Its fields: `myTimer`
// (a handle table while the stop timer is pending), `touch`, `stopBlocking` and `timer`
// methods. An infinite duration never ends by itself.
ObjRef blockTouchesForDuration(double duration = 1000, bool subtle = false);
// Fades the blocker out over 250 ms and removes it; nothing once it has gone.
void stopBlocking(const ObjRef& blocker);

// ---- touch handlers ------------------------------------------------------------------------
// params: listener (called as listener(obj, event) for every touch event reaching obj),
// retval (false), toFront; addPhysicsDrag also force (10) and fromCenter (true).
// Calling one again on the same object replaces its touch handler.
void addSmartTouch(const ObjRef& obj, const TableRef& params = nullptr);
void addSmartDrag(const ObjRef& obj, const TableRef& params = nullptr);
void addPhysicsDrag(const ObjRef& obj, const TableRef& params = nullptr);

// ---- shake and underline ---------------------------------------------------------------------
// Shakes obj (null: the stage) around where it stands with an offset of about ±amplitude/2
// that shrinks over time ms (after delay ms), then puts it back where it stood before its
// first shake and calls onComplete2 (a function value, called with nothing).
void easyShake(ObjRef obj = nullptr, double amplitude = 100, double time = 1000,
               std::optional<double> delay = std::nullopt, const Value& onComplete2 = Value());
// A line in obj's parent under the centre-anchored obj: as wide as obj plus extraWidth,
// strokeWidth below its bottom edge plus yOffset. color: a colour list (nullptr: opaque white).
ObjRef easyUnderline(const ObjRef& obj, const TableRef& color = nullptr, double strokeWidth = 1,
                     double extraWidth = 0, double yOffset = 0);

// The module table (the dynamic forms of the operations above).
TableRef moduleTable();

}  // namespace mirn::misc
