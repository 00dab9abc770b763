// The one-touch tap zone.
#include "mirn2/extras/easyInputs/oneTouch.h"

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/zones.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::easyInputs::oneTouch {

using engine::Args;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

// Only reads the params and supplies defaults; the zone and its behaviour come from makeTapZone,
// which the stick-and-tap scheme uses too.
GroupRef create(const GroupRef& group, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  bool debugEn = p->flag("debugEn");
  TableRef fill = p->sub("fill") ? p->sub("fill") : colorList(1, 0, 0);
  // An explicit alpha counts even with debugEn, so debugEn with alpha 0 still gives an invisible
  // zone.
  double alpha = p->num("alpha", debugEn ? 0.25 : 0);
  std::string eventName = p->str("eventName", "onOneTouch");
  bool keyboardEn = p->flag("keyboardEn"), appleTVEn = p->flag("appleTVEn");

  // The zone gets a group of its own, so removing the returned helper removes the zone with it.
  GroupRef helper = engine::newGroup(group ? group : engine::stage());
  // Centred with the full visible width and height, the zone reaches the screen edges on every
  // side.
  zones::makeTapZone(helper, centerX, centerY, fullw, fullh,
                     {eventName, fill, alpha, debugEn, keyboardEn, appleTVEn, "oneTouch", false});
  return helper;
}

TableRef moduleTable() { return zones::schemeTable(create); }

namespace {
// Registers the module under its path and the scheme under its short name.
const bool reg = zones::registerScheme("mirn2/extras/easyInputs/oneTouch", "oneTouch", moduleTable);
}  // namespace

}  // namespace mirn::easyInputs::oneTouch
