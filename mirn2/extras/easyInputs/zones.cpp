// The tap zone shared by the one-touch and two-touch schemes.
#include "mirn2/extras/easyInputs/zones.h"

#include "mirn2/core/bind.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/extensions/timer.h"
#include "mirn2/core/functions.h"
#include "mirn2/loadMIRN.h"

namespace mirn::easyInputs {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

// Whichever scheme asks first creates the table and later ones find it in the kit, so the order in
// which schemes load does not matter.
TableRef schemes() {
  TableRef t = kit()->sub("easyInputs");
  if (!t) {
    t = Table::make();
    kit()->set("easyInputs", Value(t));
  }
  return t;
}

namespace zones {

// A fill that is missing or does not convert to a colour leaves the zone as it is; the red
// starting value of c is never painted.
void paint(const ObjRef& zone, const TableRef& fill) {
  engine::Color c{1, 0, 0, 1};
  if (zone && zone->isValid() && fill && engine::colorFromValue(Value(fill), c)) zone->setFillColor(c);
}

void paintWhite(const ObjRef& zone) {
  if (zone && zone->isValid()) zone->setFillColor({1, 1, 1, 1});
}

// The deep copy leaves the engine's event unchanged for other key listeners. Its other fields
// stay, so a listener can still read keyName.
void postKey(const std::string& eventName, const TableRef& keyEvent, const char* phase) {
  TableRef copy = tbl::deepCopy(keyEvent);
  copy->set("name", Value());
  copy->set("phase", phase);
  post(eventName, copy);
}

ObjRef make(const engine::GroupRef& group, double x, double y, double w, double h, const ZoneSettings& settings) {
  ObjRef zone = display::newRect(group, x, y,
                                 Table::make({{"w", w},
                                              {"h", h},
                                              {"fill", Value(settings.fill)},
                                              {"alpha", settings.alpha},
                                              {"isHitTestable", true}}));
  if (!zone) return nullptr;
  // The touch handler is stored on the zone, so a strong capture here would be a reference cycle.
  std::weak_ptr<engine::DisplayObject> weak = zone;
  // Settings are captured by value, so the handler may outlive the caller's struct, and changes
  // made to that struct later do not reach it. Anything that must vary has to go through the
  // `sleeping` function.
  zone->set("touch", Value(engine::fn([weak, settings](const Args& a) {
              auto z = weak.lock();
              TableRef ev = a.size() > 1 ? a[1].table() : nullptr;
              if (!z || !ev) return false;
              if (settings.sleeping && settings.sleeping()) return false;
              std::string phase = ev->str("phase");
              int id = static_cast<int>(ev->num("id", 1));
              if (phase == "began") {
                // Focus is taken per touch id: this finger's later events come here even when it
                // slides off the zone, while other fingers stay free for other zones.
                engine::setFocus(z, id);
                z->set("isFocus", true);
                if (settings.trackPressed) z->set("pressed", true);
                if (settings.debugEn) paintWhite(z);
              } else if ((phase == "ended" || phase == "cancelled") && z->get("isFocus").truthy()) {
                // Only a zone that saw the touch begin releases focus and resets its look. An end
                // without that still gets posted below.
                engine::setFocus(nullptr, id);
                z->set("isFocus", false);
                if (settings.trackPressed) z->set("pressed", false);
                if (settings.debugEn) paint(z, settings.fill);
              }
              // Moved events come many times a frame on some devices: one per frame is plenty,
              // and none in a frame that already carried a touch of any kind.
              double frame = static_cast<double>(getFrame());
              // Phases other than "moved" are posted regardless of the frame. Say a touch begins
              // in frame 100: it is posted and __lfc becomes 100, so a move in frame 100 is
              // dropped. The first move in frame 101 is posted, a second one there is dropped, and
              // an "ended" in 101 still goes out.
              if (phase != "moved" || z->get("__lfc") != Value(frame)) {
                // This copy is shallow, unlike the one in postKey, so listeners share any nested
                // tables with the original event; only top-level changes stay private.
                TableRef copy = tbl::shallowCopy(ev);
                copy->set("name", Value());
                post(settings.eventName, copy);
              }
              z->set("__lfc", frame);
              return false;
            })));
  zone->addEventListener("touch", Value(zone));
  return zone;
}

// `destroy` is looked up when the group goes, not now, so a replacement set later is the one that
// runs, and one that has already run and cleared itself is skipped.
void destroyOnRemoval(const engine::GroupRef& helper) {
  std::weak_ptr<engine::Group> weak = helper;
  helper->addEventListener("finalize", Value(engine::fn([weak] {
                             auto h = weak.lock();
                             if (!h) return;
                             Value d = h->get("destroy");
                             if (d.isFunction()) d.call({Value(h)});
                           })));
}

// Builds the zone, then hangs the methods on the helper. The state they use, `sleeping` and
// `pressed`, lives on the zone, unlike in the two-touch scheme, where the helper holds the
// sleeping flag.
ObjRef makeTapZone(const engine::GroupRef& helper, double x, double y, double w, double h, const TapOptions& o) {
  const TableRef& fill = o.fill;
  bool debugEn = o.debugEn, keyboardEn = o.keyboardEn, appleTVEn = o.appleTVEn;
  const std::string& eventName = o.eventName;
  std::string who = o.who;
  ZoneSettings settings{o.eventName, o.fill, o.alpha, o.debugEn, nullptr, o.trackPressed};
  // The sleeping test must ask the zone, but make() copies the settings before the zone exists.
  // The shared holder closes that gap: the copied function sees the zone once it is filled in
  // below, and until then it answers awake. It holds the zone weakly, so the handler does not own
  // its own zone.
  auto proxyHolder = std::make_shared<std::weak_ptr<engine::DisplayObject>>();
  settings.sleeping = [proxyHolder] {
    auto z = proxyHolder->lock();
    return z && z->get("sleeping").truthy();
  };
  ObjRef proxy = make(helper, x, y, w, h, settings);
  if (!proxy) return nullptr;
  *proxyHolder = proxy;
  proxy->set("sleeping", false);
  proxy->set("pressed", false);
  helper->set("proxy", Value(proxy));

  std::weak_ptr<engine::DisplayObject> wp = proxy;
  std::weak_ptr<engine::Group> wh = helper;
  // The helper's methods (its arguments, the helper first, are not read).
  bind::add(helper, {
      {"sleep", bind::fn([wp] {
         if (auto z = wp.lock()) z->set("sleeping", true);
       })},
      {"wake", bind::fn([wp] {
         if (auto z = wp.lock()) z->set("sleeping", false);
       })},
      {"getPressed", bind::fn([wp] {
         auto z = wp.lock();
         // A zone that is gone counts as not pressed. Touches change `pressed` only with
         // trackPressed, whereas the keys change it regardless.
         return z ? z->get("pressed") : Value(false);
       })},
      {"destroy", bind::fn([wp, wh, who] {
         if (debugLevel() > 0) engine::logLine(who + "() - destroy()");
         if (auto z = wp.lock()) ignore("key", Value(z));
         // Through the field table: the group may be on its way out already.
         if (auto h = wh.lock()) h->fields()->set("destroy", Value());
       })},
  });
  destroyOnRemoval(helper);

  if (keyboardEn || appleTVEn) {
    proxy->set("key", Value(engine::fn([wp, fill, debugEn, eventName, keyboardEn, appleTVEn, who](const Args& a) {
                 auto z = wp.lock();
                 Value self = a.empty() ? Value() : a[0];
                 TableRef ev = a.size() > 1 ? a[1].table() : nullptr;
                 if (!z || !z->isValid()) {
                   // The zone is no longer usable, so the listener removes itself. When even the
                   // weak pointer is empty, the listener passed as first argument is what remains
                   // to unregister.
                   autoIgnore("key", z ? Value(z) : self);
                   return false;
                 }
                 if (!ev || z->get("sleeping").truthy()) return false;
                 if (debugLevel() > 1) tbl::dump(ev, "easyInputs." + who + "()");
                 std::string key = ev->str("keyName"), phase = ev->str("phase");
                 // A held key repeats its down: the press began at the first.
                 if (phase == "down" && ev->get("isRepeat").truthy()) return false;
                 if (keyboardEn && (key == "w" || key == "up")) {
                   if (phase == "down") {
                     z->set("pressed", true);
                     if (debugEn) paintWhite(z);
                     postKey(eventName, ev, "began");
                   } else if (phase == "up") {
                     z->set("pressed", false);
                     if (debugEn) paint(z, fill);
                     postKey(eventName, ev, "ended");
                   }
                 } else if (appleTVEn && key == "buttonZ" && phase == "down") {
                   // The remote sends no release worth waiting for: the press shows briefly.
                   z->set("pressed", true);
                   if (debugEn) paintWhite(z);
                   postKey(eventName, ev, "began");
                   // The zone can be removed during these 100 milliseconds, so the timer holds it
                   // weakly and checks isValid before painting.
                   mirn::timer::performWithDelay(100, [wp, fill] {
                     if (auto zz = wp.lock(); zz && zz->isValid()) paint(zz, fill);
                   });
                 }
                 return false;
               })));
    listen("key", Value(proxy));
  }
  return proxy;
}

TableRef schemeTable(engine::GroupRef (*create)(const engine::GroupRef&, const TableRef&)) {
  auto t = Table::make();
  bind::add(t, {{"create", bind::fn(create)}});
  return t;
}

bool registerScheme(const char* modulePath, const char* name, TableRef (*moduleTable)()) {
  // name is kept as a bare pointer, so it must outlive the registration; a string literal does.
  // The loader returns the same table it stores in the kit, so both routes reach one object.
  return engine::registerModule(modulePath, [name, moduleTable] {
    TableRef t = moduleTable();
    schemes()->set(name, Value(t));
    return Value(t);
  });
}

}  // namespace zones
}  // namespace mirn::easyInputs
