// The on-screen joystick (module mirn2/extras/easyInputs/joystick, kept in the kit as
// easyInputs.joystick): an outer ring, a dead-zone ring and a stick that follow one finger and
// post {angle, vx, vy, nx, ny, percent, phase, state, time} on the event bus on every touch
// event the joystick handles.
//
//   auto stick = mirn::easyInputs::joystick::create(nullptr, 100, 860, Table::make({{"outerRadius", 80}}));
//   mirn::listen("onJoystick", handler);
//
// A fixed joystick takes the touches of its outer ring; with `inputObj` it takes that object's
// touches and floats to where a touch begins. Either way it holds one touch id from began to
// ended: other fingers on its zone are someone else's and pass on.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs::joystick {

// The joystick group (members outerRing, innerRing, stick) in group (null: the stage), its rings
// centred at x, y. params (may be null): outerRadius (60), deadZoneRadius and stickRadius (half
// the outer radius), per part an image (outerImg, deadZoneImg, stickImg) or fill, stroke colour,
// stroke width and alpha, alpha (1), eventName ("onJoystick"), inputObj, inUseAlpha (1),
// notInUseAlpha (0), useAlphaFadeTime (0 ms), doNorm (false).
engine::GroupRef create(const engine::GroupRef& group, double x, double y, const engine::TableRef& params = nullptr);

// The strength for a distance from the centre: 0 within the dead zone, 100 beyond the outer
// radius, linear between, to 2 decimals.
double percentFor(double distance, double deadZoneRadius, double outerRadius);
// The compass angle of an offset: up to the next whole degree, in 0..359; 0 for no offset.
double angleFor(double vx, double vy);

engine::TableRef moduleTable();

}  // namespace mirn::easyInputs::joystick
