// Vector maths: angle conventions (0 up, clockwise, y down), calling forms, and the line,
// segment and circle tests at their edges.
#include "mirn2/core/math2d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/modules.h"

using namespace mirn::math2d;
using engine::Table;
using engine::Value;

// Fractions go up to the next whole degree, not to the nearest: (3, 4) lies at 143.13 and gives
// 144. Results run from just above -90 up to 270, so straight left is 270 while a hair above it,
// at -89.99, gives -89. The zero vector gives 90.
TEST(Math2d, Vector2AngleRoundsUpAndIsNotWrapped) {
  struct Case {
    double x, y, angle;
  } cases[] = {{0, -1, 0},   {1, 0, 90},       {0, 1, 180},   {-1, 0, 270}, {1, 1, 135},
               {-1, -1, -45}, {0.5, -1, 27},   {3, 4, 144},   {-1, -0.0001, -89}, {0, 0, 90}};
  for (const Case& c : cases) {
    // Both forms must agree exactly, so either can replace the other without shifting an angle by
    // a degree.
    EXPECT_EQ(vector2Angle({c.x, c.y}), c.angle) << c.x << "," << c.y;
    EXPECT_EQ(vector2AngleFast(c.x, c.y), c.angle);
  }
}

TEST(Math2d, Angle2VectorPointsWhereRotationPoints) {
  struct Case {
    double a, x, y;
  } cases[] = {{0, 0, -1}, {90, 1, 0}, {180, 0, 1}, {270, -1, 0}, {45, std::sqrt(0.5), -std::sqrt(0.5)}};
  for (const Case& c : cases) {
    Vec2 v = angle2Vector(c.a);
    EXPECT_NEAR(v.x, c.x, 1e-15) << c.a;
    EXPECT_NEAR(v.y, c.y, 1e-15) << c.a;
  }
  // The tolerance leaves room for the cosine of a quarter turn, which is about 6e-17 in doubles
  // and not 0. The y part has to be exact.
  EXPECT_NEAR(angle2Vector(0).x, 0, 1e-16);
  EXPECT_EQ(angle2Vector(0).y, -1);
}

// The type of the arguments picks the default form of the result, and a trailing true switches to
// the other one. Packed results hold their count in "n" and the values from index 1.
TEST(Math2d, ValueFormsAndFlag) {
  auto m = moduleTable();
  auto p = Value(Table::make({{"x", 1}, {"y", 2}}));
  auto q = Value(Table::make({{"x", 3}, {"y", 4}}));
  // Table form gives a table; the flag gives two numbers, packed.
  Value r = m->get("add")(p, q);
  ASSERT_TRUE(r.isTable());
  EXPECT_EQ(r.get("x").asNumber(), 4);
  EXPECT_EQ(r.get("y").asNumber(), 6);
  EXPECT_EQ(r.table()->count(), 2u);  // exactly x and y
  r = m->get("add")(p, q, true);
  EXPECT_EQ(r.get("n").asNumber(), 2);
  EXPECT_EQ(r.get(1).asNumber(), 4);
  EXPECT_EQ(r.get(2).asNumber(), 6);
  // Number form gives numbers; the flag after the last regular argument gives a table.
  r = m->get("add")(1, 2, 3, 4);
  EXPECT_EQ(r.get(1).asNumber(), 4);
  EXPECT_TRUE(r.get("x").isNil());
  r = m->get("add")(1, 2, 3, 4, true);
  EXPECT_EQ(r.get("x").asNumber(), 4);
  // diff is second minus first; sub is first minus second.
  EXPECT_EQ(m->get("diff")(p, q).get("x").asNumber(), 2);
  // With p (1, 2) and q (3, 4), diff gives 3 - 1 = 2 and sub gives 1 - 3 = -2, so swapping one for
  // the other flips the sign.
  EXPECT_EQ(m->get("sub")(p, q).get("x").asNumber(), -2);
  EXPECT_EQ(m->get("scale")(p, 3).get("y").asNumber(), 6);
  EXPECT_EQ(m->get("scale")(1, 2, 3, true).get("y").asNumber(), 6);
  EXPECT_EQ(m->get("angle2Vector")(90, true).get("x").asNumber(), 1);
  EXPECT_EQ(m->get("vector2Angle")(p).asNumber(), vector2Angle({1, 2}));
  // Two perpendiculars come back as four numbers, (-4, 3) and then (4, -3). Checking the first and
  // the last is enough to fix their order.
  Value n = m->get("normals")(3, 4);
  EXPECT_EQ(n.get("n").asNumber(), 4);
  EXPECT_EQ(n.get(1).asNumber(), -4);
  EXPECT_EQ(n.get(4).asNumber(), -3);
  EXPECT_TRUE(m->get("isWithinDistance")(0, 0, 3, 4, 5).asBool());  // exactly at the distance
  EXPECT_FALSE(m->get("isWithinDistance")(0, 0, 3, 4, 4.999).asBool());
}

