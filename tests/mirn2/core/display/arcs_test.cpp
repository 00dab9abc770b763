// Arcs and filled arcs: point counts, the closing duplicate, pie slices placed on their centre.
#include "mirn2/core/display/arcs.h"

#include <gtest/gtest.h>

#include "support/headless.h"

using namespace mirn::display;
using engine::Table;

TEST(Arcs, OutlinePoints) {
  zvtest::HeadlessApp app;
  auto a = arc(nullptr, 0, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->points().size(), 361u * 2);  // the last closes on the first
  EXPECT_EQ(a->strokeWidth(), 4);
  auto q = arc(nullptr, 0, 0, Table::make({{"sweep", -90}, {"incr", 10}, {"radius", 10}}));
  EXPECT_EQ(q->points().size(), 10u * 2);
  EXPECT_FALSE(arc(nullptr, 0, 0, Table::make({{"incr", 0}})));  // would never end
}

TEST(Arcs, FilledArcs) {
  zvtest::HeadlessApp app;
  auto disc = polyArc(nullptr, 200, 200);
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->points().size(), 360u * 2);
  EXPECT_NEAR(disc->width(), 200, 1e-9);
  EXPECT_EQ(polyArc(nullptr, 0, 0, Table::make({{"sweep", 720}}))->points().size(), 360u * 2);

  auto pie = polyArc(nullptr, 300, 400, Table::make({{"sweep", 90}, {"fillColor", Table::list({1, 0, 0})}}));
  ASSERT_TRUE(pie);
  EXPECT_EQ(pie->points().size(), 92u * 2);
  // The first vertex is the centre, and it sits at the given point.
  double cx, cy;
  pie->localToContent(pie->points()[0], pie->points()[1], cx, cy);
  EXPECT_NEAR(cx, 300, 1e-9);
  EXPECT_NEAR(cy, 400, 1e-9);
  app.frame();
  EXPECT_TRUE(zvtest::near(app.pixel(350, 350), {255, 0, 0, 255}));  // inside the upper-right quarter
  EXPECT_TRUE(zvtest::near(app.pixel(250, 350), {0, 0, 0, 255}));
  EXPECT_TRUE(zvtest::near(app.pixel(200, 200), {255, 255, 255, 255}));  // the white disc
}
