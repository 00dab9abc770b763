// Button effects on the virtual clock, and the pinch-zoom-drag handler with scripted touch ids.
#include "mirn2/core/interfaces/effects.h"

#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "mirn2/core/interfaces/load.h"
#include "support/headless.h"
#include "support/log_capture.h"
#include "support/window.h"
#include "mirn2/core/interfaces/buttons.h"

using namespace mirn::ifc;
using engine::Table;
namespace input = engine::input;

namespace {
// Time moves only when a test calls app.advance, so the state in the middle of an effect can be
// read exactly.
struct Effects : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  void SetUp() override { easyIFC(); }
};
}  // namespace

TEST_F(Effects, FlyInStartsOffsetAndScaledAndComesBackWithItsLabel) {
  auto r = engine::newRect(nullptr, 200, 300, 100, 40);
  auto label = engine::newRect(nullptr, 200, 300, 10, 10);
  // The effect finds the label through this property of the object; the label is not passed to
  // easyFlyIn.
  r->set("label", Value(engine::ObjRef(label)));
  int done = 0, labelDone = 0;
  easyFlyIn(r, Table::make({{"sox", -100}, {"sdsx", 0.5}, {"sdsy", 0.5}, {"sdr", 45}, {"myEasing", "linear"},
                            {"onComplete", Value(engine::fn([&] { ++done; }))},
                            {"onCompleteLabel", Value(engine::fn([&] { ++labelDone; }))}}));
  // Read before the clock moves, so the start state must be set by the call itself: sox of -100
  // puts x at 200 - 100 = 100, and the label is shifted along with it.
  EXPECT_DOUBLE_EQ(r->x(), 100);
  EXPECT_DOUBLE_EQ(r->xScale(), 0.5);
  EXPECT_DOUBLE_EQ(r->yScale(), 0.5);
  EXPECT_DOUBLE_EQ(label->x(), 100);
  // The table names no duration, so the 300 ms here must cover the default one.
  app.advance(300);
  EXPECT_DOUBLE_EQ(r->x(), 200);
  EXPECT_DOUBLE_EQ(r->xScale(), 1);
  EXPECT_DOUBLE_EQ(r->yScale(), 1);
  EXPECT_DOUBLE_EQ(r->rotation(), 0);
  EXPECT_DOUBLE_EQ(label->xScale(), 1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(labelDone, 1);
}

TEST_F(Effects, PulseTwiceAndSqueezeEndsWhereItBegan) {
  auto r = engine::newRect(nullptr, 200, 300, 100, 40);
  int done = 0;
  pulse(r, Table::make({{"onComplete", Value(engine::fn([&] { ++done; }))}}));
  // One pulse call has two halves, up to 1.5 and back to 1, and onComplete runs after each. A
  // callback that must act once has to allow for the second run.
  app.advance(510);
  EXPECT_NEAR(r->xScale(), 1.5, 1e-9);
  EXPECT_EQ(done, 1);
  app.advance(510);
  EXPECT_NEAR(r->xScale(), 1, 1e-9);
  EXPECT_EQ(done, 2);

  // Unequal scales other than 1 show that the squeeze returns to what the object had at the call
  // and not to a fixed 1.
  r->setXScale(0.7);
  r->setYScale(1.3);
  easySqueeze(r, 1.2, 0.8, 0.9, 1.1, 0, 100, 100, 100);
  // At 120 ms x stands at the first scale, 1.2; by 420 ms both axes are back at 0.7 and 1.3.
  app.advance(120);
  EXPECT_NEAR(r->xScale(), 1.2, 1e-9);
  app.advance(300);
  EXPECT_NEAR(r->xScale(), 0.7, 1e-9);
  EXPECT_NEAR(r->yScale(), 1.3, 1e-9);

  easyInflate(r, 0.1, 0.1, 1, 1, 2, 2, 0, 100, 100, 100);
  EXPECT_DOUBLE_EQ(r->xScale(), 0.1) << "the first scale is set at once";
  app.advance(450);
  EXPECT_NEAR(r->xScale(), 1, 1e-9) << "back to the second scale";
}

// By name (through easyIFC): missing scales take the typed defaults, numbers may come as text,
// and the touch handler answers true.
TEST_F(Effects, ByNameDefaultsAndNumericText) {
  auto ifc = easyIFC();
  auto r = engine::newRect(nullptr, 200, 300, 100, 40);
  ifc->get("doShrink").call({Value(engine::ObjRef(r))});
  app.advance(200);
  EXPECT_NEAR(r->xScale(), kShrinkScale, 1e-9);
  // An explicit nil scale counts as missing, just like the argument left out of the doShrink call
  // above.
  ifc->get("doGrow").call({Value(engine::ObjRef(r)), Value()});
  app.advance(400);
  EXPECT_NEAR(r->xScale(), kGrowScale, 1e-9);
  // The first scale is the text "1.2" and the argument before the three times is nil; the squeeze
  // must still reach 1.2 at 120 ms, as the typed call does.
  ifc->get("easySqueeze").call({Value(engine::ObjRef(r)), Value("1.2"), Value(0.8), Value(0.9), Value(1.1), Value(),
                                Value(100), Value(100), Value(100)});
  app.advance(120);
  EXPECT_NEAR(r->xScale(), 1.2, 1e-9);
  app.advance(300);
  EXPECT_NEAR(r->xScale(), 1, 1e-9);

  ifc->get("setMinDragDist").call({Value(50)});
  // The handler is driven directly with hand-made events. It is the distance from xStart and
  // yStart to x and y that decides whether a drag begins.
  auto ev = Table::make({{"phase", "began"}, {"id", 1}, {"x", 200}, {"y", 300}, {"xStart", 200}, {"yStart", 300}});
  EXPECT_EQ(ifc->get("pinchZoomDragTouch").call({Value(engine::ObjRef(r)), Value(ev)}), Value(true));
  auto move = Table::make({{"phase", "moved"}, {"id", 1}, {"x", 210}, {"y", 300}, {"xStart", 200}, {"yStart", 300}});
  ifc->get("pinchZoomDragTouch").call({Value(engine::ObjRef(r)), Value(move)});
  EXPECT_FALSE(dragUnderWay()) << "10 is under the minimum of 50";
  // The minimum outlasts the call that set it, so it has to be reset. The same move record, 10
  // units from its start, is then enough for a drag.
  ifc->get("setMinDragDist").call({});  // back to the default
  ifc->get("pinchZoomDragTouch").call({Value(engine::ObjRef(r)), Value(move)});
  EXPECT_TRUE(dragUnderWay());
  EXPECT_DOUBLE_EQ(r->x(), 210);
  ifc->get("pinchZoomDragTouch").call({Value(engine::ObjRef(r)), Value(Table::make({{"phase", "ended"}, {"id", 1}}))});
  EXPECT_FALSE(dragUnderWay());
}

TEST_F(Effects, DragNeedsMoreThanTheMinimumAndFollowsTheFinger) {
  auto r = engine::newRect(nullptr, 300, 400, 200, 200);
  // Touching the exact centre lets the object's position be compared directly with the finger's.
  r->addEventListener("touch", pinchZoomDragListener());
  input::touchBegin(300, 400, 1);
  input::touchMove(303, 400, 1);
  EXPECT_DOUBLE_EQ(r->x(), 300) << "3 units is no drag";
  EXPECT_FALSE(dragUnderWay());
  // The finger is now about 22.4 units from its start (10 across, 20 down). The object goes all
  // the way to the finger; the minimum is not subtracted from the movement.
  input::touchMove(310, 420, 1);
  EXPECT_TRUE(dragUnderWay());
  EXPECT_DOUBLE_EQ(r->x(), 310);
  EXPECT_DOUBLE_EQ(r->y(), 420);
  // The point lies on the dragged object, which now spans 210 to 410 and 320 to 520, so the
  // position alone does not keep this finger out.
  input::touchBegin(350, 450, 2);  // a second finger during a drag is ignored
  input::touchMove(400, 450, 2);
  EXPECT_DOUBLE_EQ(r->xScale(), 1);
  input::touchEnd(310, 420, 1);
  EXPECT_FALSE(dragUnderWay());
  EXPECT_FALSE(r->get("isFocus").truthy());

  // An object removed mid-drag no longer holds the shared drag: a pinch elsewhere works.
  auto gone = engine::newRect(nullptr, 100, 100, 100, 100);
  gone->addEventListener("touch", pinchZoomDragListener());
  input::touchBegin(100, 100, 5);
  input::touchMove(150, 100, 5);
  ASSERT_TRUE(dragUnderWay());
  // The object goes while finger 5 is still down, so no ended event has cleared the drag yet; the
  // removal itself must do it.
  gone->removeSelf();
  EXPECT_FALSE(dragUnderWay());
  input::touchEnd(150, 100, 5);
}

TEST_F(Effects, TwoFingerPinchScalesByTheDistanceRatioAndALiftEndsIt) {
  auto r = engine::newRect(nullptr, 320, 480, 400, 400);
  r->addEventListener("touch", pinchZoomDragListener());
  zvtest::LogCapture log;
  // Multitouch is switched on before the fingers land, as a pinch needs both touches.
  input::setMultitouch(true);
  input::touchBegin(270, 480, 1);
  input::touchBegin(370, 480, 2);  // 100 apart
  EXPECT_TRUE(log.has("distance = 100"));
  // The fingers are now 420 - 270 = 150 apart, and 150 / 100 gives 1.5 on both axes. The log text
  // is checked too, so rewording that message breaks this test.
  input::touchMove(420, 480, 2);   // 150 apart
  EXPECT_NEAR(r->xScale(), 1.5, 1e-9);
  EXPECT_NEAR(r->yScale(), 1.5, 1e-9);
  EXPECT_DOUBLE_EQ(r->x(), 320) << "a pinch is no drag";
  EXPECT_TRUE(log.has("newDistance(150) / distance(100) = scale(1.5)"));

  input::touchEnd(270, 480, 1);  // either finger ends the gesture
  // If the pinch were still running, this move would make the distance 520 - 270 = 250 and the
  // scale 2.5.
  input::touchMove(520, 480, 2);
  EXPECT_NEAR(r->xScale(), 1.5, 1e-9) << "the other finger does nothing now";
  input::touchEnd(520, 480, 2);

  // The desktop's mirrored finger pinches the same way: Ctrl held, the two land 100 apart and
  // a drag of 50 away from their middle spreads them to 200.
  r->setXScale(1);
  // Starting again from 1 makes the resulting scale equal to the plain distance ratio, 200 / 100.
  r->setYScale(1);
  input::mouseTouch("began", 320, 480, true);
  input::mouseTouch("moved", 270, 480, true);
  EXPECT_NEAR(r->xScale(), 2.0, 1e-9);
  EXPECT_DOUBLE_EQ(r->x(), 320);
  input::mouseTouch("ended", 270, 480, true);
}

// A finger holds a push button while the mouse drags a picture in the window: the drag's end
// releases the picture's focus only, so the button's finger still ends its own press.
TEST(EffectsInWindow, AGestureEndLeavesAnotherFingersFocusAlone) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  // Declared after app, so the window session is destroyed first.
  zvtest::WindowSession win;
  // Where no window session can be had the test is skipped with the reason instead of failing.
  if (!win.ok()) GTEST_SKIP() << win.why();
  easyIFC();
  input::setMultitouch(true);
  int released = 0;
  auto button = presetPush(nullptr, "default", 320, 200, {}, {}, "",
                           Value(engine::fn([&released] {
                             ++released;
                             return true;
                           })));
  auto pic = engine::newRect(nullptr, 320, 700, 200, 200);
  pic->addEventListener("touch", pinchZoomDragListener());

  zvtest::WindowSession::finger(SDL_FINGERDOWN, 7, 320, 200);
  // The window events take effect in a frame, so the button's state is read only after one has
  // run.
  app.frame();
  ASSERT_TRUE(pressed(button));
  // Press, a move of 40 and release all arrive before the next frame, and must still be handled in
  // order as a complete drag.
  zvtest::WindowSession::mouseButton(true, 320, 700);
  zvtest::WindowSession::mouseMotion(360, 700);
  zvtest::WindowSession::mouseButton(false, 360, 700);
  app.frame();
  EXPECT_EQ(pic->x(), 360) << "dragged";
  EXPECT_TRUE(pressed(button)) << "still held by its finger";

  // The finger slides off the button and lifts: its end still reaches the button.
  zvtest::WindowSession::finger(SDL_FINGERMOTION, 7, 320, 450);
  zvtest::WindowSession::finger(SDL_FINGERUP, 7, 320, 450);
  app.frame();
  // The lift at y 450 is 250 below the button's centre. The press and the focus end, yet the
  // callback does not run. Had the picture's drag taken the button's focus away, this end would
  // miss the button and leave it pressed.
  EXPECT_FALSE(pressed(button));
  EXPECT_FALSE(button->get("isFocus").truthy());
  EXPECT_EQ(released, 0) << "lifted outside the button";
}
