// The special-purpose buttons through real taps: events posted, the audio setting shared with
// the settings file, scene changes, links recorded (no program starts) and the rate button's
// choice of store per simulated platform.
#include "mirn2/core/interfaces/customButtons.h"

#include <gtest/gtest.h>

#include "com/halvesto/settingsMgr.h"
#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/ui/scene.h"
#include "engine/platform/system.h"
#include "engine/platform/url.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/load.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/persist.h"
#include "support/headless.h"

using namespace mirn::ifc;
using engine::Args;
using engine::Table;
namespace input = engine::input;

namespace {
// The app is a member, so each test gets its own, built before SetUp and destroyed only after
// TearDown. Rendering is off because the checks read state, events and links, not pixels.
struct CustomButtons : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  std::vector<std::string> opened;
  void SetUp() override {
    easyIFC();
    // The hook stands in for the program start: it notes the link in opened and answers true, as
    // if the link had opened.
    engine::setOpenURLHook([this](const std::string& u) {
      opened.push_back(u);
      return true;
    });
  }
  // The hook captures this fixture, so it is taken out before opened is destroyed; left in place,
  // a later link would be pushed into a dead vector.
  void TearDown() override { engine::setOpenURLHook(nullptr); }
  // Every event of name posted on the bus, as its field tables.
  std::vector<TableRef>& record(const std::string& name, std::vector<TableRef>& out) {
    // The listener keeps out by reference and nothing here unregisters it, so the caller's vector
    // must outlive the last post of the event.
    mirn::listen(name, Value(engine::fn([&out](const Args& a) { out.push_back(a[0].table()); })));
    return out;
  }
};
}  // namespace

TEST_F(CustomButtons, EventButtonPostsOnePlainEventPerReleaseAndAnswersTrue) {
  std::vector<TableRef> got;
  record("onPing", got);
  int below = 0;
  // Created before the button and therefore beneath it, this full-screen rectangle counts the
  // touches that get past the button.
  auto floor = engine::newRect(nullptr, 320, 480, 640, 960);
  floor->addEventListener("touch", Value(engine::fn([&] { ++below; return true; })));
  int mine = 0;
  presetEventButton(nullptr, "default", 320, 480, 200, 60, "Ping", Value(engine::fn([&] { ++mine; return false; })),
                    Table::make({{"eventName", "onPing"}}));
  input::tap(320, 480);
  // The button spans 220 to 420 across and 450 to 510 down, so touch 3 starts on it and lifts well
  // outside. Only the tap before it may add to got and mine.
  input::touchBegin(320, 480, 3);
  input::touchEnd(600, 900, 3);  // released outside: nothing
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->count(), 2) << "only name and time";
  EXPECT_FALSE(got[0]->get("time").isNil());
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(below, 0) << "a callback answering false still stops the touch at the button";
}

TEST_F(CustomButtons, AudioButtonFollowsAndWritesTheSharedSetting) {
  std::vector<TableRef> got;
  record("onSoundEn", got);
  // The setting is stored before the button is built, because the button takes its first state
  // from it.
  mirn::persist::set(halvesto::settingsMgr::kFile, Value("soundEn"), Value(true));
  auto b = presetAudioButton(nullptr, "default_sound", 320, 480, 100, 100, "", {});
  EXPECT_TRUE(pressed(b));
  // Building the button already posts its state once, with no touch involved. That is why got is
  // cleared before the tap further down.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->get("enable"), Value(true));

  // The press is abandoned at (600, 900), outside the 100 by 100 button, so neither its state nor
  // the stored setting may change.
  input::touchBegin(320, 480, 2);
  input::touchMove(600, 900, 2);  // dragged off and lifted outside
  input::touchEnd(600, 900, 2);
  EXPECT_TRUE(pressed(b));
  EXPECT_EQ(mirn::persist::get(halvesto::settingsMgr::kFile, Value("soundEn")), Value(true));

  got.clear();
  input::tap(320, 480);
  EXPECT_FALSE(pressed(b));
  EXPECT_EQ(mirn::persist::get(halvesto::settingsMgr::kFile, Value("soundEn")), Value(false));
  // Only the last post is compared, so the test does not fix how many events one tap causes.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back()->get("enable"), Value(false));

  std::vector<TableRef> music;
  record("onMusicEn", music);
  // The audioCategory entry moves this button to another event, onMusicEn, and to a setting that
  // this test has not stored.
  auto m = presetAudioButton(nullptr, "default_sound", 100, 100, 100, 100, "", {},
                             Table::make({{"audioCategory", "music_only"}}));
  EXPECT_TRUE(pressed(m)) << "an audio switch never set reads as on";
  ASSERT_EQ(music.size(), 1u);
}

