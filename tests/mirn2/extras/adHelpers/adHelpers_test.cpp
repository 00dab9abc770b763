// The ad wrappers against the ad plugin stand-in (device profiles) and the fake ad screens
// (the simulator), rendered headless.
#include <gtest/gtest.h>

#include "engine/platform/ads.h"
#include "engine/ui/alert.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/adHelpers/adMobHelper.h"
#include "mirn2/extras/adHelpers/appLovinHelper.h"
#include "mirn2/extras/adHelpers/fakeAdsHelper.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;
namespace adMob = mirn::adMobHelper;
namespace appLovin = mirn::appLovinHelper;
namespace fake = mirn::fakeAdsHelper;

namespace {

// The "device" environment is what makes the wrappers talk to the plugin; the default profile runs
// as the simulator.
DeviceProfile androidPhone() {
  DeviceProfile d;
  d.environment = "device";
  d.platformName = "Android";
  d.buildPlatform = "android";
  return d;
}

// The app with the kit's globals computed for the profile, and the fake module loaded or not.
struct Ads {
  // The app is a member, so it exists before the constructor body runs. computeVariables is then
  // called explicitly so that values such as mirn::top and mirn::onDevice follow this test's
  // profile.
  zvtest::HeadlessApp app;
  explicit Ads(const DeviceProfile& d = {}, bool withFake = true) : app(zvtest::HeadlessOptions{.device = d}) {
    require("mirn2/loadMIRN");
    require("mirn2/core/variables");
    mirn::computeVariables();
    // The wrappers and the fake screens are one per process: each test starts them afresh.
    mirn::adHelpers::resetAll();
    fake::reset();
    if (withFake) require("mirn2/extras/adHelpers/fakeAdsHelper");
    else unrequire("mirn2/extras/adHelpers/fakeAdsHelper");  // as in a run that never loaded it
    require("mirn2/extras/adHelpers/adMobHelper");
    require("mirn2/extras/adHelpers/appLovinHelper");
  }
};

// The function keeps a reference to n, so n must live for as long as the callback can still be
// called.
Value counter(int& n) {
  return Value(fn([&n] { ++n; }));
}

// The phases a listener saw.
struct Phases {
  std::vector<std::string> seen;
  Value fn;
  Phases() {
    // The member fn hides engine::fn in here, hence the qualified name.
    fn = Value(engine::fn([this](const Args& a) {
      if (auto e = arg(a, 0).table()) seen.push_back(e->str("phase") + (e->flag("isError") ? "!" : ""));
    }));
  }
};

// No time is advanced between the taps, so both fall at the same moment of the virtual clock.
void doubleTap(double x, double y) {
  input::tap(x, y);
  input::tap(x, y);
}

}  // namespace

TEST(AdHelpers, NothingWorksBeforePrepareAndASecondPrepareChangesNothing) {
  Ads ads;
  int closed = 0;
  // Before prepare the answer is nil rather than false, so a caller can tell "not ready" from "not
  // loaded".
  EXPECT_TRUE(adMob::isLoaded("banner").isNil());
  EXPECT_TRUE(adMob::height().isNil());
  EXPECT_TRUE(appLovin::isLoaded("interstitial").isNil());
  adMob::showInterstitial(counter(closed));
  appLovin::showInterstitial(counter(closed));
  ads.app.advance(100);
  // The callbacks are dropped, not kept for later: time passes and neither is called.
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(mirn::kit()->sub("adMobHelper")->get("disableModule").isNil());  // not offered yet

  mirn::kit()->sub("adMobHelper")->get("prepare").call({Value(true), Value(Table::make({{"fakeBannerHeight", 90}}))});
  EXPECT_TRUE(mirn::kit()->sub("adMobHelper")->get("disableModule").isFunction());
  // Neither the new height nor the false has any effect on a prepared wrapper, so the height stays
  // at 90.
  adMob::prepare(true, Table::make({{"fakeBannerHeight", 10}}));
  adMob::prepare(false);
  EXPECT_EQ(adMob::height(), Value(90));
  EXPECT_EQ(adMob::isLoaded("banner"), Value(true));  // the simulator's answer

  // Disabled is final: nothing answers, prepare included.
  adMob::disableModule(false);
  EXPECT_TRUE(adMob::height().isNil());
  adMob::prepare(true);
  EXPECT_TRUE(adMob::isLoaded("banner").isNil());
  // For a wrapper that isn't prepared yet, a first prepare(false) disables it, and the later true
  // can't undo that.
  appLovin::prepare(false);
  appLovin::prepare(true);
  EXPECT_TRUE(appLovin::isLoaded("banner").isNil());
}