// A zero length leads to 0 / 0 in both parts. Nothing is thrown and no zero vector is put in, so a
// caller that may pass equal points has to test the length itself.
TEST(Math2d, NormalizeOfZeroIsNotANumber) {
  Vec2 v = normalize({0, 0});
  EXPECT_TRUE(std::isnan(v.x));
  EXPECT_TRUE(std::isnan(v.y));
}

TEST(Math2d, SweepsAndAngleBetween) {
  // The sweep runs clockwise from the first vector to the second: up to right is 90, right to up
  // is the long way round, 270. Equal vectors give 0, not 360.
  EXPECT_NEAR(clockwiseAngleSweep({0, -1}, {1, 0}), 90, 1e-9);
  EXPECT_NEAR(clockwiseAngleSweep({1, 0}, {0, -1}), 270, 1e-9);
  EXPECT_EQ(clockwiseAngleSweep({2, 3}, {2, 3}), 0);
  // The second vector has length 5, so this also shows that the lengths are divided out.
  EXPECT_NEAR(angleBetween({1, 0}, {0, 5}), 90, 1e-9);
  EXPECT_NEAR(angleBetween({1, 0}, {-1, 0}), 180, 1e-9);
  // Parallel vectors whose unit dot product rounds past 1 still give 0, not NaN.
  EXPECT_EQ(angleBetween({0.1, 0.7}, {0.1, 0.7}), 0);
  // Fifty directions in steps of 7.3 degrees give many different roundings of a dot product that
  // should be 1. An acos of anything above 1 would be NaN.
  for (double a = 0; a < 360; a += 7.3) {
    Vec2 v = angle2Vector(a);
    EXPECT_FALSE(std::isnan(angleBetween(v, scale(v, 3)))) << a;
  }
}

TEST(Math2d, FieldOfViewAndSides) {
  // The third field is the facing angle, 0 being up. A view of 90 reaches 45 to each side, so a
  // target at the right, 90 degrees off, is outside until an offset of 90 puts it in the centre.
  Observer o{0, 0, 0};
  EXPECT_TRUE(inFOV({0, -10}, o, 90));
  EXPECT_FALSE(inFOV({0, 10}, o, 90));
  EXPECT_FALSE(inFOV({10, 0}, o, 90));
  EXPECT_TRUE(inFOV({10, 0}, o, 90, 90));  // the offset turns the view
  EXPECT_FALSE(inFOV({0, 0}, o, 90));      // the observer's own position

  // The borders belong to no side: a target exactly to the right is neither in front nor behind,
  // and one straight ahead is neither left nor right. At the observer's own position all four are
  // false.
  struct Case {
    Vec2 target;
    bool front, behind, left, right;
  } cases[] = {{{0, -10}, true, false, false, false},
               {{0, 10}, false, true, false, false},
               {{10, 0}, false, false, false, true},
               {{-10, 0}, false, false, true, false},
               {{0, 0}, false, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isInFront(c.target, o), c.front) << c.target.x << "," << c.target.y;
    EXPECT_EQ(isBehind(c.target, o), c.behind);
    EXPECT_EQ(isToLeft(c.target, o), c.left);
    EXPECT_EQ(isToRight(c.target, o), c.right);
  }
  // Turned to face right, "in front" is what lies to the right on the screen.
  EXPECT_TRUE(isInFront({10, 0}, Observer{0, 0, 90}));
  EXPECT_TRUE(isToRight({0, 10}, Observer{0, 0, 90}));
}

// The object may start without a position, as x and y are written and not read. Angle 90 points
// right, so the radius of 5 lands at (10 + 5, 10).
TEST(Math2d, RotateAboutMovesTheObject) {
  auto obj = Value(Table::make());
  rotateAbout(obj, {10, 10}, 90, 5);
  EXPECT_NEAR(obj.get("x").asNumber(), 15, 1e-12);
  EXPECT_NEAR(obj.get("y").asNumber(), 10, 1e-12);
}

