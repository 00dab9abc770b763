// One floating joystick over the whole screen.
#include "mirn2/extras/easyInputs/oneStick.h"

#include "mirn2/core/bind.h"

#include "mirn2/core/colors.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/sticks.h"
#include "mirn2/extras/easyInputs/zones.h"

namespace mirn::easyInputs::oneStick {

using engine::Args;
using engine::GroupRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// The one slot that create fills and destroy empties.
sticks::SchemeGroup& last() {
  static sticks::SchemeGroup g;
  return g;
}
}  // namespace

// The returned joystick sits inside the scheme's group, next to the zone that feeds it. Removing
// the joystick alone therefore leaves the zone in place; destroy takes both.
GroupRef create(const GroupRef& group, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  GroupRef g = last().make(group);
  auto z = sticks::zone(g, centerX, centerY, fullw, fullh, p, "fill", colorList(1, 0, 0));
  if (!z) return nullptr;
  // Passed on without a copy, so the caller's table receives the zone and event name.
  TableRef jp = p->sub("joyParams");
  if (!jp) jp = Table::make();
  return sticks::floatingStick(g, z, p->flag("startRight", true), p->str("eventName", "onJoystick"), jp);
}

// Reaches only the latest group: after two creates the first one stays on screen.
void destroy() { last().remove(); }

TableRef moduleTable() {
  TableRef t = zones::schemeTable(create);
  bind::add(t, {{"destroy", bind::fn(destroy)}});
  return t;
}

namespace {
const bool reg = zones::registerScheme("mirn2/extras/easyInputs/oneStick", "oneStick", moduleTable);
}  // namespace

}  // namespace mirn::easyInputs::oneStick
