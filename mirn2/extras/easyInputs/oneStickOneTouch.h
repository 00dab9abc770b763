// A floating joystick on one half of the screen and a tap zone on the other (module
// mirn2/extras/easyInputs/oneStickOneTouch, kept in the kit as easyInputs.oneStickOneTouch).
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs::oneStickOneTouch {

// The inputHelper group in group (null: the stage): its `proxy` is the tap zone (behaving as the
// one-touch zone, with `pressed` from a began to its focused end), with sleep, wake, getPressed
// and destroy (sleep and wake concern the tap zone only). By default the joystick is on the
// left (stickOnRight swaps). params: stickEventName ("onJoystick"), touchEventName
// ("onOneTouch"), joyParams, keyboardEn ("w" and "up" act on the tap zone), leftFill, rightFill,
// debugEn, alpha.
engine::GroupRef create(const engine::GroupRef& group = nullptr, const engine::TableRef& params = nullptr);

engine::TableRef moduleTable();

}  // namespace mirn::easyInputs::oneStickOneTouch