TEST_F(CustomButtons, NavigationBackAndURLButtons) {
  for (const char* n : {"one", "two"}) engine::scene::addScene(n, engine::scene::newScene());
  // The buttons of this test stay on the stage, so each gets its own height; sharing one place
  // would let a tap reach the wrong button.
  presetNavButton(nullptr, "default", 320, 200, 200, 60, "Go", {}, Table::make({{"toScene", "one"}}));
  input::tap(320, 200);
  // The current scene is read only after 50 ms of virtual time, which gives the change time to
  // finish.
  app.advance(50);
  EXPECT_EQ(engine::scene::getSceneName("current"), "one");
  // Going to "two" without a button makes "one" the previous scene, the one the back button has to
  // return to.
  engine::scene::gotoScene("two");
  app.advance(50);
  presetBackButton(nullptr, "default", 320, 400, 200, 60, "Back", {});
  input::tap(320, 400);
  app.advance(50);
  EXPECT_EQ(engine::scene::getSceneName("current"), "one");

  presetURLButton(nullptr, "default", 320, 600, 200, 60, "Help", {}, Table::make({{"url", "https://example.org/h"}}));
  // With no url in its settings this button opens nothing, so two taps leave a single link.
  presetURLButton(nullptr, "default", 320, 800, 200, 60, "None", {});
  input::tap(320, 600);
  input::tap(320, 800);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/h"}));
}

TEST_F(CustomButtons, RateButtonPicksTheStoreOfThePlatform) {
  // Each row pairs a platform with the ids given to the button. The ios rows show the fallback:
  // without iosRateID the androidRateID is used, giving "idcom.x", while android does not fall
  // back to iosRateID. The tvos literal is split before its 8 because a hex escape would take that
  // digit in as well.
  struct Case {
    const char* profile;
    TableRef ids;
    const char* link;  // "" when nothing opens
  } cases[] = {
      {"android", Table::make({{"iosRateID", "55"}}), ""},
      {"android", Table::make({{"androidRateID", "com.x"}}), "zvstore://android/store/apps/details?id=com.x"},
      {"amazon", Table::make({{"androidRateID", "com.x"}, {"kindleRateID", "K1"}}), "zvstore://amazon/android?p=K1"},
      {"ios", Table::make({{"androidRateID", "com.x"}}), "zvstore://ios/app/idcom.x?onlyLatestVersion=false"},
      {"ios", Table::make({{"iosRateID", "55"}}), "zvstore://ios/app/id55?onlyLatestVersion=false"},
      {"tvos", Table::make({{"tvosRateID", "9"}, {"tvosAppName", "My Big Game"}}),
       "zvstore://tvos/us/app/my-big-game/id9?mt=\xE2\x80\x8C\xE2\x80\x8B" "8"},
      {"phone", Table::make({{"androidRateID", "com.x"}}), ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.profile);
    engine::DeviceProfile d;
    ASSERT_TRUE(engine::findDeviceProfile(c.profile, d));
    // Order matters: the platform is switched, the variables are computed again, and only then is
    // the button built, so that no case works with the previous one's platform.
    engine::setSystem(engine::ContentConfig{}, d);
    mirn::computeVariables();
    opened.clear();
    auto b = presetRateButton(nullptr, "default", 320, 480, 200, 60, "Rate", {}, c.ids);
    input::tap(320, 480);
    EXPECT_EQ(opened, std::string(c.link).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.link});
    // All cases put their button in the same place, so the old one must go before the next tap.
    b->removeSelf();
  }
}
