// Fingers and the multitouch switch, focus of every touch on one object, the mirrored second
// finger of the desktop, and the platform's answer to unclaimed back and volume keys.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/platform/audio.h"
#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "support/headless.h"

using namespace engine;
using namespace engine::input;

namespace {
struct Touch {
  std::string phase;
  int id;
  double x, y;
};
// Records every touch that reaches obj.
std::vector<Touch>& recordTouches(const ObjRef& obj, std::vector<Touch>& log) {
  obj->addEventListener("touch", Value(fn([&log](const Args& a) {
                          log.push_back({a[0].get("phase").asString(), a[0].get("id").asInt(),
                                         a[0].get("x").asNumber(), a[0].get("y").asNumber()});
                          return true;
                        })));
  return log;
}
}  // namespace

TEST(Multitouch, SwitchOffDropsASecondFingerUntilItLifts) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<Touch> log;
  recordTouches(newRect(nullptr, 320, 480, 640, 960), log);

  EXPECT_FALSE(multitouch()) << "off at start, as on a phone";
  fingerDown(900, 100, 100);
  fingerDown(901, 200, 200);  // dropped
  fingerMove(901, 210, 210);
  fingerUp(901, 220, 220);
  fingerUp(900, 100, 100);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].id, 2) << "fingers take ids from 2; the mouse keeps 1";

  log.clear();
  setMultitouch(true);
  fingerDown(900, 100, 100);
  fingerDown(901, 200, 200);
  fingerMove(901, 250, 200);
  fingerUp(900, 100, 100);
  fingerDown(902, 300, 300);  // reuses the freed id
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1].id, 3);
  EXPECT_EQ(log[2].phase, "moved");
  EXPECT_EQ(log[2].id, 3);
  EXPECT_EQ(log[4].id, 2);
}

TEST(Multitouch, FocusOfEveryTouchGoesToOneObjectUntilReleased) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<Touch> small, other;
  auto a = newRect(nullptr, 100, 100, 50, 50);
  auto b = newRect(nullptr, 400, 400, 50, 50);
  recordTouches(a, small);
  recordTouches(b, other);
  setFocus(a, kAllTouches);
  touchBegin(400, 400, 5);  // on b, but every touch is a's
  touchEnd(400, 400, 5);
  touchBegin(400, 400, 6);
  EXPECT_EQ(small.size(), 3u);
  EXPECT_TRUE(other.empty());
  setFocus(nullptr, kAllTouches);
  touchEnd(400, 400, 6);
  touchBegin(400, 400, 7);
  EXPECT_EQ(other.size(), 2u) << "released: hit-testing again";

  // A focused object that goes away releases the focus with it.
  setFocus(a, kAllTouches);
  a->removeSelf();
  touchBegin(400, 400, 8);
  EXPECT_EQ(other.size(), 3u);
}

TEST(Multitouch, MirrorKeyLandsASecondFingerWithTheFirstAndMirrorsItsMoves) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<Touch> log;
  recordTouches(newRect(nullptr, 320, 480, 640, 960), log);
  setMultitouch(true);
  auto seen = [&] {
    std::vector<std::string> out;
    for (auto& t : log) out.push_back(t.phase + std::to_string(t.id));
    return out;
  };
  // Left of the middle: touch 2 lands 100 to the right, both fingers mirrored about 350, 400.
  mouseTouch("began", 300, 400, true);
  mouseTouch("moved", 290, 410, true);
  mouseTouch("moved", 280, 410, false);  // key let go: the mirror lifts
  mouseTouch("moved", 270, 410, true);   // held again: it lands beside the mouse once more
  mouseTouch("ended", 270, 410, true);
  EXPECT_EQ(seen(), (std::vector<std::string>{"began1", "began2", "moved1", "moved2", "moved1", "ended2", "moved1",
                                              "began2", "ended2", "ended1"}));
  EXPECT_DOUBLE_EQ(log[1].x, 400) << "together with the first, kMirrorDistance apart";
  EXPECT_DOUBLE_EQ(log[1].y, 400);
  EXPECT_DOUBLE_EQ(log[3].x, 410);
  EXPECT_DOUBLE_EQ(log[3].y, 390);
  EXPECT_DOUBLE_EQ(log[5].x, 420);
  EXPECT_DOUBLE_EQ(log[7].x, 370);
  EXPECT_DOUBLE_EQ(log[8].x, 370);

  // Right of the middle it lands to the left, so both stay on the screen.
  log.clear();
  mouseTouch("began", 600, 400, true);
  mouseTouch("ended", 600, 400, true);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_DOUBLE_EQ(log[1].x, 500);

  log.clear();
  setMultitouch(false);
  mouseTouch("began", 300, 400, true);
  mouseTouch("moved", 350, 400, true);
  mouseTouch("ended", 350, 400, true);
  EXPECT_EQ(log.size(), 3u) << "no second finger while multitouch is off";
}

TEST(Keys, UnclaimedBackExitsAndVolumeKeysStepTheVolume) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<std::string> systemEvents;
  Value onSystem = Value(fn([&](const Args& a) { systemEvents.push_back(a[0].get("type").asString()); }));
  runtime().add("system", onSystem);
  TableRef seen;
  Value claimer = Value(fn([&](const Args& a) {
    seen = a[0].table();
    return true;
  }));

  runtime().add("key", claimer);
  EXPECT_TRUE(key("back", "down", "Escape", false, false, false));
  EXPECT_EQ(seen->str("descriptor"), "Escape");
  EXPECT_FALSE(exitRequested()) << "a claimed back key does nothing more";
  audio::setVolume(0.5);
  EXPECT_TRUE(key("volumeUp", "down"));
  EXPECT_DOUBLE_EQ(audio::getVolume(), 0.5);
  runtime().remove("key", claimer);

  EXPECT_FALSE(key("volumeUp", "down"));
  EXPECT_NEAR(audio::getVolume(), 0.6, 1e-9);
  key("volumeUp", "up");
  EXPECT_NEAR(audio::getVolume(), 0.6, 1e-9) << "one step per press";
  key("volumeDown", "down");
  key("volumeDown", "down");
  EXPECT_NEAR(audio::getVolume(), 0.4, 1e-9);

  EXPECT_FALSE(key("back", "down"));
  EXPECT_TRUE(exitRequested());
  EXPECT_TRUE(quitRequested());
  key("back", "down");
  EXPECT_EQ(systemEvents, (std::vector<std::string>{"applicationExit"})) << "one exit, however many requests";
  runtime().remove("system", onSystem);  // it points into this test

  EXPECT_EQ(keyNameFor(SDLK_ESCAPE), "back");
  EXPECT_EQ(keyNameFor(SDLK_AC_BACK), "back");
  EXPECT_EQ(keyNameFor(SDLK_VOLUMEUP), "volumeUp");
  EXPECT_EQ(keyNameFor(SDLK_VOLUMEDOWN), "volumeDown");
  EXPECT_EQ(keyDescriptorFor(SDLK_ESCAPE), "Escape");
}
