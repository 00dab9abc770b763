// android, easySocial, easyBench and factoryMgr on simulated platforms: back and volume keys
// with the exit alert, the UI-visibility rule, store links, benchmark figures and the factory
// registry.
#include <gtest/gtest.h>

#include "engine/ui/alert.h"
#include "engine/platform/audio.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "engine/platform/url.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/android.h"
#include "mirn2/extras/easyBench.h"
#include "mirn2/extras/easySocial.h"
#include "mirn2/extras/factoryMgr.h"
#include "support/headless.h"
#include "support/log_capture.h"

using engine::Args;
using engine::Table;
using engine::Value;
namespace input = engine::input;

namespace {
// Returns void because ASSERT_TRUE needs that; when it fails it leaves only this function, and the
// calling test goes on. The variables are computed after setSystem so that they are drawn from the
// new profile.
void simulate(const char* profile) {
  engine::DeviceProfile d;
  ASSERT_TRUE(engine::findDeviceProfile(profile, d));
  engine::setSystem(engine::ContentConfig{}, d);
  mirn::computeVariables();
}
Value counter(int& n) {
  // Holds n by reference, so the counter must live as long as anything that may still call the
  // function.
  return Value(engine::fn([&n] { ++n; }));
}
}  // namespace

TEST(Android, BackKeyAsksBeforeLeaving) {
  zvtest::HeadlessApp app({.render = false});
  simulate("android");
  int no = 0, yes = 0;
  // The first callback belongs to NO and the second to YES, in the order of the alert's buttons.
  mirn::android::captureBackButton(counter(no), counter(yes));
  EXPECT_TRUE(input::key("back", "down"));
  ASSERT_TRUE(engine::alert::currentAlert());
  EXPECT_EQ(engine::alert::currentAlert()->title, "EXIT");
  EXPECT_EQ(engine::alert::currentAlert()->buttons, (std::vector<std::string>{"NO", "YES"}));
  // The release is claimed like the press; otherwise half of the back key would still reach the
  // system.
  EXPECT_TRUE(input::key("back", "up"));
  EXPECT_TRUE(input::key("a", "down")) << "every other key is claimed";
  EXPECT_FALSE(input::key("volumeUp", "down")) << "the volume keys are the system's";
  // Buttons count from 1, so this is NO. The frame that follows lets the answer arrive before the
  // counter is read.
  engine::alert::pressAlertButton(1);
  app.frame();
  EXPECT_EQ(no, 1);
  EXPECT_FALSE(engine::exitRequested());
  EXPECT_FALSE(engine::alert::currentAlert());

  input::key("back", "down");
  // YES calls its callback and also asks the app to exit, which NO must not do.
  engine::alert::pressAlertButton(2);
  app.frame();
  EXPECT_EQ(yes, 1);
  EXPECT_TRUE(engine::exitRequested());
}

TEST(Android, VolumeCaptureBlocksOrNotAndNothingRegistersElsewhere) {
  zvtest::HeadlessApp app({.render = false});
  simulate("ios");
  mirn::android::captureBackButton();
  mirn::android::captureVolumeButtons();
  mirn::android::easyAndroidUIVisibility();
  EXPECT_FALSE(input::key("back", "down")) << "on iOS nothing is registered";
  EXPECT_EQ(engine::systemUiVisibility(), "");

  simulate("android");
  // Static: the key listener stays registered after the test, and a later one's keys reach it.
  static int up, down;
  // Set here and not in the declaration, as a static is initialized once and a repeated run in the
  // same process would start from the old counts.
  up = down = 0;
  // With false for block, the callbacks run and the keys still go on to the system, which moves
  // the volume itself.
  mirn::android::captureVolumeButtons(false, counter(up), counter(down));
  engine::audio::setVolume(0.5);
  input::key("volumeUp", "down");
  input::key("volumeUp", "up");
  input::key("volumeDown", "down");
  input::key("volumeDown", "up");
  // A callback is called for the press and for the release, so one stroke of the key counts 2.
  EXPECT_EQ(up, 2);
  EXPECT_EQ(down, 2);
  EXPECT_NEAR(engine::audio::getVolume(), 0.5, 1e-9) << "one step up and one down by the system";

  // Immersive mode is granted from 4.4 on, and 4.1 gets lowProfile in its place. Versions have to
  // be compared as numbers: as text, "10" would sort before "4.4". One that is no number, "x1", is
  // logged and gets the mode that was asked for.
  struct Case {
    const char* profile;
    const char* mode;
  } cases[] = {{"android:4.1", "lowProfile"}, {"android:4.4.2", "immersiveSticky"}, {"android:10", "immersiveSticky"},
               {"android:12.1", "immersiveSticky"}, {"android:x1", "immersiveSticky"}};
  zvtest::LogCapture log;
  for (auto& c : cases) {
    simulate(c.profile);
    mirn::android::easyAndroidUIVisibility("immersiveSticky");
    EXPECT_EQ(engine::systemUiVisibility(), c.mode) << c.profile;
  }
  EXPECT_TRUE(log.has("'x1' is not a number"));
}

