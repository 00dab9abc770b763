// A floating joystick on one half of the screen and a tap zone on the other.
#include "mirn2/extras/easyInputs/oneStickOneTouch.h"

#include "engine/ui/input.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/sticks.h"
#include "mirn2/extras/easyInputs/zones.h"

namespace mirn::easyInputs::oneStickOneTouch {

using engine::GroupRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

// The tap zone is built first and the stick's zone second, each half the visible width, so
// together they cover the screen without overlapping.
GroupRef create(const GroupRef& group, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  bool stickOnRight = p->flag("stickOnRight");
  bool debugEn = p->flag("debugEn");
  // An explicit alpha wins over debugEn; without either the tap zone is invisible.
  double alpha = p->num("alpha", debugEn ? 0.25 : 0);
  GroupRef helper = engine::newGroup(group ? group : engine::stage());
  engine::input::setMultitouch(true);  // the stick and the tap zone serve a finger each

  // The tap zone takes whichever half the stick does not. Fill keys go by side, not by role, so
  // rightFill colours the right half in both layouts.
  bool tapOnRight = !stickOnRight;
  const char* tapFillKey = tapOnRight ? "rightFill" : "leftFill";
  TableRef tapFill = p->sub(tapFillKey) ? p->sub(tapFillKey) : (tapOnRight ? colorList(1, 0, 0) : colorList(0, 0, 1));
  // The remote-control option is fixed to false here, while the keyboard option comes from the
  // params.
  zones::makeTapZone(helper, sticks::halfCentre(tapOnRight), centerY, fullw / 2, fullh,
                     {p->str("touchEventName", "onOneTouch"), tapFill, alpha, debugEn, p->flag("keyboardEn"), false,
                      "oneStickOneTouch", true});

  auto z = sticks::zone(helper, sticks::halfCentre(stickOnRight), centerY, fullw / 2, fullh, p,
                        stickOnRight ? "rightFill" : "leftFill", stickOnRight ? colorList(1, 0, 0) : colorList(0, 0, 1));
  // Without a stick zone the helper still comes back with a working tap zone, but has no
  // `joystick` member.
  if (!z) return helper;
  // floatingStick writes into its table, so it gets a deep copy and the caller's joyParams stay as
  // they were.
  TableRef jp = p->sub("joyParams") ? tbl::deepCopy(p->sub("joyParams")) : Table::make();
  helper->set("joystick", Value(sticks::floatingStick(helper, z, stickOnRight, p->str("stickEventName", "onJoystick"), jp)));
  return helper;
}

TableRef moduleTable() { return zones::schemeTable(create); }

namespace {
const bool reg = zones::registerScheme("mirn2/extras/easyInputs/oneStickOneTouch", "oneStickOneTouch", moduleTable);
}  // namespace

}  // namespace mirn::easyInputs::oneStickOneTouch
