// The banner and interstitial ad wrapper for the AdMob service (module
// mirn2/extras/adHelpers/adMobHelper, `mirn.adMobHelper`). In the simulator it shows the fake
// ads of fakeAdsHelper when the fake-ad switch is on; on a device it drives the ad plugin.
//
//   adMobHelper::prepare(true, Table::make({{"androidBannerID", "..."}, {"enableFakeAds", true}}));
//   adMobHelper::loadBanner();  adMobHelper::showBanner("bottom");
//   adMobHelper::showInterstitial(Value(fn([] { nextLevel(); })));
//
// Every operation does nothing (and returns nil) before prepare(true, ...) or once disabled.
#pragma once
#include "mirn2/extras/adHelpers/wrapper.h"

namespace mirn::adMobHelper {

using engine::TableRef;
using engine::Value;

void prepare(bool enabled, const TableRef& params = nullptr);
void disableModule(bool doCleaning = false);
void listen(const std::string& name, const Value& fn);
void ignore(const std::string& name);
void ignoreAll();
void loadBanner(const Value& listener = Value());
void loadInterstitial(const Value& listener = Value());
Value isLoaded(const std::string& adType);
Value height();
Value setVideoAdVolume(double volume);
void showBanner(const Value& position = Value(), const Value& bgColor = Value());
void showInterstitial(const Value& onClosed = Value());
void hideBanner();

adHelpers::Wrapper& wrapper();
TableRef moduleTable();

}  // namespace mirn::adMobHelper
