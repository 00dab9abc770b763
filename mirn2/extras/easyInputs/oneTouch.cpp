// The one-touch tap zone.
#include "mirn2/extras/easyInputs/oneTouch.h"

#include "engine/events.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/modules.h"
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

GroupRef create(const GroupRef& group, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  bool debugEn = p->flag("debugEn");
  TableRef fill = p->sub("fill") ? p->sub("fill") : colorList(1, 0, 0);
  double alpha = p->num("alpha", debugEn ? 0.25 : 0);
  std::string eventName = p->str("eventName", "onOneTouch");
  bool keyboardEn = p->flag("keyboardEn"), appleTVEn = p->flag("appleTVEn");

  GroupRef helper = engine::newGroup(group ? group : engine::stage());
  zones::ZoneSettings settings{eventName, fill, alpha, debugEn, nullptr};
  auto proxyHolder = std::make_shared<std::weak_ptr<engine::DisplayObject>>();
  settings.sleeping = [proxyHolder] {
    auto z = proxyHolder->lock();
    return z && z->get("sleeping").truthy();
  };
  ObjRef proxy = zones::make(helper, centerX, centerY, fullw, fullh, settings);
  if (!proxy) return helper;
  *proxyHolder = proxy;
  proxy->set("sleeping", false);
  proxy->set("pressed", false);
  helper->set("proxy", Value(proxy));

  std::weak_ptr<engine::DisplayObject> wp = proxy;
  helper->set("sleep", Value(engine::fn([wp] {
                if (auto z = wp.lock()) z->set("sleeping", true);
              })));
  helper->set("wake", Value(engine::fn([wp] {
                if (auto z = wp.lock()) z->set("sleeping", false);
              })));
  helper->set("getPressed", Value(engine::fn([wp] {
                auto z = wp.lock();
                return z ? z->get("pressed") : Value(false);
              })));
  std::weak_ptr<engine::Group> wh = helper;
  helper->set("destroy", Value(engine::fn([wp, wh] {
                if (debugLevel() > 0) engine::logLine("oneTouch() - destroy()");
                if (auto z = wp.lock()) ignore("key", Value(z));
                // Through the field table: the group may be on its way out already.
                if (auto h = wh.lock()) h->fields()->set("destroy", Value());
              })));
  zones::destroyOnRemoval(helper);

  if (keyboardEn || appleTVEn) {
    proxy->set("key", Value(engine::fn([wp, fill, debugEn, eventName, keyboardEn, appleTVEn](const Args& a) {
                 auto z = wp.lock();
                 Value self = a.empty() ? Value() : a[0];
                 TableRef ev = a.size() > 1 ? a[1].table() : nullptr;
                 if (!z || !z->isValid()) {
                   autoIgnore("key", z ? Value(z) : self);
                   return false;
                 }
                 if (!ev || z->get("sleeping").truthy()) return false;
                 if (debugLevel() > 1) tbl::dump(ev, "easyInputs.oneTouch()");
                 std::string key = ev->str("keyName"), phase = ev->str("phase");
                 if (keyboardEn && (key == "w" || key == "up")) {
                   if (phase == "down") {
                     z->set("pressed", true);
                     if (debugEn) zones::paintWhite(z);
                     zones::postKey(eventName, ev, "began");
                   } else if (phase == "up") {
                     z->set("pressed", false);
                     if (debugEn) zones::paint(z, fill);
                     zones::postKey(eventName, ev, "ended");
                   }
                 } else if (appleTVEn && key == "buttonZ" && phase == "down") {
                   // The remote sends no release worth waiting for: the press shows briefly.
                   z->set("pressed", true);
                   if (debugEn) zones::paintWhite(z);
                   zones::postKey(eventName, ev, "began");
                   mirn::timer::performWithDelay(100, [wp, fill] {
                     if (auto zz = wp.lock(); zz && zz->isValid()) zones::paint(zz, fill);
                   });
                 }
                 return false;
               })));
    listen("key", Value(proxy));
  }
  return helper;
}

TableRef moduleTable() { return zones::schemeTable(create); }

namespace {
const bool reg = zones::registerScheme("mirn2/extras/easyInputs/oneTouch", "oneTouch", moduleTable);
}  // namespace

}  // namespace mirn::easyInputs::oneTouch
