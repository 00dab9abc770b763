// Dashed strokes: the pieces a pattern keeps, dashes on screen that march with the clock, and
// the by-name form.
#include <gtest/gtest.h>

#include "engine/display/dash.h"
#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;
using zvtest::near;
using Px = std::array<uint8_t, 4>;

namespace {
// Each piece as its first and last x (the test lines run along y = 0).
std::vector<std::pair<float, float>> spans(const std::vector<std::vector<DashPoint>>& pieces) {
  std::vector<std::pair<float, float>> out;
  for (auto& p : pieces) out.push_back({p.front().x, p.back().x});
  return out;
}
}  // namespace

TEST(StrokeDash, PiecesFollowThePatternAndItsPhase) {
  std::vector<DashPoint> line{{0, 0}, {4, 0}, {10, 0}};
  StrokeDash d{.dash = 3, .gap = 2, .speed = 0};
  using S = std::vector<std::pair<float, float>>;
  EXPECT_EQ(spans(dashPieces(line, false, d, 0)), (S{{0, 3}, {5, 8}}));
  EXPECT_EQ(spans(dashPieces(line, false, d, 4)), (S{{1, 4}, {6, 9}})) << "starting 1 unit before a dash";
  EXPECT_EQ(spans(dashPieces(line, false, d, 2)), (S{{0, 1}, {3, 6}, {8, 10}})) << "cut at the end of the line";
  // A dash crossing a corner keeps the corner point.
  auto bent = dashPieces({{0, 0}, {2, 0}, {2, 2}}, false, StrokeDash{.dash = 3, .gap = 1, .speed = 0}, 0);
  ASSERT_EQ(bent.size(), 1u);
  ASSERT_EQ(bent[0].size(), 3u);
  EXPECT_FLOAT_EQ(bent[0][1].x, 2);
  EXPECT_FLOAT_EQ(bent[0][2].y, 1);
  // A closed square runs back to its first point: 40 units of 5 + 5 is four dashes.
  auto sq = dashPieces({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, StrokeDash{.dash = 5, .gap = 5, .speed = 0}, 0);
  EXPECT_EQ(sq.size(), 4u);
  EXPECT_FLOAT_EQ(sq.back().front().y, 10);
  EXPECT_FLOAT_EQ(sq.back().back().y, 5);
}

TEST(StrokeDash, DashesOnScreenMarchWithTheClock) {
  zvtest::HeadlessApp app;
  auto r = newRect(nullptr, 320, 480, 200, 100);
  r->setFillColor({0, 0, 0, 0});
  r->setStrokeColor({1, 1, 1, 1});
  r->setStrokeWidth(4);
  ASSERT_TRUE(setStrokeDash(r, StrokeDash{.dash = 10, .gap = 10, .speed = 60}));
  app.frame();
  // Along the top edge (y 430), from its left end (x 220): dashes and gaps of 10 alternate.
  int lit = 0, dark = 0;
  for (int x = 222; x < 418; x += 2) (app.pixel(x, 430)[0] > 128 ? lit : dark)++;
  EXPECT_GT(lit, 30);
  EXPECT_GT(dark, 30);
  // Every frame counts as a change while the dash moves; 1/6 s moves it 10 units: lit and
  // dark change places.
  auto rev = r->revision();
  app.frame();
  EXPECT_GT(r->revision(), rev);
  std::vector<bool> before;
  for (int x = 240; x < 400; x += 5) before.push_back(app.pixel(x + 2.5, 430)[0] > 128);
  app.advance(1000.0 / 6);
  int flipped = 0, i = 0;
  for (int x = 240; x < 400; x += 5, ++i) flipped += (app.pixel(x + 2.5, 430)[0] > 128) != before[i];
  EXPECT_GE(flipped, static_cast<int>(before.size()) - 4);

  // Off again: one plain band, no longer changed by the clock.
  ASSERT_TRUE(setStrokeDash(r, std::nullopt));
  app.frame();
  for (int x = 222; x < 418; x += 7) EXPECT_GT(app.pixel(x, 430)[0], 128) << x;
  rev = r->revision();
  app.frame();
  EXPECT_EQ(r->revision(), rev);
}

TEST(StrokeDash, ByNameAndRefusedPatterns) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture log;
  auto line = newLine(nullptr, 0, 0, 100, 0);
  line->set("strokeDash", Value(true));
  Value v = line->get("strokeDash");
  ASSERT_TRUE(v.isTable());
  EXPECT_EQ(v.table()->num("dash"), StrokeDash{}.dash);
  line->set("strokeDash", Value(Table::make({{"dash", 2.0}, {"gap", 1.0}, {"speed", 0.0}})));
  EXPECT_EQ(strokeDash(*line)->gap, 1);
  line->set("strokeDash", Value(false));
  EXPECT_FALSE(line->get("strokeDash").truthy());

  EXPECT_FALSE(setStrokeDash(line, StrokeDash{.dash = 0, .gap = 3}));
  EXPECT_FALSE(setStrokeDash(line, StrokeDash{.dash = 2, .gap = -1}));
  EXPECT_EQ(strokeDash(*line), nullptr);
  EXPECT_TRUE(log.has("strokeDash"));
  // A removed object keeps no pattern and the frame stage lets it go.
  setStrokeDash(line, StrokeDash{});
  line->removeSelf();
  EXPECT_FALSE(setStrokeDash(line, StrokeDash{}));
  app.frame();
}
