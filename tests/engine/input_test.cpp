// Touch delivery: hit order, propagation, focus, removal during a touch, taps and keys.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "support/headless.h"

using namespace engine;
using namespace engine::input;

namespace {
// A touch listener that logs "<name>:<phase>" and answers `answer`.
Value logger(std::vector<std::string>& log, std::string name, Value answer = Value()) {
  // The log is captured by reference, so it has to outlive any touch sent to this listener, while
  // name and answer are copied. The default answer is nil, which lets the touch carry on.
  return Value(fn([&log, name, answer](const Args& a) {
    log.push_back(name + ":" + a[0].get("phase").asString());
    return answer;
  }));
}
}  // namespace

TEST(Input, HitOrderPropagatesToAncestorsUntilTrue) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<std::string> log;
  // Rects are placed by their centre: back covers 50 to 150 both ways, front 75 to 125. The group
  // is made after back, so front lies on top and is hit first.
  auto back = newRect(nullptr, 100, 100, 100, 100);
  auto g = newGroup();
  auto front = newRect(g, 100, 100, 50, 50);
  back->addEventListener("touch", logger(log, "back"));
  g->addEventListener("touch", logger(log, "group"));
  front->addEventListener("touch", logger(log, "front"));
  Value targetSeen;
  // A second listener on the same object runs too. It answers nothing, so the order logged below
  // is not disturbed.
  front->addEventListener("touch", Value(fn([&](const Args& a) { targetSeen = a[0].get("target"); })));

  touchBegin(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"front:began", "group:began", "back:began"}));
  EXPECT_EQ(targetSeen, Value(ObjRef(front)));
  log.clear();
  touchEnd(140, 140);  // outside front, inside back
  EXPECT_EQ(log, (std::vector<std::string>{"back:ended"}));

  log.clear();
  // The group's first listener still runs, since the stopper was added after it. Only what comes
  // next in hit order, back, is cut off.
  g->addEventListener("touch", logger(log, "stopper", true));
  touchBegin(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"front:began", "group:began", "stopper:began"}))
      << "a true answer stops the touch";
  touchCancel(100, 100);
}

TEST(Input, InvisibleObjectsNeedHitTestableAndClipsAndRotationCount) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<std::string> log;
  auto hidden = newRect(nullptr, 50, 50, 40, 40);
  hidden->setVisible(false);
  hidden->addEventListener("touch", logger(log, "hidden"));
  auto clear = newRect(nullptr, 150, 50, 40, 40);
  clear->setAlpha(0);
  clear->addEventListener("touch", logger(log, "clear"));
  // These taps fall inside both rects, so the empty log comes from visibility and alpha, not from
  // missing them.
  tap(50, 50);
  tap(150, 50);
  EXPECT_TRUE(log.empty());
  hidden->setHitTestable(true);
  clear->setHitTestable(true);
  tap(50, 50);
  tap(150, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"hidden:began", "hidden:ended", "clear:began", "clear:ended"}));

  // A container shows (and takes touches for) only what lies inside its box.
  auto box = newContainer(nullptr, 20, 20);
  box->setPosition(300, 300);
  auto big = newRect(box, 0, 0, 200, 200);
  // The box covers 290 to 310. The point 330 is within big but outside the box, so nothing is hit
  // there. Neither object has a listener: hitTest goes by geometry alone.
  EXPECT_EQ(hitTest(305, 305), big);
  EXPECT_EQ(hitTest(330, 300), nullptr);

  // A thin bar turned 90 degrees is hit along its new direction only.
  auto bar = newRect(nullptr, 500, 500, 100, 10);
  bar->setRotation(90);
  // Turned, the bar covers about x 495 to 505 and y 450 to 550. The point (540, 500) would be
  // inside it only if the rotation were ignored.
  EXPECT_EQ(hitTest(500, 540), bar);
  EXPECT_EQ(hitTest(540, 500), nullptr);
  bar->setYScale(-3);  // negative scale flips but still covers 30 across
  // 30 across gives x 485 to 515, which takes in 512. Unscaled, the bar ended at 505.
  EXPECT_EQ(hitTest(512, 500), bar);
}

