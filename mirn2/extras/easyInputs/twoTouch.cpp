// The two-touch tap zones.
#include "mirn2/extras/easyInputs/twoTouch.h"

#include "mirn2/core/bind.h"

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/input.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/zones.h"
#include "mirn2/loadMIRN.h"

namespace mirn::easyInputs::twoTouch {

using engine::Args;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// The zone's key handler: its two keys act on it as a touch would begin and end.
Value keyHandler(std::weak_ptr<engine::DisplayObject> wz, std::weak_ptr<engine::Group> wh, TableRef fill,
                 bool debugEn, std::string eventName, std::string key1, std::string key2) {
  // Zone and helper are captured weakly because this function is stored in the zone's own `key`
  // field; a strong reference would make the zone keep itself alive. Every path returns false, so
  // the key event is not claimed.
  return Value(engine::fn([=](const Args& a) {
    auto z = wz.lock();
    auto h = wh.lock();
    TableRef ev = a.size() > 1 ? a[1].table() : nullptr;
    if (!z || !ev || (h && h->get("sleeping").truthy())) return false;
    if (debugLevel() > 1) tbl::dump(ev, "easyInputs.twoTouch()");
    std::string key = ev->str("keyName"), phase = ev->str("phase");
    if (key != key1 && key != key2) return false;
    if (phase == "down" && ev->get("isRepeat").truthy()) return false;  // the press began at the first down
    if (phase == "down") {
      if (debugEn) zones::paintWhite(z);
      // A key press becomes "began" and its release "ended", the phases a finger would give, so
      // listeners to the zone's event need one code path for both.
      zones::postKey(eventName, ev, "began");
    } else if (phase == "up") {
      if (debugEn) zones::paint(z, fill);
      zones::postKey(eventName, ev, "ended");
    }
    return false;
  }));
}
}  // namespace

GroupRef create(const GroupRef& group, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  bool debugEn = p->flag("debugEn");
  // At the default alpha of 0 the zones are invisible yet still take touches, because zones::make
  // marks its rectangle isHitTestable.
  double alpha = p->num("alpha", debugEn ? 0.25 : 0);
  bool keyboardEn = p->flag("keyboardEn");
  TableRef leftFill = p->sub("leftFill") ? p->sub("leftFill") : colorList(0, 0, 1);
  TableRef rightFill = p->sub("rightFill") ? p->sub("rightFill") : colorList(1, 0, 0);
  std::string leftName = p->str("leftEventName", "onTwoTouchLeft");
  std::string rightName = p->str("rightEventName", "onTwoTouchRight");
  engine::input::setMultitouch(true);  // each half serves a finger of its own

  GroupRef helper = engine::newGroup(group ? group : engine::stage());
  std::weak_ptr<engine::Group> wh = helper;
  // Both zones share this one test, and the flag lives on the helper. It is nil until sleep is
  // first called, which reads as awake.
  auto sleeping = [wh] {
    auto h = wh.lock();
    return h && h->get("sleeping").truthy();
  };
  // Each zone is half the width and centred a quarter of it from the middle. With centerX 240 and
  // fullw 480, the left zone is centred at 120 and covers 0 to 240, the right one at 360 and
  // covers 240 to 480.
  ObjRef left = zones::make(helper, centerX - fullw / 4, centerY, fullw / 2, fullh,
                            {leftName, leftFill, alpha, debugEn, sleeping});
  ObjRef right = zones::make(helper, centerX + fullw / 4, centerY, fullw / 2, fullh,
                             {rightName, rightFill, alpha, debugEn, sleeping});
  // If either zone is missing, the helper is returned as a bare group, without fields, methods or
  // key listeners.
  if (!left || !right) return helper;
  left->set("myEventName", leftName);
  left->set("myFill", Value(leftFill));
  right->set("myEventName", rightName);
  right->set("myFill", Value(rightFill));
  helper->set("left", Value(left));
  helper->set("right", Value(right));

  std::weak_ptr<engine::DisplayObject> wl = left, wr = right;
  // The helper's methods (its arguments, the helper first, are not read).
  bind::add(helper, {
      {"sleep", bind::fn([wh] {
         if (auto h = wh.lock()) h->set("sleeping", true);
       })},
      {"wake", bind::fn([wh] {
         if (auto h = wh.lock()) h->set("sleeping", false);
       })},
      {"destroy", bind::fn([wh, wl, wr] {
         if (debugLevel() > 0) engine::logLine("twoTouch() - destroy()");
         // The listener is the zone itself, so the same zone value given to listen must be given
         // here. Clearing `destroy` afterwards makes the finalize handler skip a helper that was
         // already destroyed by hand.
         if (auto z = wl.lock()) ignore("key", Value(z));
         if (auto z = wr.lock()) ignore("key", Value(z));
         if (auto h = wh.lock()) h->fields()->set("destroy", Value());
       })},
  });
  zones::destroyOnRemoval(helper);

  if (keyboardEn) {
    // The handler goes into the `key` field before the zone is registered as a listener, so no key
    // event can find the field empty.
    left->set("key", keyHandler(wl, wh, leftFill, debugEn, leftName, "a", "left"));
    right->set("key", keyHandler(wr, wh, rightFill, debugEn, rightName, "d", "right"));
    listen("key", Value(left));
    listen("key", Value(right));
  }
  return helper;
}

TableRef moduleTable() { return zones::schemeTable(create); }

namespace {
// The constant exists for its initialiser, which registers the module during static
// initialisation.
const bool reg = zones::registerScheme("mirn2/extras/easyInputs/twoTouch", "twoTouch", moduleTable);
}  // namespace

}  // namespace mirn::easyInputs::twoTouch
