// The AdMob wrapper: the platform's ids, three flags on every load, fake ads in the simulator.
#include "mirn2/extras/adHelpers/adMobHelper.h"

#include "engine/display/display.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::adMobHelper {

using engine::Table;

namespace {

// These values fill the settings on reset, and the params of prepare are written over them, so a
// key left out there keeps its value from here. The ad ids have no default and must come with the
// params.
TableRef defaults() {
  return Table::make({{"testMode", true}, {"initDelay", 30}, {"verbose", false}, {"fakeBannerHeight", 72},
                      {"hasUserConsent", false}, {"childSafe", false}, {"designedForFamilies", false},
                      {"videoAdVolume", 1}});
}

// Either flag selects the Android ids; with neither set, the ios ones are used.
bool android() { return onAndroid || targetAndroid; }
// The settings key is the platform prefix joined to `what`: "BannerID" becomes "androidBannerID"
// or "iosBannerID".
Value id(const char* what) {
  return wrapper().settings()->get(std::string(android() ? "android" : "ios") + what);
}

// The flags are read from the settings at each load, so a changed setting counts from the next
// load on.
TableRef loadParams(const char* idKey) {
  auto& s = wrapper().settings();
  auto p = Table::make({{"childSafe", s->get("childSafe")}, {"designedForFamilies", s->get("designedForFamilies")},
                        {"hasUserConsent", s->get("hasUserConsent")}});
  p->set("adUnitId", id(idKey));
  return p;
}


void load(const char* type, const char* idKey, const Value& listener) {
  auto& w = wrapper();
  if (!w.prepared()) return;
  // The first letter of type alone picks the traced name, so type must not be empty.
  w.trace(std::string("load") + (type[0] == 'b' ? "Banner" : "Interstitial"), {listener});
  if (onSimulator) {
    // The listener runs before load returns and gets no event, while on a device it is called
    // later with the event table. It has to cope with both.
    if (listener.isFunction()) listener.call();
    return;
  }
  // Registered before the load starts, so an event raised during the load finds it. Banner and
  // interstitial share this one "loaded" slot: a later load with a listener replaces the earlier
  // one, and a load without one leaves it in place.
  w.setLoadedListener(listener);
  w.plugin().load(type, loadParams(idKey));
}

}  // namespace

// Built on first use, and the same object is returned from then on, so its address stays valid for
// the list of wrappers and the callbacks that capture it.
adHelpers::Wrapper& wrapper() {
  static adHelpers::Wrapper w("adMobHelper", "admob", defaults());
  return w;
}

void prepare(bool enabled, const TableRef& params) {
  auto& w = wrapper();
  // Set before w.prepare, because the delayed init calls it. It runs only then, when the params
  // are already merged into the settings.
  w.initParams = [] {
    auto& s = wrapper().settings();
    auto p = Table::make({{"testMode", s->get("testMode")}, {"videoAdVolume", s->get("videoAdVolume")}});
    p->set("appId", id("AppID"));
    return p;
  };
  w.prepare(enabled, params);
}

void disableModule(bool doCleaning) { wrapper().disableModule(doCleaning); }
void listen(const std::string& name, const Value& fn) { wrapper().listen(name, fn); }
void ignore(const std::string& name) { wrapper().ignore(name); }
void ignoreAll() { wrapper().ignoreAll(); }
void loadBanner(const Value& listener) { load("banner", "BannerID", listener); }
void loadInterstitial(const Value& listener) { load("interstitial", "InterstitialID", listener); }

Value isLoaded(const std::string& adType) {
  auto& w = wrapper();
  if (!w.prepared()) return Value();
  w.trace("isLoaded", {Value(adType)});
  if (onSimulator) return Value(true);
  return Value(w.plugin().isLoaded(adType));
}

Value height() {
  auto& w = wrapper();
  if (!w.prepared()) return Value();
  // The configured height is answered whether or not a fake banner is on screen.
  if (onSimulator) return w.settings()->get("fakeBannerHeight");
  return Value(w.plugin().height());
}

Value setVideoAdVolume(double volume) {
  auto& w = wrapper();
  if (!w.prepared()) return Value();
  w.trace("setVideoAdVolume", {Value(volume)});
  if (onSimulator) return Value();
  return Value(w.plugin().setVideoAdVolume(volume));
}

void showBanner(const Value& position, const Value& bgColor) {
  auto& w = wrapper();
  if (!w.prepared()) return;
  Value pos = position.isNil() ? Value("bottom") : position;
  w.trace("showBanner", {pos, bgColor});
  if (onSimulator) {
    // Arguments go by position: provider, id, position, placement (nil here), height, width. With
    // the fakes off nothing is drawn.
    if (auto f = adHelpers::Wrapper::fakes())
      f->get("showBanner").call(
          {Value("adMob"), id("BannerID"), pos, Value(), w.settings()->get("fakeBannerHeight"), Value(fullw)});
    return;
  }
  w.plugin().show("banner", Table::make({{"y", pos}, {"bgColor", bgColor}}));
}

void showInterstitial(const Value& onClosed) {
  auto& w = wrapper();
  if (!w.prepared()) return;
  // `done` must be callable: the fake screen refuses to show without a function, and with the
  // fakes off it is called directly. The trace still prints what the caller gave.
  Value done = onClosed.isFunction() ? onClosed : Value(engine::fn([] {}));
  w.trace("showInterstitial", {onClosed});
  w.showInterstitial(done, {Value("adMob"), id("InterstitialID"), done, Value()}, nullptr);
}

void hideBanner() { wrapper().hideBanner(); }

TableRef moduleTable() {
  auto t = Table::make();
  // Goes through this namespace's prepare, not the wrapper's own, as only this one sets
  // initParams.
  wrapper().addCommonMembers(t, [](bool e, const TableRef& p) { prepare(e, p); });
  bind::add(t, {
      {"loadBanner", bind::fn(loadBanner)},
      {"loadInterstitial", bind::fn(loadInterstitial)},
      // The ad type is the text of any value as the trace prints it (nil: "nil").
      {"isLoaded", bind::fn([](const bind::Printed& adType) { return isLoaded(adType); })},
      {"height", bind::fn(height)},
      // By name a volume left out (or not a number) is full volume.
      {"setVideoAdVolume", bind::fn(setVideoAdVolume, 1.0)},
      {"showBanner", bind::fn(showBanner)},
      {"showInterstitial", bind::fn(showInterstitial)},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/adHelpers/adMobHelper", [] {
  TableRef t = moduleTable();
  kit()->set("adMobHelper", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::adMobHelper
