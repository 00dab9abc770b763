// Wrapping around a rectangle and a circle.
#include "mirn2/extras/actions/scene.h"

#include <cmath>

#include "actions_test_util.h"
#include "engine/display/display.h"

using actionstest::Actions;
namespace wrap = mirn::actions::scene;

TEST_F(Actions, RectWrapCarriesTheOvershootAcross) {
  auto rect = engine::newRect(nullptr, 100, 100, 200, 200);
  struct Case {
    double x, y, wx, wy;
  } cases[] = {{205, 100, 5, 100}, {-3, 100, 197, 100}, {200, 50, 0, 50}, {0, 50, 200, 50}, {50, 210, 50, 10},
               {50, 50, 50, 50}};
  for (auto& c : cases) {
    auto o = engine::newRect(nullptr, c.x, c.y, 1, 1);
    wrap::rectWrap(o, rect);
    EXPECT_EQ(o->x(), c.wx) << c.x;
    EXPECT_EQ(o->y(), c.wy) << c.y;
  }
}

TEST_F(Actions, CircWrapReappearsOnTheFarSide) {
  auto o = engine::newRect(nullptr, 90, 0, 1, 1);
  wrap::circWrap(o, {0, 0}, 100);
  o->setX(101);
  wrap::circWrap(o, {0, 0}, 100);
  EXPECT_NEAR(o->x(), -100, 1e-6);
  EXPECT_NEAR(o->y(), 0, 1e-6);
  o->setX(-99.95);  // a move below 0.1 pixels waits
  wrap::circWrap(o, {0, 0}, 100);
  EXPECT_NEAR(o->x(), -99.95, 1e-9);
}

TEST_F(Actions, CircWrapLeavesAnObjectWhoseLineMissesTheCircle) {
  // Outside and moving along a line that passes the circle by: no crossing to go to.
  auto o = engine::newRect(nullptr, 150, 200, 1, 1);
  wrap::circWrap(o, {0, 0}, 100);
  o->setX(160);
  wrap::circWrap(o, {0, 0}, 100);
  EXPECT_EQ(o->x(), 160);
  EXPECT_EQ(o->y(), 200);
  EXPECT_FALSE(std::isnan(o->get("_rx").asNumber()));
}
