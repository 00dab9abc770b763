// A floating joystick on each half of the screen (module mirn2/extras/easyInputs/twoStick, kept
// in the kit as easyInputs.twoStick), one finger each.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs::twoStick {

// Left and right half-screen zones (leftFill blue, rightFill red), each the input zone of a
// floating joystick starting 60 pixels in from the bottom and its own side. params:
// leftEventName ("onLeftJoystick"), rightEventName ("onRightJoystick"), leftJoyParams and
// rightJoyParams (each defaulting to joyParams; copied before use), debugEn, alpha.
void create(const engine::GroupRef& group = nullptr, const engine::TableRef& params = nullptr);
// Removes the group of the most recent create.
void destroy();

engine::TableRef moduleTable();

}  // namespace mirn::easyInputs::twoStick
