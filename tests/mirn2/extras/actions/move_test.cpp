// Moving: per-second rates over each object's own elapsed time, per-frame moves, and the
// forward clocks kept per object handle (a new object at a freed address starts afresh).
#include "mirn2/extras/actions/move.h"

#include "actions_test_util.h"
#include "engine/display/display.h"

using actionstest::Actions;
namespace move = mirn::actions::move;

TEST_F(Actions, AtMovesByElapsedSecondsOrPerCall) {
  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  move::at(o, {.x = 100});
  EXPECT_EQ(o->x(), 0) << "the first call has no elapsed time";
  app.advance(30);
  move::at(o, {.x = 100});
  EXPECT_NEAR(o->x(), 3, 1e-9);
  move::at(o, {.x = 100, .perFrame = true});
  move::at(o, {.x = 100, .perFrame = true});
  EXPECT_NEAR(o->x(), 203, 1e-9);
}

TEST_F(Actions, ForwardFollowsTheRotationOnItsOwnClock) {
  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  o->setRotation(90);
  move::forward(o);
  move::at(o, {});  // at's clock starts too, apart from forward's
  app.advance(500);
  move::forward(o);
  EXPECT_NEAR(o->x(), 50, 1e-9);
  EXPECT_NEAR(o->y(), 0, 1e-9);
  app.advance(500);
  move::at(o, {.y = 10});
  EXPECT_NEAR(o->y(), 10, 1e-9) << "at measured its full second";

  auto gone = engine::newRect(nullptr, 0, 0, 10, 10);
  move::forward(gone);
  engine::removeObject(gone);
  move::forward(gone);  // removed: left alone
  EXPECT_EQ(gone->x(), 0);
}

TEST_F(Actions, ForwardClocksAreKeptPerHandleNotPerAddress) {
  // Objects made and freed one after another often land at the same address; each new one
  // must start with elapsed 0, not with the dead one's clock.
  for (int i = 0; i < 200; ++i) {
    auto o = engine::newRect(nullptr, 0, 0, 10, 10);
    move::forward(o, {.rate = 1000});
    EXPECT_EQ(o->y(), 0) << "object " << i << " inherited a clock";
    app.advance(10);
    engine::removeObject(o);
  }
  EXPECT_LT(move::forwardClocks(), 200u) << "clocks of removed objects are dropped";
}