TEST(AdHelpers, SimulatorInterstitialClosesAtOnceOrAfterTheFakesDoubleTap) {
  Ads ads;
  int closed = 0;
  adMob::prepare(true, Table::make({{"iosInterstitialID", "int-ios"}}));
  adMob::showInterstitial(counter(closed));  // switch off: at once
  EXPECT_EQ(closed, 1);

  // The switch is read when an ad is shown, not at prepare: the wrapper prepared above now opens a
  // fake screen without being prepared again.
  mirn::adHelpers::setFakeAdsEnabled(true);
  adMob::showInterstitial(counter(closed));
  ASSERT_NE(fake::interstitial(), nullptr);
  ads.app.advance(100);
  EXPECT_EQ(closed, 1);
  input::tap(320, 480);  // one tap is not enough
  ads.app.advance(400);
  EXPECT_EQ(closed, 1);
  // Three quick taps: closed once.
  input::tap(320, 480);
  input::tap(320, 480);
  input::tap(320, 480);
  ads.app.advance(50);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(fake::interstitial(), nullptr);
  // The third tap must not close the ad a second time, not even later, so half a second more is
  // allowed to pass.
  ads.app.advance(500);
  EXPECT_EQ(closed, 2);
}

TEST(AdHelpers, AppLovinTakesAFunctionAsItsOnlyArgument) {
  Ads ads;
  int closed = 0, loaded = 0;
  appLovin::prepare(true);
  appLovin::showInterstitial(counter(closed));
  // In the simulator a load completes within the call itself; loaded is checked without advancing
  // the loop.
  appLovin::loadBanner(counter(loaded));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(loaded, 1);
  // The table form: a function first is the completion too.
  mirn::kit()->sub("appLovinHelper")->get("showInterstitial").call({counter(closed)});
  EXPECT_EQ(closed, 2);
}

TEST(AdHelpers, FakeBannersSitWhereTheirPositionSays) {
  DeviceProfile notch;
  ASSERT_TRUE(findDeviceProfile("notch-phone", notch));
  Ads ads(notch);
  // With an inset of 0 the "top" case couldn't show that the banner stays clear of the notch.
  ASSERT_GT(screen().safeTop, 0);
  mirn::adHelpers::setFakeAdsEnabled(true);
  appLovin::prepare(true, Table::make({{"sdkKey", "key-1"}}));
  struct Case {
    Value position;
    double expectTop;
  };
  double hgt = 100;
  // The table reads mirn::top and the other kit values, so it has to be built after Ads has
  // computed them for this profile. A number given as text counts as a number, and an unknown word
  // puts the banner's centre at y 0, so its top is at -50.
  const Case cases[] = {
      {Value("top"), mirn::top + screen().safeTop},
      {Value(200), 200},
      {Value("200"), 200},
      {Value("center"), mirn::centerY - hgt / 2},
      {Value("bottom"), mirn::bottom - hgt},
      {Value("sideways"), -hgt / 2},
  };
  for (auto& c : cases) {
    appLovin::showBanner(c.position, Value("menu"));
    auto b = fake::banner();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->contentBounds().yMin, c.expectTop, 0.5) << c.position.toString();
    EXPECT_NEAR(b->contentBounds().xMax - b->contentBounds().xMin, 640, 0.5);
  }
  // A loaded size stays for later banners.
  appLovin::loadBanner(Value("mrec"));
  appLovin::showBanner(Value(0));
  // The mrec size is 500 high; placed at 0 it ends at 500, although this showBanner names no size.
  EXPECT_NEAR(fake::banner()->contentBounds().yMax, 500, 0.5);
  // One call is enough after seven shows, so only one banner exists at a time.
  appLovin::hideBanner();
  EXPECT_EQ(fake::banner(), nullptr);
}

TEST(AdHelpers, RewardedFailureCallsNothingAndSuccessCallsItsChoice) {
  Ads ads;
  mirn::adHelpers::setFakeAdsEnabled(true);
  appLovin::prepare(true);
  appLovin::showRewarded(Value("shop"));
  ASSERT_NE(fake::rewarded(), nullptr);
  doubleTap(320, 480);
  ads.app.advance(50);
  EXPECT_EQ(fake::rewarded(), nullptr);
  auto a = alert::currentAlert();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->title, "Select Rewarded Reponse");
  EXPECT_EQ(a->buttons, (std::vector<std::string>{"Failure", "Success"}));
  // Buttons are numbered from 1 in the order of the list: 1 is Failure, 2 is Success.
  EXPECT_TRUE(alert::pressAlertButton(1));  // wrappers give no callbacks: only the alert closes
  ads.app.advance(50);
  EXPECT_FALSE(alert::currentAlert().has_value());

  int success = 0, failure = 0;
  // The fake is called directly here because only this way can callbacks be passed to see which
  // button calls what.
  fake::showRewarded("appLovin", Value("k"), counter(success), counter(failure), Value());
  doubleTap(320, 480);
  ads.app.advance(50);
  EXPECT_TRUE(alert::pressAlertButton(2));
  ads.app.advance(50);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(failure, 0);
}

