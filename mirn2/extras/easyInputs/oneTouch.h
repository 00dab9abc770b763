// The one-touch tap zone (module mirn2/extras/easyInputs/oneTouch, kept in the kit as
// easyInputs.oneTouch): one invisible zone over the whole visible screen that turns every
// touch on it into an "onOneTouch" event on the bus, with at most one "moved" per frame.
//
//   auto helper = mirn::easyInputs::oneTouch::create(layers, Table::make({{"keyboardEn", true}}));
//   mirn::listen("onOneTouch", handler);        // phase, x, y, xStart, yStart, id, target, time
//   helper->get("sleep").call({Value(helper)}); // and "wake", "getPressed", "destroy"
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs::oneTouch {

// The inputHelper: a group inserted into group (null: the stage) holding the zone `proxy`,
// with the methods sleep, wake, getPressed and destroy. params (may be null): debugEn,
// fill ({1, 0, 0}), alpha (0.25 with debugEn, else 0), eventName ("onOneTouch"),
// keyboardEn ("w" and "up" act as a touch; a held key's repeated downs post nothing),
// appleTVEn (the remote's "buttonZ" taps).
engine::GroupRef create(const engine::GroupRef& group = nullptr, const engine::TableRef& params = nullptr);

engine::TableRef moduleTable();

}  // namespace mirn::easyInputs::oneTouch
