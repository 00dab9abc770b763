// A floating joystick on each half of the screen.
#include "mirn2/extras/easyInputs/twoStick.h"

#include "mirn2/core/bind.h"

#include "engine/ui/input.h"
#include "engine/core/modules.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/sticks.h"
#include "mirn2/extras/easyInputs/zones.h"

namespace mirn::easyInputs::twoStick {

using engine::Args;
using engine::GroupRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// Shared by create and destroy, so the scheme remembers one group at a time.
sticks::SchemeGroup& last() {
  static sticks::SchemeGroup g;
  return g;
}
}  // namespace

// Returns nothing: the sticks are reached through their events, and the group is removed through
// destroy.
void create(const GroupRef& group, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  GroupRef g = last().make(group);
  engine::input::setMultitouch(true);  // both sticks serve a finger of their own
  TableRef common = p->sub("joyParams");
  // Left first, then right; every key, default colour and event name below is picked by this flag.
  for (bool right : {false, true}) {
    auto z = sticks::zone(g, sticks::halfCentre(right), centerY, fullw / 2, fullh, p, right ? "rightFill" : "leftFill",
                          right ? colorList(1, 0, 0) : colorList(0, 0, 1));
    // Ends the whole create, so a failure on the right leaves the left stick in place.
    if (!z) return;
    // A side's own table replaces the common joyParams entirely; the two are not merged, so a
    // radius set only in joyParams is ignored for a side that has its own table.
    TableRef own = p->sub(right ? "rightJoyParams" : "leftJoyParams");
    if (!own) own = common;
    // floatingStick writes the zone and event name into the table, so each side gets a copy and
    // one shared joyParams can serve both.
    TableRef jp = own ? tbl::deepCopy(own) : Table::make();
    sticks::floatingStick(g, z, right, p->str(right ? "rightEventName" : "leftEventName",
                                              right ? "onRightJoystick" : "onLeftJoystick"), jp);
  }
}

// Takes both sticks and their zones at once, as they share the group.
void destroy() { last().remove(); }

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"create", bind::fn(create)},
      {"destroy", bind::fn(destroy)},
  });
  return t;
}

namespace {
const bool reg = zones::registerScheme("mirn2/extras/easyInputs/twoStick", "twoStick", moduleTable);
}  // namespace

}  // namespace mirn::easyInputs::twoStick