TEST(Math2d, CircleCrossings) {
  CircleHits h = segmentCircleIntersect({-200, 500}, {200, 500}, {0, 0}, 100);
  EXPECT_FALSE(h.first);
  EXPECT_FALSE(h.second);
  // A line that only touches the circle fills first and leaves second empty, so callers must test
  // both before use.
  h = segmentCircleIntersect({-50, 100}, {50, 100}, {0, 0}, 100);  // tangent
  ASSERT_TRUE(h.first);
  EXPECT_NEAR(h.first->x, 0, 1e-9);
  EXPECT_NEAR(h.first->y, 100, 1e-9);
  EXPECT_FALSE(h.second);
  h = segmentCircleIntersect({0, 0}, {10, 0}, {0, 0}, 100);  // the whole line, not the segment
  ASSERT_TRUE(h.first && h.second);
  EXPECT_NEAR(h.first->x, -100, 1e-9);
  EXPECT_NEAR(h.second->x, 100, 1e-9);
  // A vertical line has no finite slope, so it needs handling of its own. The larger y comes first
  // here, and the values are exact.
  h = segmentCircleIntersect({0, -5}, {0, 5}, {0, 0}, 100);  // vertical: lower on screen first
  ASSERT_TRUE(h.first && h.second);
  EXPECT_EQ(h.first->y, 100);
  EXPECT_EQ(h.second->y, -100);
  h = segmentCircleIntersect({100, -5}, {100, 5}, {0, 0}, 100);  // vertical tangent
  ASSERT_TRUE(h.first);
  EXPECT_FALSE(h.second);
  EXPECT_FALSE(segmentCircleIntersect({101, -5}, {101, 5}, {0, 0}, 100).first);

  Value r = moduleTable()->get("segmentCircleIntersect")(Value(pointTable({-50, 100})), Value(pointTable({50, 100})),
                                                         Value(pointTable({0, 0})), 100);
  // The count stays 2 for a tangent, with nil in the second slot. Code that reads the count alone
  // would take the missing crossing for a point.
  EXPECT_EQ(r.get("n").asNumber(), 2);
  EXPECT_TRUE(r.get(1).isTable());
  EXPECT_TRUE(r.get(2).isNil());
}

TEST(Math2d, LineCrossings) {
  LineHit h = lineLineIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0});
  ASSERT_TRUE(h.point);
  EXPECT_NEAR(h.point->x, 5, 1e-12);
  EXPECT_NEAR(h.point->y, 5, 1e-12);
  // These are y = x and y = x + 5: equal slopes but different intercepts, hence parallel without
  // being the same line, and no point.
  h = lineLineIntersect({0, 0}, {10, 10}, {0, 5}, {10, 15});
  EXPECT_FALSE(h.point);
  EXPECT_TRUE(h.parallel);
  EXPECT_FALSE(h.sameLine);
  h = lineLineIntersect({0, 0}, {10, 10}, {0, 0}, {10, 10});
  EXPECT_TRUE(h.parallel && h.sameLine);
  h = lineLineIntersect({3, 0}, {3, 10}, {3, 5}, {3, 7});  // both vertical, same x
  EXPECT_TRUE(h.parallel && h.sameLine);
  h = lineLineIntersect({3, 0}, {3, 10}, {0, 0}, {10, 10});  // first vertical
  ASSERT_TRUE(h.point);
  // The vertical line supplies x = 3 and the other line, y = x, supplies y. Nothing is divided by
  // a zero run, so the result can be compared exactly.
  EXPECT_EQ(*h.point, (Vec2{3, 3}));
  h = lineLineIntersect({0, 0}, {10, 10}, {4, 0}, {4, 1});  // second vertical
  ASSERT_TRUE(h.point);
  EXPECT_EQ(*h.point, (Vec2{4, 4}));

  auto m = moduleTable();
  // Without a crossing the packed result is nil, parallel, sameLine, with a count of 3. With a
  // crossing, the four-point form below returns a table holding the point.
  Value r = m->get("lineLineIntersect")(0, 0, 10, 10, 0, 5, 10, 15);
  EXPECT_TRUE(r.get(1).isNil());
  EXPECT_TRUE(r.get(2).asBool());
  EXPECT_FALSE(r.get(3).asBool());
  EXPECT_EQ(r.get("n").asNumber(), 3);
  r = m->get("lineLineIntersect")(Value(pointTable({0, 0})), Value(pointTable({10, 10})), Value(pointTable({0, 10})),
                                  Value(pointTable({10, 0})));
  EXPECT_NEAR(r.get("x").asNumber(), 5, 1e-12);
}

