// Display additions: group tags on every group, validity after removal, edge-inclusive bounds
// tests and the edge helpers.
#include "mirn2/core/extensions/display.h"

#include <gtest/gtest.h>

#include "engine/core/modules.h"
#include "support/headless.h"

using namespace mirn::display;
using engine::Table;
using engine::Value;

TEST(DisplayExtensions, GroupTags) {
  zvtest::HeadlessApp app;
  // The module is loaded before the objects are made, so the tags are read from objects created
  // with the additions in place.
  engine::require("mirn2/core/extensions/display");
  auto g = engine::newGroup();
  auto c = engine::newContainer(nullptr, 10, 10);
  auto r = engine::newRect(nullptr, 0, 0, 5, 5);
  EXPECT_EQ(g->get("__isGroup"), Value(true));
  EXPECT_EQ(g->get("__isContainer"), Value(false));
  EXPECT_EQ(c->get("__isGroup"), Value(true));
  EXPECT_EQ(c->get("__isContainer"), Value(true));
  // A plain shape has no tag at all: the lookup gives nil, not false, so callers must treat both
  // as "not a group".
  EXPECT_TRUE(r->get("__isGroup").isNil());
}

TEST(DisplayExtensions, ValidityAndDelayedRemoval) {
  zvtest::HeadlessApp app;
  auto r = engine::newRect(nullptr, 0, 0, 5, 5);
  EXPECT_TRUE(isValid(Value(engine::ObjRef(r))));
  EXPECT_FALSE(isValid(Value()));
  EXPECT_FALSE(isValid(Value(Table::make())));
  // The steps straddle the delay: 40 ms in, the object still stands; 20 more make 60, past the 50
  // asked for.
  removeWithDelay(r, 50);
  app.advance(40);
  EXPECT_TRUE(isValid(engine::ObjRef(r)));
  app.advance(20);
  EXPECT_FALSE(isValid(engine::ObjRef(r)));
  removeWithDelay(r);  // already gone: nothing to do
  app.advance(10);
}

TEST(DisplayExtensions, BoundsTests) {
  zvtest::HeadlessApp app;
  auto r = engine::newRect(nullptr, 100, 100, 40, 20);  // 80..120 by 90..110
  // Two opposite corners and the centre count as inside; the last two points miss the left and
  // bottom edges by 0.1.
  struct Case {
    double x, y;
    bool in;
  } cases[] = {{80, 90, true}, {120, 110, true}, {100, 100, true}, {79.9, 100, false}, {100, 110.1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(pointInRect(c.x, c.y, r), c.in) << c.x << "," << c.y;
    // The by-value form, taking a point table, must agree with the number form on the same points.
    EXPECT_EQ(pointInRect(Value(Table::make({{"x", c.x}, {"y", c.y}})), Value(engine::ObjRef(r))), c.in);
  }
  EXPECT_FALSE(pointInRect(Value(Table::make({{"x", 100}, {"y", 100}})), Value()));

  auto touching = engine::newRect(nullptr, 140, 100, 40, 20);  // starts at 120: shares an edge
  // Its left edge is 141 - 20 = 121, one past the right edge of r at 120.
  auto apart = engine::newRect(nullptr, 141, 100, 40, 20);
  EXPECT_TRUE(overlaps(r, touching));
  EXPECT_FALSE(overlaps(r, apart));
  EXPECT_FALSE(overlaps(r, nullptr));
}

TEST(DisplayExtensions, EdgeHelpers) {
  zvtest::HeadlessApp app;
  auto r = engine::newRect(nullptr, 100, 50, 40, 20);
  // Anchors 0 and 1 put the left edge on x = 100 and the bottom edge on y = 50. Scaling doubles
  // the width to 80, so right is 180 and the horizontal centre 140; the height stays 20, so top is
  // 30 and the vertical centre 40.
  r->setAnchorX(0);
  r->setAnchorY(1);
  r->setXScale(2);
  EXPECT_EQ(getObjectLeft(r), 100);
  EXPECT_EQ(getObjectRight(r), 180);
  EXPECT_EQ(getObjectTop(r), 30);
  EXPECT_EQ(getObjectBottom(r), 50);
  EXPECT_EQ(getObjectHCenter(r), 140);
  EXPECT_EQ(getObjectVCenter(r), 40);
  auto [cx, cy] = getObjectCenter(r);
  EXPECT_EQ(cx, 140);
  EXPECT_EQ(cy, 40);
  // By name the centre comes back as one value indexed from 1, where the C++ form gives a pair.
  Value c = extensionsTable()->get("getObjectCenter")(Value(engine::ObjRef(r)));
  EXPECT_EQ(c.get(1).asNumber(), 140);
  EXPECT_EQ(c.get(2).asNumber(), 40);
}
