// The AppLovin wrapper: the SDK key, banner sizes, rewarded videos, fake ads in the simulator.
#include "mirn2/extras/adHelpers/appLovinHelper.h"

#include "engine/display/display.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::appLovinHelper {

using engine::Table;

namespace {

// A variable that is set but empty counts as not set and gives the placeholder.
std::string sdkKeySetting() {
  std::string v;
  return engine::getEnv("ZV_APPLOVIN_SDK_KEY", v) && !v.empty() ? v : "YOUR_SDK_KEY";
}

// Evaluated once, when the wrapper is built. A later change of the environment variable is not
// seen, even after a reset, which copies these same defaults again.
TableRef defaults() {
  return Table::make({{"testMode", true}, {"initDelay", 30}, {"verbose", false}, {"fakeBannerHeight", 100},
                      {"fakeBannerWidth", 640}, {"hasUserConsent", false}, {"sdkKey", sdkKeySetting()}});
}

// The fake screens print this key on their id line, since no ids for single ads are kept here.
Value sdkKey() { return wrapper().settings()->get("sdkKey"); }

// Simulated banner sizes; the chosen size stays for later fake banners.
void setFakeSize(const Value& size) {
  // Width and height for each size name.
  static const std::map<std::string, std::pair<double, double>> sizes = {
      {"standard", {640, 100}}, {"leader", {1536, 180}}, {"mrec", {640, 500}}};
  auto it = size.isString() ? sizes.find(size.asString()) : sizes.end();
  // A nil, non-text or unknown size leaves the earlier size in force.
  if (it == sizes.end()) return;
  // Kept in the settings, where showBanner reads it. After "leader" the fake banner is 1536 by
  // 180, and a later loadBanner without a size keeps those numbers.
  wrapper().settings()->set("fakeBannerWidth", it->second.first);
  wrapper().settings()->set("fakeBannerHeight", it->second.second);
}

// `op` and traceArgs serve only the trace; `type` is the name the plugin knows the ad by.
void load(const std::string& op, const std::string& type, const Value& listener, const TableRef& params,
          const std::vector<Value>& traceArgs) {
  auto& w = wrapper();
  if (!w.prepared()) return;
  w.trace(op, traceArgs);
  if (onSimulator) {
    // Called at once and without an event table, unlike the call on a device.
    if (listener.isFunction()) listener.call();
    return;
  }
  // Goes in before the load so that an early event is not missed. A listener that is not a
  // function leaves the previous one registered.
  w.setLoadedListener(listener);
  w.plugin().load(type, params);
}

}  // namespace

adHelpers::Wrapper& wrapper() {
  static adHelpers::Wrapper w("appLovinHelper", "applovin", defaults());
  return w;
}

void prepare(bool enabled, const TableRef& params) {
  auto& w = wrapper();
  w.initParams = [] {
    auto& s = wrapper().settings();
    return Table::make({{"sdkKey", s->get("sdkKey")}, {"testMode", s->get("testMode")}, {"verboseLogging", s->get("verbose")}});
  };
  // Runs when the plugin reports a successful init; after a failed one the wrapper is disabled
  // instead. The consent flag is read at that moment, not when prepare is called.
  w.afterInit = [] { wrapper().plugin().setHasUserConsent(wrapper().settings()->flag("hasUserConsent")); };
  w.prepare(enabled, params);
}

void disableModule(bool doCleaning) { wrapper().disableModule(doCleaning); }
void listen(const std::string& name, const Value& fn) { wrapper().listen(name, fn); }
void ignore(const std::string& name) { wrapper().ignore(name); }
void ignoreAll() { wrapper().ignoreAll(); }

void loadBanner(const Value& bannerSizeOrListener, const Value& listener) {
  // loadBanner(fn) gives a nil size and fn as listener, and a second argument is then ignored;
  // loadBanner("mrec", fn) uses both.
  bool listenerFirst = bannerSizeOrListener.isFunction();
  Value size = listenerFirst ? Value() : bannerSizeOrListener;
  Value l = listenerFirst ? bannerSizeOrListener : listener;
  // load tests this too, but setFakeSize below would already have changed the settings of an
  // unprepared wrapper.
  if (!wrapper().prepared()) return;
  if (onSimulator && adHelpers::Wrapper::fakes()) setFakeSize(size);
  auto p = Table::make();
  // Without a size the key is left out of the params altogether.
  if (!size.isNil()) p->set("bannerSize", size);
  load("loadBanner", "banner", l, p, {size, l});
}

