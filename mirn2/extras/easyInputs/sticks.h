// What the three joystick schemes share: their invisible zones and the floating joysticks on them.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs::sticks {

// A hit-testable zone built with the kit's rectangle builder, drawn at params `alpha` (0.25
// with `debugEn`, else 0, unless given) in fillKey's colour (def when absent).
engine::ObjRef zone(const engine::GroupRef& g, double x, double y, double w, double h, const engine::TableRef& params,
                    const char* fillKey, const engine::TableRef& def);
// A floating joystick on zone, 60 pixels in from the bottom and from the right edge (or the
// left one), with joyParams given the zone, the event name and the in-use alphas (1 and 0.25
// unless set). joyParams is written into.
engine::GroupRef floatingStick(const engine::GroupRef& g, const engine::ObjRef& zone, bool onRight,
                               const std::string& eventName, const engine::TableRef& joyParams);
// The group of a scheme's most recent create, which the scheme's destroy removes.
struct SchemeGroup {
  std::weak_ptr<engine::Group> group;
  engine::GroupRef make(const engine::GroupRef& parent);  // null parent: the stage
  void remove();
};
// Half the visible screen: the centre x of the left or right half.
double halfCentre(bool right);

}  // namespace mirn::easyInputs::sticks
