// The banner, interstitial and rewarded-video ad wrapper for the AppLovin service (module
// mirn2/extras/adHelpers/appLovinHelper, `mirn.appLovinHelper`). In the simulator it shows the
// fake ads of fakeAdsHelper when the fake-ad switch is on; on a device it drives the ad plugin.
//
//   appLovinHelper::prepare(true, Table::make({{"sdkKey", key}}));
//   appLovinHelper::loadRewarded();  appLovinHelper::showRewarded("shop");
//
// Every operation does nothing (and returns nil) before prepare(true, ...) or once disabled.
// The SDK key defaults to the ZV_APPLOVIN_SDK_KEY setting, else a placeholder.
#pragma once
#include "mirn2/extras/adHelpers/wrapper.h"

namespace mirn::appLovinHelper {

using engine::TableRef;
using engine::Value;

void prepare(bool enabled, const TableRef& params = nullptr);
void disableModule(bool doCleaning = false);
void listen(const std::string& name, const Value& fn);
void ignore(const std::string& name);
void ignoreAll();
// (bannerSize, listener), or (listener) when the first argument is a function.
void loadBanner(const Value& bannerSizeOrListener = Value(), const Value& listener = Value());
void loadInterstitial(const Value& listener = Value());
void loadRewarded(const Value& listener = Value());
Value isLoaded(const std::string& adType);
void showBanner(const Value& position = Value(), const Value& placement = Value());
// (placement, onClosed), or (onClosed) when the first argument is a function.
void showInterstitial(const Value& placementOrOnClosed = Value(), const Value& onClosed = Value());
void showRewarded(const Value& placement = Value());
void hideBanner();

adHelpers::Wrapper& wrapper();
TableRef moduleTable();

}  // namespace mirn::appLovinHelper
