// The two-touch tap zones (module mirn2/extras/easyInputs/twoTouch, kept in the kit as
// easyInputs.twoTouch): the visible screen split into a left and a right zone, each posting
// its own event ("onTwoTouchLeft", "onTwoTouchRight") with at most one "moved" per frame.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs::twoTouch {

// The inputHelper: a group inserted into group (null: the stage) holding the zones `left`
// and `right`, with the methods sleep, wake and destroy. params (may be null): debugEn,
// alpha (0.25 with debugEn, else 0), keyboardEn ("a"/"left" and "d"/"right" act on the
// zones), leftFill ({0, 0, 1}), rightFill ({1, 0, 0}), leftEventName ("onTwoTouchLeft"),
// rightEventName ("onTwoTouchRight"). Creating one switches multitouch on, so each half can
// take a finger of its own; a held key's repeated downs post nothing.
engine::GroupRef create(const engine::GroupRef& group = nullptr, const engine::TableRef& params = nullptr);

engine::TableRef moduleTable();

}  // namespace mirn::easyInputs::twoTouch
