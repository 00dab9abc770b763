// Grey stand-in ad screens (module mirn2/extras/adHelpers/fakeAdsHelper, `mirn.fakeAdsHelper`)
// that the ad wrappers show in the simulator instead of real ads: a banner tray, and
// full-screen interstitial and rewarded screens closed by a double tap. Each stays above
// everything else and swallows the touches on it; at most one of each kind exists.
//
//   fakeAdsHelper::showBanner("adMob", "banner-id", Value("bottom"), Value(), 72, fullw);
//   fakeAdsHelper::showInterstitial("appLovin", "key", [] { resume(); }, "level-end");
#pragma once
#include <functional>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::fakeAdsHelper {

using engine::TableRef;
using engine::Value;

// position: a number (or numeric text) is the tray's top edge; "top", "center", "bottom";
// nil means "bottom". id and placement may be nil. width 0: the visible width.
inline constexpr double kBannerHeight = 72;
void showBanner(const std::string& provider, const Value& id, const Value& position, const Value& placement,
                double height = kBannerHeight, double width = 0);
void hideBanner();
// onComplete is required: without one nothing is shown (a diagnostic).
void showInterstitial(const std::string& provider, const Value& id, const Value& onComplete, const Value& placement);
// Either callback may be nil.
void showRewarded(const std::string& provider, const Value& id, const Value& onSuccess, const Value& onFailure,
                  const Value& placement);

// The screens now shown (nullptr when none), for tests.
engine::GroupRef banner();
engine::GroupRef interstitial();
engine::GroupRef rewarded();
// Removes the screens shown and reads the top inset again, as at the module's load (tests).
void reset();

TableRef moduleTable();

}  // namespace mirn::fakeAdsHelper
