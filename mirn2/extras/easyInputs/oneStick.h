// One floating joystick over the whole screen (module mirn2/extras/easyInputs/oneStick, kept in
// the kit as easyInputs.oneStick).
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs::oneStick {

// A group in group (null: the stage) holding a full-screen zone (fill, red by default) that is
// the input zone of one floating joystick, which starts 60 pixels in from the bottom and right
// edges (startRight false: the left edge). params: eventName ("onJoystick"), joyParams (written
// into), debugEn, alpha. Returns the joystick.
engine::GroupRef create(const engine::GroupRef& group = nullptr, const engine::TableRef& params = nullptr);
// Removes the group of the most recent create.
void destroy();

engine::TableRef moduleTable();

}  // namespace mirn::easyInputs::oneStick
