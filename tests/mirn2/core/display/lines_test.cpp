// Decorated lines: where dashes and dots fall (whole pieces only), the kept vector, arrowhead
// tips, and the point-list styles.
#include "mirn2/core/display/lines.h"

#include <gtest/gtest.h>

#include "support/headless.h"

using namespace mirn::display;
using engine::Table;
using engine::Value;

namespace {
// Content x of the first point of each piece (a line's start, a dot's centre).
std::vector<double> starts(const engine::GroupRef& g) {
  std::vector<double> out;
  for (const auto& c : g->children()) out.push_back(c->x());
  return out;
}
}  // namespace

TEST(Lines, DashesAndDotsAreWhole) {
  zvtest::HeadlessApp app;
  auto dashed = line(nullptr, 0, 0, 10, 0, Table::make({{"style", "dashed"}, {"dashLen", 3}, {"gapLen", 1}}));
  EXPECT_EQ(starts(dashed), (std::vector<double>{0, 4}));
  auto l2 = std::dynamic_pointer_cast<engine::LineObject>(dashed->child(2));
  ASSERT_TRUE(l2);
  EXPECT_NEAR(l2->x() + l2->points()[2], 7, 1e-9);

  auto dotted = line(nullptr, 0, 0, 10, 0, Table::make({{"style", "dotted"}, {"radius", 1}}));
  EXPECT_EQ(starts(dotted), (std::vector<double>{0, 2, 4, 6}));
  // A radius below 1 is raised to 1.
  EXPECT_EQ(line(nullptr, 0, 0, 10, 0, Table::make({{"style", "dotted"}, {"radius", 0.2}}))->numChildren(), 4);

  EXPECT_EQ(line(nullptr, 0, 0, 10, 0)->numChildren(), 1);  // solid
  EXPECT_EQ(line(nullptr, 0, 0, 10, 0, Table::make({{"style", "wavy"}}))->numChildren(), 0);
  // Nothing that would never advance: a diagnostic and an empty group.
  EXPECT_EQ(line(nullptr, 0, 0, 10, 0, Table::make({{"style", "dashed"}, {"dashLen", 0}}))->numChildren(), 0);

  auto arrows = line(nullptr, 0, 0, 10, 0, Table::make({{"style", "arrows"}, {"dashLen", 3}, {"gapLen", 1}}));
  ASSERT_EQ(arrows->numChildren(), 2);
  EXPECT_TRUE(arrows->child(1)->get("head").isObject());
}

TEST(Lines, KeptVectorAndAngleLine) {
  zvtest::HeadlessApp app;
  auto g = line(nullptr, 0, 0, 0, -10);
  EXPECT_EQ(g->get("vx").asNumber(), 0);
  EXPECT_EQ(g->get("vy").asNumber(), -10);
  EXPECT_EQ(g->get("cx").asNumber(), 0);
  EXPECT_EQ(g->get("cy").asNumber(), -5);
  EXPECT_EQ(g->get("angle").asNumber(), 0);
  EXPECT_EQ(g->get("style").asString(), "solid");

  auto a = line2(nullptr, 0, 0, 90, 50);
  EXPECT_NEAR(a->get("vx").asNumber(), 50, 1e-9);
  EXPECT_NEAR(a->get("vy").asNumber(), 0, 1e-9);
}

TEST(Lines, ArrowTipAndHeads) {
  zvtest::HeadlessApp app;
  auto a = arrow(nullptr, 0, 0, 0, -100, Table::make({{"headSize", 20}}));
  ASSERT_EQ(a->numChildren(), 2);
  auto head = std::dynamic_pointer_cast<engine::LineObject>(a->get("head").obj());
  ASSERT_TRUE(head);
  EXPECT_EQ(a->child(1), head);  // the shaft draws above the head
  double tipX, tipY;
  head->localToContent(head->points()[4], head->points()[5], tipX, tipY);
  EXPECT_NEAR(tipX, 0, 1e-9);
  EXPECT_NEAR(tipY, -120, 1e-9);

  // Turned to the right, the tip lies height ahead of the base point.
  auto h = arrowhead(nullptr, 50, 50, 10, 30, Table::make({{"rotation", 90}}));
  h->localToContent(h->points()[4], h->points()[5], tipX, tipY);
  EXPECT_NEAR(tipX, 80, 1e-9);
  EXPECT_NEAR(tipY, 50, 1e-9);
  // Without a rotation the head is centred on the point, tip up.
  h = arrowhead(nullptr, 50, 50, 10, 30);
  h->localToContent(h->points()[4], h->points()[5], tipX, tipY);
  EXPECT_NEAR(tipY, 35, 1e-9);
  EXPECT_NEAR(h->contentBounds().yMax, 65, 1e-9);
}

TEST(Lines, PointsLines) {
  zvtest::HeadlessApp app;
  std::vector<mirn::math2d::Vec2> five = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
  EXPECT_EQ(newPointsLine(nullptr, five, Table::make({{"style", "dashed"}}))->numChildren(), 2);
  auto solid = newPointsLine(nullptr, five);
  ASSERT_EQ(solid->numChildren(), 1);
  EXPECT_EQ(std::dynamic_pointer_cast<engine::LineObject>(solid->child(1))->points().size(), 10u);
  EXPECT_EQ(newPointsLine(nullptr, five, Table::make({{"style", "dotted"}}))->numChildren(), 5);

  std::vector<mirn::math2d::Vec2> turn = {{0, 0}, {10, 0}, {10, 10}};
  auto heads = newPointsLine(nullptr, turn, Table::make({{"style", "arrowheads"}}));
  ASSERT_EQ(heads->numChildren(), 3);
  EXPECT_EQ(heads->child(1)->rotation(), 90);
  EXPECT_EQ(heads->child(2)->rotation(), 180);
  EXPECT_EQ(heads->child(3)->rotation(), 180);  // the last keeps the last segment's angle
  auto single = newPointsLine(nullptr, std::vector<mirn::math2d::Vec2>{{5, 5}},
                              Table::make({{"style", "arrowheads"}}));
  EXPECT_EQ(single->child(1)->rotation(), 0);

  // A point list value: its get gives the i-th point.
  auto list = Table::list({Value(Table::make({{"x", 0}, {"y", 0}})), Value(Table::make({{"x", 9}, {"y", 9}}))});
  list->set("get", engine::fn([](const engine::Args& a) { return a[0].table()->get(a[1].asInt()); }));
  auto fromValue = newPointsLine(nullptr, Value(list));
  ASSERT_EQ(fromValue->numChildren(), 1);
  EXPECT_EQ(fromValue->child(1)->contentBounds().xMax, 9);
}

TEST(Lines, DrawnPixel) {
  zvtest::HeadlessApp app;
  line(nullptr, 100, 200, 300, 200, Table::make({{"w", 6}, {"color", Table::list({0, 1, 0})}}));
  app.frame();
  EXPECT_TRUE(zvtest::near(app.pixel(200, 200), {0, 255, 0, 255}, 40));
  EXPECT_TRUE(zvtest::near(app.pixel(200, 220), {0, 0, 0, 255}));
}