TEST(AdHelpers, FakeScreensSwallowTouchesAndStayOnTop) {
  Ads ads;
  int under = 0;
  // This covers the whole 640 x 960 stage, so any tap that the fake lets through is counted.
  auto r = newRect(nullptr, 320, 480, 640, 960);
  r->addEventListener("tap", Value(fn([&under] {
                        ++under;
                        return true;
                      })));
  mirn::adHelpers::setFakeAdsEnabled(true);
  adMob::prepare(true, Table::make({{"iosBannerID", "b-ios"}, {"androidBannerID", "b-and"}}));
  adMob::showBanner();
  auto later = newRect(nullptr, 320, 900, 640, 200);  // made after the banner, still beneath it
  later->addEventListener("tap", Value(fn([&under] {
                            ++under;
                            return true;
                          })));
  ads.app.frame();
  input::tap(320, 960 - 20);  // on the banner at the bottom
  EXPECT_EQ(under, 0);
  // This point is above the banner and above the later rectangle, which spans 800 to 1000, so only
  // the full-size one hears it and the count is exactly 1.
  input::tap(320, 100);
  EXPECT_EQ(under, 1);
  ads.app.frame();
  auto px = ads.app.pixel(320, 960 - 5);
  // The grey is checked within 12 per channel, at a point where the banner overlaps both
  // rectangles.
  EXPECT_TRUE(zvtest::near(px, {128, 128, 128, 255}, 12)) << int(px[0]);
  ads.app.screenshot(ads.app.tempPath("fake-banner.png"));
}

TEST(AdHelpers, DeviceInitialisesAfterTheDelayAndFansEveryEventOut) {
  Ads ads(androidPhone());
  // Off a device the simulator would answer and the plugin would get no calls, so the rest would
  // test nothing.
  ASSERT_TRUE(mirn::onDevice);
  auto& p = ads::plugin("admob");
  adMob::prepare(true, Table::make({{"androidAppID", "app-and"}, {"iosAppID", "app-ios"}, {"initDelay", 100},
                                    {"androidBannerID", "ban-and"}, {"childSafe", true}}));
  // After 60 ms of the 100 ms delay nothing may have been called; at 120 ms init has been, exactly
  // once.
  ads.app.advance(60);
  EXPECT_TRUE(p.calls().empty());
  ads.app.advance(60);
  ASSERT_EQ(p.calls(), (std::vector<std::string>{"init"}));
  // Both platforms' IDs were given, and the Android profile picks its own.
  EXPECT_EQ(p.lastParams()->str("appId"), "app-and");
  ads.app.advance(50);
  EXPECT_FALSE(adMob::wrapper().hasListener("init"));  // removed on the first init event

  Phases first, second;
  adMob::listen("loaded", first.fn);
  adMob::listen("loaded", second.fn);  // replaces the first
  adMob::loadBanner();
  EXPECT_EQ(p.calls().back(), "load banner");
  EXPECT_EQ(p.lastParams()->str("adUnitId"), "ban-and");
  EXPECT_TRUE(p.lastParams()->flag("childSafe"));
  adMob::showBanner(Value("top"));
  ads.app.advance(50);
  EXPECT_TRUE(first.seen.empty());
  // A single listener hears the events of the load and of the show, in order.
  EXPECT_EQ(second.seen, (std::vector<std::string>{"loaded", "displayed"}));
  EXPECT_EQ(adMob::isLoaded("banner"), Value(true));
  EXPECT_EQ(adMob::height(), Value(50));
}

TEST(AdHelpers, AFailedInitialisationDisablesForGood) {
  Ads ads(androidPhone());
  auto& p = ads::plugin("applovin");
  // The failure has to be arranged before prepare, which leads to the init call.
  p.setError("init", true);
  Phases seen;
  appLovin::prepare(true, Table::make({{"sdkKey", "k"}, {"hasUserConsent", true}}));
  // This listener belongs to the caller and is registered before the failure arrives; the count of
  // 0 below shows that disabling removes such listeners along with the wrapper's own.
  appLovin::listen("watch", seen.fn);
  ads.app.advance(100);
  EXPECT_EQ(appLovin::wrapper().state(), mirn::adHelpers::Wrapper::State::Disabled);
  EXPECT_EQ(appLovin::wrapper().listenerCount(), 0u);
  // Consent was passed to prepare but never reaches the plugin, as it is handed over only after
  // init succeeds.
  EXPECT_FALSE(p.consent());
  EXPECT_TRUE(appLovin::isLoaded("banner").isNil());
}