void loadInterstitial(const Value& listener) { load("loadInterstitial", "interstitial", listener, nullptr, {listener}); }
void loadRewarded(const Value& listener) { load("loadRewarded", "rewardedVideo", listener, nullptr, {listener}); }

Value isLoaded(const std::string& adType) {
  auto& w = wrapper();
  if (!w.prepared()) return Value();
  w.trace("isLoaded", {Value(adType)});
  if (onSimulator) return Value(true);
  // The plugin's name for the type is "rewardedVideo", as in loadRewarded; the short "rewarded" is
  // translated and other names pass unchanged.
  return Value(w.plugin().isLoaded(adType == "rewarded" ? "rewardedVideo" : adType));
}

void showBanner(const Value& position, const Value& placement) {
  auto& w = wrapper();
  if (!w.prepared()) return;
  // The default is "top" here, while the AdMob wrapper uses "bottom".
  Value pos = position.isNil() ? Value("top") : position;
  w.trace("showBanner", {pos, placement});
  if (onSimulator) {
    if (auto f = adHelpers::Wrapper::fakes())
      f->get("showBanner").call({Value("appLovin"), sdkKey(), pos, placement,
                                                        w.settings()->get("fakeBannerHeight"),
                                                        w.settings()->get("fakeBannerWidth")});
    return;
  }
  w.plugin().show("banner", Table::make({{"y", pos}, {"placement", placement}}));
}

void showInterstitial(const Value& placementOrOnClosed, const Value& onClosed) {
  auto& w = wrapper();
  if (!w.prepared()) return;
  // The same shift as in loadBanner: a function in first place is the close callback and the
  // placement becomes nil.
  bool fnFirst = placementOrOnClosed.isFunction();
  Value placement = fnFirst ? Value() : placementOrOnClosed;
  Value given = fnFirst ? placementOrOnClosed : onClosed;
  // Replaced by an empty function when missing, because the simulator path needs something it can
  // call.
  Value done = given.isFunction() ? given : Value(engine::fn([] {}));
  w.trace("showInterstitial", {placement, given});
  w.showInterstitial(done, {Value("appLovin"), sdkKey(), done, placement}, Table::make({{"placement", placement}}));
}

void showRewarded(const Value& placement) {
  auto& w = wrapper();
  if (!w.prepared()) return;
  w.trace("showRewarded", {placement});
  if (onSimulator) {
    // Both result callbacks are nil, so the choice offered after the fake video triggers nothing
    // here. With the fakes off nothing is shown.
    if (auto f = adHelpers::Wrapper::fakes())
      f->get("showRewarded").call({Value("appLovin"), sdkKey(), Value(), Value(), placement});
    return;
  }
  // With nil this only fills the "closed" slot. That also replaces a callback still waiting from
  // an earlier interstitial, which would otherwise run when this video closes.
  w.waitForClose(Value());  // what the video yields reaches the caller through its own listeners
  w.plugin().show("rewardedVideo", Table::make({{"placement", placement}}));
}

void hideBanner() { wrapper().hideBanner(); }

TableRef moduleTable() {
  auto t = Table::make();
  wrapper().addCommonMembers(t, [](bool e, const TableRef& p) { prepare(e, p); });
  bind::add(t, {
      {"loadBanner", bind::fn(loadBanner)},
      {"loadInterstitial", bind::fn(loadInterstitial)},
      {"loadRewarded", bind::fn(loadRewarded)},
      // The ad type is the text of any value as the trace prints it (nil: "nil").
      {"isLoaded", bind::fn([](const bind::Printed& adType) { return isLoaded(adType); })},
      {"showBanner", bind::fn(showBanner)},
      {"showInterstitial", bind::fn(showInterstitial)},
      {"showRewarded", bind::fn(showRewarded)},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/adHelpers/appLovinHelper", [] {
  TableRef t = moduleTable();
  kit()->set("appLovinHelper", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::appLovinHelper
