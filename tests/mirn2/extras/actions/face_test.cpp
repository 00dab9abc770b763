// Facing: turning at once or at a rate the short way round, the first call with a rate, pause.
#include "mirn2/extras/actions/face.h"

#include "actions_test_util.h"
#include "engine/display/display.h"
#include "mirn2/loadMIRN.h"

using engine::Table;
using engine::Value;
using mirn::actions::face;
using actionstest::Actions;

TEST_F(Actions, FaceRegistersAsAFunctionOfTheActionsTable) {
  auto actions = mirn::kit()->sub("actions");
  ASSERT_TRUE(actions);
  EXPECT_TRUE(actions->get("face").isFunction());
  for (const char* t : {"move", "movep", "scene", "target"}) EXPECT_TRUE(actions->get(t).isTable()) << t;
  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  actions->get("face").call({Value(o), Value(Table::make({{"angle", 33}}))});
  EXPECT_EQ(o->rotation(), 33);
}

TEST_F(Actions, FaceAtOnceKeepsTheAngleUnwrapped) {
  // Rotation 0 faces up and grows clockwise, with y pointing down. The angle is atan2 in degrees
  // plus 90: for (-10, -10) that is -135 + 90 = -45, and for (-10, 0) it is 180 + 90 = 270.
  // Neither is wrapped.
  struct Case {
    double tx, ty, rotation;
  } cases[] = {{-10, -10, -45}, {0, -10, 0}, {10, 0, 90}, {0, 10, 180}, {-10, 0, 270}};
  for (auto& c : cases) {
    auto o = engine::newRect(nullptr, 0, 0, 10, 10);
    auto t = engine::newRect(nullptr, c.tx, c.ty, 1, 1);
    face(o, {.target = Value(t)});
    EXPECT_EQ(o->rotation(), c.rotation) << c.tx << "," << c.ty;
  }
  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  o->setRotation(12);
  face(o, mirn::actions::FaceParams{});
  EXPECT_EQ(o->rotation(), 12) << "no rate, angle or target: nothing to face";
  // The object's own _target serves when the parameters name no target.
  o->set("_target", Value(Table::make({{"x", 10}, {"y", 0}})));  // any table with x and y
  face(o, mirn::actions::FaceParams{});
  EXPECT_EQ(o->rotation(), 90);
}

TEST_F(Actions, FaceAtARateTurnsTheShortWayAndWraps) {
  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  o->setRotation(350);
  mirn::actions::FaceParams p{.angle = 10, .rate = 90};
  face(o, p);
  EXPECT_EQ(o->rotation(), 350) << "the first call only starts the clock";
  std::vector<double> seen;
  for (int i = 0; i < 3; ++i) {
    app.advance(100);
    face(o, p);
    seen.push_back(o->rotation());
  }
  // 90 degrees a second for 100 ms is 9 degrees: 350 + 9 = 359, then 368 wraps to 8. Only 2
  // degrees are left after that, so the last call stops at 10 instead of passing it.
  EXPECT_EQ(seen, (std::vector<double>{359, 8, 10}));

  // Straight behind (delta -180): counter-clockwise.
  auto b = engine::newRect(nullptr, 0, 0, 10, 10);
  auto behind = engine::newRect(nullptr, 0, 100, 1, 1);
  face(b, {.target = Value(behind), .rate = 90});
  app.advance(100);
  face(b, {.target = Value(behind), .rate = 90});
  // Both ways round are equally long here; 0 - 9 wraps to 351.
  EXPECT_EQ(b->rotation(), 351);

  // First call within half a degree: takes the angle, brought into [0, 360).
  auto c = engine::newRect(nullptr, 0, 0, 10, 10);
  // -89.7 is 0.3 away from -90, so no elapsed time is needed, and -90 + 360 = 270.
  c->setRotation(-89.7);
  face(c, {.angle = -90, .rate = 10});
  EXPECT_EQ(c->rotation(), 270);
}

TEST_F(Actions, FacePauseStopsTimePilingUp) {
  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  mirn::actions::FaceParams p{.angle = 90, .rate = 90};
  face(o, p);
  app.advance(500);
  // A paused call turns nothing but restarts the clock. Without it the last call would count 600
  // ms and turn 54 degrees.
  face(o, {.pause = true});
  app.advance(100);
  face(o, p);
  EXPECT_EQ(o->rotation(), 9) << "only the 100 ms since the pause count";
}