TEST(Input, FocusTakesLaterPhasesAndEndsWithTheTouch) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<std::string> log;
  auto a = newRect(nullptr, 100, 100, 50, 50);
  auto b = newRect(nullptr, 300, 100, 50, 50);
  a->addEventListener("touch", Value(fn([&](const Args& e) {
    log.push_back("a:" + e[0].get("phase").asString());
    // Focus is tied to the id of this touch, so it must be set while that touch is under way.
    if (e[0].get("phase").asString() == "began") setFocus(a, e[0].get("id").asInt());
    return true;
  })));
  b->addEventListener("touch", logger(log, "b", true));
  touchBegin(100, 100, 7);
  // This point is inside b, which would log and answer true if hit-testing still chose the target.
  touchMove(300, 100, 7);
  touchEnd(300, 100, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
  log.clear();
  // Another finger at the same time is not focused.
  touchBegin(100, 100, 7);
  touchBegin(300, 100, 8);
  touchEnd(300, 100, 8);
  // Finger 7 also ends over b, yet a gets it: finger 8 coming and going has not changed the focus
  // of 7.
  touchEnd(300, 100, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:began", "b:ended", "a:ended"}));
  EXPECT_EQ(focusOf(7), nullptr) << "released when the touch ended";
  setFocus(b, 3);
  EXPECT_EQ(focusOf(3), b);
  setFocus(nullptr, 3);
  EXPECT_EQ(focusOf(3), nullptr);
}

TEST(Input, RemovalDuringATouchIsSafe) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<std::string> log;
  auto g = newGroup();
  auto self = newRect(g, 100, 100, 50, 50);
  g->addEventListener("touch", logger(log, "group"));
  // Removes itself in its own began listener and answers nothing: the touch goes on.
  self->addEventListener("touch", Value(fn([&](const Args&) {
    log.push_back("self");
    // The local handle keeps the object reachable after removal, so isValid can still be asked
    // below.
    self->removeSelf();
  })));
  touchBegin(100, 100);
  touchEnd(100, 100);
  EXPECT_FALSE(self->isValid());
  // The group's began still ran; once empty, the group covers nothing, so ended misses it.
  EXPECT_EQ(log, (std::vector<std::string>{"self", "group:began"}));

  // The focused object goes before the touch ends: the rest goes by hit-testing.
  log.clear();
  auto focused = newRect(nullptr, 300, 300, 50, 50);
  auto under = newRect(nullptr, 400, 300, 50, 50);
  under->addEventListener("touch", logger(log, "under"));
  focused->addEventListener("touch", Value(fn([&](const Args& e) {
    // The id must match the one touchBegin uses when none is passed, or the focus would belong to
    // another touch.
    setFocus(focused, 1);
    return true;
  })));
  touchBegin(300, 300);
  focused->removeSelf();
  // The point is inside under (375 to 425) and outside where focused was. The object under it gets
  // moved and ended without having had a began.
  touchMove(400, 300);
  touchEnd(400, 300);
  EXPECT_EQ(log, (std::vector<std::string>{"under:moved", "under:ended"}));
}

TEST(Input, SyntheticTouchesTapsAndKeys) {
  zvtest::HeadlessApp app({.render = false});
  auto a = newRect(nullptr, 100, 100, 50, 50);
  // Made later at the same place, cover would swallow any hit-tested touch before it reached a.
  auto cover = newRect(nullptr, 100, 100, 50, 50);
  cover->addEventListener("touch", Value(fn([] { return true; })));
  std::vector<std::string> log;
  a->addEventListener("touch", logger(log, "a"));
  // The position (0, 0) is outside a, so delivery cannot depend on it. The table has no name:
  // dispatchTouchTo writes "touch" into the caller's own table.
  auto ev = Table::make({{"phase", "began"}, {"x", 0}, {"y", 0}, {"id", 12345}});
  dispatchTouchTo(a, ev);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began"})) << "straight to the object, whatever covers it";
  EXPECT_EQ(ev->str("name"), "touch");

  std::vector<int> taps;
  a->addEventListener("tap", Value(fn([&](const Args& e) { taps.push_back(e[0].get("numTaps").asInt()); })));
  // With cover still in place, its true answer would keep the taps from a.
  cover->removeSelf();
  tap(100, 100);
  app.advance(100);
  // 100 ms later and a few units away still counts as the second tap of a run. After a further
  // 1000 ms the count starts again at 1.
  tap(102, 101);
  app.advance(1000);
  tap(100, 100);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));
  taps.clear();
  touchBegin(100, 100);
  touchMove(200, 200);
  // The touch ends exactly where it began, so only the move in between can rule out a tap.
  touchEnd(100, 100);
  EXPECT_TRUE(taps.empty()) << "a drag is no tap";

  TableRef seen;
  // Kept in a variable because remove needs the same listener value that add was given.
  Value keyL = Value(fn([&](const Args& e) {
    seen = e[0].table();
    return e[0].get("keyName").asString() == "escape";
  }));
  runtime().add("key", keyL);
  // The result of key is the listener's answer: true for escape, false for the "a" below.
  EXPECT_TRUE(key("escape", "down", true));
  EXPECT_EQ(seen->str("phase"), "down");
  EXPECT_TRUE(seen->flag("isShiftDown"));
  EXPECT_FALSE(key("a", "up"));
  runtime().remove("key", keyL);
  EXPECT_EQ(keyNameFor(SDLK_RETURN), "enter");
  EXPECT_EQ(keyNameFor(SDLK_BACKSPACE), "deleteBack");
}
