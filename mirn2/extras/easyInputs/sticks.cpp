// The joystick schemes' zones and floating joysticks.
#include "mirn2/extras/easyInputs/sticks.h"

#include "mirn2/core/display/extended.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/joystick.h"

namespace mirn::easyInputs::sticks {

using engine::Table;
using engine::TableRef;
using engine::Value;

// The hit-testable flag matters because the usual alpha is 0: the zone must receive touches while
// invisible.
engine::ObjRef zone(const engine::GroupRef& g, double x, double y, double w, double h, const TableRef& p,
                    const char* fillKey, const TableRef& def) {
  double alpha = p->num("alpha", p->flag("debugEn") ? 0.25 : 0);
  TableRef fill = p->sub(fillKey) ? p->sub(fillKey) : def;
  return display::newRect(g, x, y,
                          Table::make({{"w", w}, {"h", h}, {"fill", Value(fill)}, {"alpha", alpha}, {"isHitTestable", true}}));
}

engine::GroupRef floatingStick(const engine::GroupRef& g, const engine::ObjRef& zone, bool onRight,
                               const std::string& eventName, const TableRef& jp) {
  // These two overwrite what the table held, since the scheme decides the zone and the event name;
  // the alphas below only fill gaps.
  jp->set("inputObj", Value(zone));
  jp->set("eventName", eventName);
  if (jp->get("inUseAlpha").isNil()) jp->set("inUseAlpha", 1);
  if (jp->get("notInUseAlpha").isNil()) jp->set("notInUseAlpha", 0.25);
  // Just the resting place: the stick jumps to the finger on the first touch.
  double x = onRight ? right - 60 : left + 60;
  return joystick::create(g, x, bottom - 60, jp);
}

// Replaces the remembered group without removing the earlier one.
engine::GroupRef SchemeGroup::make(const engine::GroupRef& parent) {
  auto g = engine::newGroup(parent ? parent : engine::stage());
  group = g;
  return g;
}

// The weak reference and the validity test make a second call, or one after the parent was
// removed, do nothing.
void SchemeGroup::remove() {
  if (auto g = group.lock(); g && g->isValid()) engine::removeObject(g);
}

// With centerX 160 and fullw 320 the centres are 80 and 240, each half being 160 wide.
double halfCentre(bool onRight) { return onRight ? centerX + fullw / 4 : centerX - fullw / 4; }

}  // namespace mirn::easyInputs::sticks