TEST(Android, VolumeCaptureByNameBlocksUnlessToldNotToAndCallsOnlyWhatIsGiven) {
  zvtest::HeadlessApp app({.render = false});
  simulate("android");
  Value lib = engine::require("mirn2/extras/android");
  ASSERT_TRUE(lib.isTable());
  static int up;  // the listener outlives the test
  up = 0;
  // Called on the table with block left out: the keys are blocked; only volumeUp has a callback.
  lib.get("captureVolumeButtons")(lib, Value(), counter(up));
  EXPECT_TRUE(input::key("volumeUp", "down"));
  EXPECT_TRUE(input::key("volumeDown", "down"));
  EXPECT_EQ(up, 1);
}

TEST(Social, RateOpensTheStoreOfThePlatformOrNothing) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<std::string> opened;
  // Catches each address and reports it as opened, so no real store is needed.
  engine::setOpenURLHook([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  simulate("phone");
  // This profile has no store, so rate returns false and opens nothing, even with an id.
  EXPECT_FALSE(mirn::social::rate(Table::make({{"id", "1"}})));
  EXPECT_TRUE(opened.empty());
  simulate("ios");
  EXPECT_TRUE(mirn::social::rate(Table::make({{"id", "42"}})));
  simulate("tvos");
  // The name is made fit for an address, in lower case with hyphens for spaces: "My Big Game"
  // becomes "my-big-game". With preProcessed, further down, the caller's text goes in unchanged.
  mirn::social::rate(Table::make({{"id", "7"}, {"appName", "My Big Game"}}));
  mirn::social::setStorePrefix(mirn::social::Store::AppleTV, "https://tv.example.org");
  mirn::social::rate(Table::make({{"id", "7"}, {"appName", "Kept As Is"}, {"preProcessed", true}}));
  // The final "8" is a literal of its own because a hexadecimal escape takes in every hex digit
  // that follows, so "\x8B" and 8 written together would be read as one number. The bytes before
  // it are two invisible characters, U+200C and U+200B.
  EXPECT_EQ(opened, (std::vector<std::string>{"zvstore://ios/app/id42?onlyLatestVersion=false",
                                              "zvstore://tvos/us/app/my-big-game/id7?mt=\xE2\x80\x8C\xE2\x80\x8B" "8",
                                              "https://tv.example.org/us/app/Kept As Is/id7?mt=\xE2\x80\x8C\xE2\x80\x8B" "8"}));
  // The hook refers to the local list, so it must be removed before the test returns.
  engine::setOpenURLHook(nullptr);
}

TEST(EasyBench, FiguresRoundingAndZeroElapsedTime) {
  zvtest::HeadlessApp app({.render = false});
  namespace b = mirn::easyBench;
  b::start();
  b::stop();
  auto m = b::getMetrics(1000);
  EXPECT_EQ(m.ms, 0);
  EXPECT_EQ(m.perMs, 0) << "no time: a rate of 0, never infinity";
  EXPECT_EQ(m.perSecond, 0);
  b::start();
  app.advance(250);
  b::stop();
  // For 1000 runs in 250 ms with one decimal: 0.25 s is rounded to 0.3, 1000 / 250 gives 4 per ms,
  // and that makes 4000 per second.
  m = b::getMetrics(1000, 1);
  EXPECT_EQ(m.ms, 250);
  EXPECT_EQ(m.seconds, 0.3);
  EXPECT_EQ(m.perMs, 4);
  EXPECT_EQ(m.perSecond, 4000);

  // The measured functions move the virtual clock by their own cost.
  auto ab = b::measureABTime([&] { engine::advance(200); }, [&] { engine::advance(100); });
  EXPECT_EQ(ab.time1, 200);
  EXPECT_EQ(ab.time2, 100);
  EXPECT_EQ(ab.delta, 100);
  EXPECT_EQ(ab.speedup, 100);
  // The third argument is the number of runs, and the times are totals: 3 times 10 ms is 30.
  auto same = b::measureABTime([&] { engine::advance(10); }, [&] { engine::advance(10); }, 3);
  EXPECT_EQ(same.time1, 30);
  EXPECT_EQ(same.speedup, 0);
  // The result fits a difference taken against the shorter time: -100 of 100 ms gives -100, where
  // against the second time, 200, it would be -50.
  EXPECT_EQ(b::measureABTime([&] { engine::advance(100); }, [&] { engine::advance(200); }).speedup, -100);

  // The change is counted from the call before, so the first has nothing to compare with and gives
  // 0.
  auto m1 = b::getMemCount(), m2 = b::getMemCount();
  EXPECT_EQ(m1.change, 0);
  EXPECT_EQ(m2.change, m2.kb - m1.kb);
  EXPECT_GT(m1.kb, 0);
  EXPECT_EQ(b::round(2.345, 2), 2.35);
  // Halves are rounded upwards, towards positive infinity; std::round would give -3 here.
  EXPECT_EQ(b::round(-2.5), -2);
}

TEST(FactoryMgr, RegistryMakesInitsAndReportsUnknownNames) {
  zvtest::HeadlessApp app({.render = false});
  namespace f = mirn::factoryMgr;
  zvtest::LogCapture log;
  f::init(Value());  // an empty registry: nothing happens
  EXPECT_TRUE(f::newObject(Value("coin")).isNil());
  EXPECT_TRUE(log.has("factorMgr.new() - Unknown factory: coin"));
  f::reset(Value());
  f::init(Value());
  EXPECT_TRUE(f::get(Value("coin")).isNil());
  // A nil name is reported like an unknown one, with "nil" in the message, and does not throw.
  f::newPiece(Value());
  EXPECT_TRUE(log.has("factorMgr.newPiece() - Unknown factory: nil"));

  std::vector<std::string> calls;
  // The functions in this module note their calls in order, so one list shows both what the
  // registry called and with which arguments.
  engine::registerModule("test/factories/coin", [&] {
    auto t = Table::make();
    t->set("new", engine::fn([&](const Args& a) {
             calls.push_back("new " + a[1].toString() + "," + a[2].toString());
             return Value("a coin");
           }));
    // The factory's name is passed to newChip as its first argument, whereas new finds x and y in
    // its second and third.
    t->set("newChip", engine::fn([&](const Args& a) {
             calls.push_back("chip " + a[0].toString());
             return Value();
           }));
    t->set("init", engine::fn([&](const Args&) { calls.push_back("init"); }));
    return Value(t);
  });
  f::registerFactory("coin", "test/factories/coin");
  EXPECT_EQ(f::newObject(Value("coin"), nullptr, 10, 20), Value("a coin"));
  f::newChip(Value("coin"));
  // With nil every registered factory is set up, with a name just that one. Only coin is
  // registered, so the list ends with two entries of "init".
  f::init(Value());
  f::init(Value("coin"));
  f::reset(Value("coin"));  // no reset in this factory: nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"new 10,20", "chip coin", "init", "init"}));
  // The module is loaded when it is registered, so a wrong path throws here and not at the first
  // newObject.
  EXPECT_THROW(f::registerFactory("ghost", "test/factories/none"), std::runtime_error);
}