TEST(AdHelpers, DeviceInterstitialWaitsForClosedAndAnErrorEndsTheWait) {
  Ads ads(androidPhone());
  auto& p = ads::plugin("applovin");
  appLovin::prepare(true, Table::make({{"hasUserConsent", true}}));
  ads.app.advance(100);
  EXPECT_TRUE(p.consent());  // given after a good initialisation
  int closed = 0;
  appLovin::loadInterstitial();
  ads.app.advance(50);
  appLovin::showInterstitial(Value("level"), counter(closed));
  EXPECT_EQ(p.lastParams()->str("placement"), "level");
  ads.app.advance(50);
  // The ad has been displayed by now, but only its closing counts, so the one-time "closed"
  // listener is still waiting.
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(appLovin::wrapper().hasListener("closed"));
  p.close("interstitial");
  ads.app.advance(50);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(appLovin::wrapper().hasListener("closed"));

  // Shown without a load: the plugin fails, the wait ends, onClosed is not called.
  appLovin::showInterstitial(counter(closed));
  ads.app.advance(50);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(appLovin::wrapper().hasListener("closed"));

  // Rewarded: "rewarded" is asked as "rewardedVideo"; its reward reaches the caller's listener.
  Phases mine;
  appLovin::listen("mine", mine.fn);
  appLovin::loadRewarded();
  ads.app.advance(50);
  EXPECT_EQ(appLovin::isLoaded("rewarded"), Value(true));
  appLovin::showRewarded(Value("shop"));
  ads.app.advance(50);
  p.reward("rewardedVideo");
  p.close("rewardedVideo");
  ads.app.advance(50);
  // The one listener hears the whole life of the ad in order, and since no onClosed was passed, no
  // "closed" listener is left over.
  EXPECT_EQ(mine.seen, (std::vector<std::string>{"loaded", "displayed", "reward", "closed"}));
  EXPECT_FALSE(appLovin::wrapper().hasListener("closed"));
}

TEST(AdHelpers, ListenersThatRemoveThemselvesDoNotDisturbTheFanOut) {
  Ads ads(androidPhone());
  auto& p = ads::plugin("admob");
  adMob::prepare(true);
  ads.app.advance(100);
  int a = 0, b = 0, c = 0;
  // Listeners change the list while the event is being delivered: a removes itself and b, and c
  // removes all of them. The counts hold whatever the order, provided that delivery runs over a
  // list fixed when the event arrived.
  adMob::listen("a", Value(fn([&] {
                  ++a;
                  adMob::ignore("a");
                  adMob::ignore("b");
                })));
  adMob::listen("b", Value(fn([&] { ++b; })));
  adMob::listen("c", Value(fn([&] {
                  ++c;
                  adMob::ignoreAll();
                })));
  p.emit("loaded", "banner", false);
  ads.app.advance(50);
  // Every listener registered when the event arrived hears it once; then none is left.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(adMob::wrapper().listenerCount(), 0u);
}

TEST(AdHelpers, VerboseTracesEachOperation) {
  Ads ads;
  zvtest::LogCapture log;
  adMob::prepare(true, Table::make({{"verbose", true}}));
  adMob::loadInterstitial();
  adMob::isLoaded("interstitial");
  adMob::height();
  EXPECT_TRUE(log.has("adMobHelper: prepare()"));
  // An argument left out is traced as nil.
  EXPECT_TRUE(log.has("adMobHelper: loadInterstitial(nil)"));
  EXPECT_TRUE(log.has("adMobHelper: isLoaded(interstitial)"));
  // height() was called above too, but it writes no trace line.
  EXPECT_FALSE(log.has("height"));
}

TEST(AdHelpers, WithoutTheFakeModuleTheSimulatorShowsNothing) {
  Ads ads({}, false);
  mirn::adHelpers::setFakeAdsEnabled(true);
  int closed = 0;
  appLovin::prepare(true);
  appLovin::showBanner();
  appLovin::showRewarded();
  appLovin::showInterstitial(counter(closed));
  // onClosed is still called at once, so code waiting for the ad to close goes on even though no
  // screen was shown.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(stage()->numChildren(), 0);
}