TEST(Math2d, PointsOnLinesAndSegments) {
  // The point comes first, then two points that define an endless line, so (20, 20) is on the line
  // through (0, 0) and (1, 1).
  EXPECT_TRUE(checkLinePoint(20, 20, 0, 0, 1, 1));
  EXPECT_TRUE(checkLinePoint(5, 99, 5, 0, 5, 1));
  EXPECT_FALSE(checkLinePoint(5.1, 99, 5, 0, 5, 1));
  // (11, 11) is on the line but past the end, while (5, 6) is inside the bounding box but off the
  // line. Both conditions have to hold, and the ends count as on.
  struct Case {
    double px, py;
    bool on;
  } cases[] = {{0, 0, true}, {10, 10, true}, {5, 5, true}, {11, 11, false}, {-1, -1, false}, {5, 6, false}};
  for (const Case& c : cases) EXPECT_EQ(checkSegmentPoint(c.px, c.py, 0, 0, 10, 10), c.on) << c.px << "," << c.py;
  EXPECT_TRUE(checkSegmentPoint(0, 10, 0, 0, 0, 10));   // vertical, end included
  EXPECT_FALSE(checkSegmentPoint(0, 11, 0, 0, 0, 10));
  // The ends run from x = 10 down to 0, so the range check cannot assume that the first end is the
  // smaller.
  EXPECT_TRUE(checkSegmentPoint(7, 3, 10, 3, 0, 3));    // horizontal, reversed ends
  EXPECT_FALSE(checkSegmentPoint(-1, 3, 10, 3, 0, 3));
}

TEST(Math2d, SegmentCrossings) {
  // Collinear segments give the two ends of the stretch they share. When that stretch shrinks to
  // one place, as with the end-to-end pair next, the point is listed once.
  SegmentHits h = segmentSegmentIntersect(0, 0, 10, 10, 0, 0, 10, 10);  // itself
  EXPECT_TRUE(h.collinear);
  ASSERT_EQ(h.points.size(), 2u);
  EXPECT_EQ(h.points[0], (Vec2{0, 0}));
  EXPECT_EQ(h.points[1], (Vec2{10, 10}));
  h = segmentSegmentIntersect(0, 0, 5, 0, 5, 0, 10, 0);  // end to end
  ASSERT_EQ(h.points.size(), 1u);
  EXPECT_EQ(h.points[0], (Vec2{5, 0}));
  h = segmentSegmentIntersect(0, 0, 10, 10, 0, 10, 10, 0);  // crossing
  EXPECT_FALSE(h.collinear);
  ASSERT_EQ(h.points.size(), 1u);
  // The lines meet at (5, 5), beyond the first segment's end at (1, 1).
  EXPECT_TRUE(segmentSegmentIntersect(0, 0, 1, 1, 0, 10, 10, 0).points.empty());  // lines cross, segments don't
  EXPECT_TRUE(segmentSegmentIntersect(0, 0, 10, 0, 0, 1, 10, 1).points.empty());  // parallel
  EXPECT_TRUE(segmentSegmentIntersect(0, 0, 4, 0, 5, 0, 10, 0).points.empty());   // collinear, apart

  auto m = moduleTable();
  // Shared stretches are flattened to x1, y1, x2, y2, and a single touching point to x, y. A
  // proper crossing gives a table with x and y instead, and no contact gives nil, so callers have
  // to tell these shapes apart.
  Value r = m->get("segmentSegmentIntersect")(0, 0, 10, 10, 0, 0, 10, 10);
  EXPECT_EQ(r.get("n").asNumber(), 4);
  EXPECT_EQ(r.get(3).asNumber(), 10);
  r = m->get("segmentSegmentIntersect")(0, 0, 5, 0, 5, 0, 10, 0);
  EXPECT_EQ(r.get("n").asNumber(), 2);
  EXPECT_EQ(r.get(1).asNumber(), 5);
  r = m->get("segmentSegmentIntersect")(0, 0, 10, 10, 0, 10, 10, 0);
  EXPECT_NEAR(r.get("x").asNumber(), 5, 1e-12);
  EXPECT_TRUE(m->get("segmentSegmentIntersect")(0, 0, 10, 0, 0, 1, 10, 1).isNil());
}

TEST(Math2d, LoadingRegistersTheModule) {
  bool ok = false;
  Value t = engine::require("mirn2/core/math2d", &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(t.get("vector2Angle").isFunction());
  EXPECT_TRUE(t.get("segmentSegmentIntersect").isFunction());
}
