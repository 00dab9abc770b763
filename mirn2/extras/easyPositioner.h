// The layout positioner (module mirn2/extras/easyPositioner, kept in the kit as easyPositioner):
// a developer's tool for laying out a screen by hand. Attached objects can be dragged; the
// selected one is nudged with the arrow keys by a chosen step (tab cycles it, shift times ten),
// snapped beside another object with one touch (s cycles the snap modes), undone with u, and
// let go with Escape (which the tool then claims, so it ends nothing else); a tray
// at the top of the screen shows its position. The tool saves nothing.
//
//   mirn::easyPositioner::start({.roundTo = 1});
//   mirn::easyPositioner::attach(logo);
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"
#include "mirn2/core/bind.h"

namespace mirn::easyPositioner {

struct StartParams {
  std::optional<double> scale;    // size factor of the tray (kept when absent)
  std::optional<double> roundTo;  // decimals of the positions shown (kept when absent)
  double ox = 0, oy = 0;          // subtracted from the positions shown
};
// Sets those values and listens to key events.
void start(const StartParams& params = {});
// Stops listening to keys, removes the tray, clears the selection, snap and the Control flag.
void stop();

struct AttachParams {
  bool ants = true;       // the selection highlight marches (a dashed stroke 4 wide); else 1 wide
  bool autoFront = true;  // raise the object after each key action
};
// Prints the object and the flags, disables it when it has a `disable` method (buttons), and
// gives it the tool's touch handler, which consumes every touch.
void attach(const engine::ObjRef& obj, const AttachParams& params = {});
// Replaces the step list by a copy. The step index stays, clamped to the new list; an empty
// list is refused (false).
bool setMoveBy(const std::vector<double>& steps);

// Places s beside target by target's edges (from its position, anchor and on-screen size) and
// s's half size: mode "leftcenter", "rightcenter", "centertop", "centerbottom" or "middle"
// (anything else leaves s in place).
void placeBeside(const engine::ObjRef& s, const engine::DisplayObject& target, const std::string& mode);

// The tool's state, for tests and tools.
engine::ObjRef selected();
engine::ObjRef tray();
std::string trayText();  // empty without a tray
double step();           // the step in use

engine::TableRef moduleTable();

}  // namespace mirn::easyPositioner

// The parameter records by name: a table of their fields, anything else the defaults. In
// start's record scale and roundTo count only as numbers (numeric text is left out), ox and oy
// also as numeric text.
template <>
struct mirn::bind::Read<mirn::easyPositioner::StartParams> {
  static mirn::easyPositioner::StartParams get(const engine::Value& v, const mirn::easyPositioner::StartParams&);
};
template <>
struct mirn::bind::Read<mirn::easyPositioner::AttachParams> {
  static mirn::easyPositioner::AttachParams get(const engine::Value& v, const mirn::easyPositioner::AttachParams&);
};
