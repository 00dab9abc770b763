// Break-apart effects: the pieces together show the image, the strips' start times and the
// last strip's completion, and counts that cannot be cut.
#include "mirn2/extras/ripper.h"

#include <gtest/gtest.h>

#include "engine/core/loop.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace mirn::ripper;
using engine::Table;
using engine::Value;
using zvtest::near;

// Three rows by two columns cut 120 by 90 into pieces of 60 by 30. The pieces are drawn at centre
// (160, 300) and the uncut picture 300 to the right, so each sampled pixel has its twin at x +
// 300.
TEST(Ripper, PiecesTogetherShowTheWholeImage) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture log;
  auto g = grid(nullptr, 160, 300, "mask.png", Table::make({{"rows", 3.0}, {"cols", 2.0}, {"w", 120.0}, {"h", 90.0}}));
  ASSERT_TRUE(g);
  auto slices = g->get("slices").table();
  ASSERT_EQ(slices->length(), 6);
  // Pieces are numbered from 1, row by row: (3 - 1) * 2 + 2 = 6 is row 3, column 2.
  EXPECT_EQ(slices->get(6).obj()->get("row").asInt(), 3);
  EXPECT_EQ(slices->get(6).obj()->get("col").asInt(), 2);
  for (int i = 1; i <= 6; ++i) slices->get(i).obj()->get("img").obj()->setStrokeWidth(0);  // compare the pictures only
  auto plain = engine::newImageRect(nullptr, "mask.png", engine::Dir::Resource, 120, 90);
  plain->setPosition(460, 300);
  app.frame();
  int diff = 0;
  // The picture covers x 100 to 220 and y 255 to 345. Sampling starts 2 pixels inside, so outer
  // edge blending cannot count as a difference.
  for (int y = 257; y < 344; y += 3)
    for (int x = 102; x < 218; x += 3) diff += !near(app.pixel(x, y), app.pixel(x + 300, y), 12);
  EXPECT_EQ(diff, 0);
  EXPECT_TRUE(log.has("ripper.grid piece 3 2"));
  EXPECT_TRUE(log.has("ripper.grid nil 160 300 mask.png params")) << "its five arguments";
}

TEST(Ripper, StripsLeaveInTurnAndTheLastOneEndsIt) {
  zvtest::HeadlessApp app;
  int done = 0;
  auto g = horizontal(nullptr, 320, 480, "mask.png", Table::make({{"onComplete", engine::fn([&] { ++done; })}}));
  ASSERT_TRUE(g);
  auto strip = [&](int i) { return g->get("slices").table()->get(i).obj()->get("img").obj(); };
  double x1 = strip(1)->x(), x2 = strip(2)->x(), x3 = strip(3)->x();
  // Still 10 ms short of the first start. The later steps bring the clock to 700, 840, 1940 and
  // 2000, which bracket the second strip's start and the completion.
  app.advance(640);
  EXPECT_EQ(strip(1)->x(), x1) << "strip 1 starts at 650";
  app.advance(60);
  EXPECT_GT(strip(1)->x(), x1) << "odd strips move right";
  EXPECT_EQ(strip(2)->x(), x2);
  app.advance(140);
  EXPECT_LT(strip(2)->x(), x2) << "even strips move left, from 800";
  EXPECT_EQ(strip(3)->x(), x3);
  app.advance(1940 - 840);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(g->isValid());
  app.advance(60);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(g->isValid()) << "removed before onComplete ran";

  // Without autoDestroy the group stays; vertical strips move up and down.
  int kept = 0;
  // With no delays and a time of 100 both strips finish together, so advancing 200 passes the end
  // and onComplete must have run exactly once.
  auto v = vertical(nullptr, 320, 480, "mask.png",
                    Table::make({{"autoDestroy", false}, {"numSlices", 2.0}, {"delay", 0.0}, {"sliceDelay", 0.0},
                                 {"time", 100.0}, {"onComplete", engine::fn([&] { ++kept; })}}));
  double y1 = v->get("slices").table()->get(1).obj()->get("img").obj()->y();
  app.advance(200);
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(v->isValid());
  EXPECT_NEAR(v->get("slices").table()->get(1).obj()->get("img").obj()->y(), y1 + 100, 1e-9);
}

TEST(Ripper, CountsBelowOneAndMissingImagesMakeNothing) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture log;
  // Zero and a negative count are both refused. The grid call gives just rows, so one bad count is
  // enough.
  for (double n : {0.0, -2.0}) {
    EXPECT_EQ(horizontal(nullptr, 0, 0, "mask.png", Table::make({{"numSlices", n}})), nullptr);
    EXPECT_EQ(grid(nullptr, 0, 0, "mask.png", Table::make({{"rows", n}})), nullptr);
  }
  EXPECT_EQ(vertical(nullptr, 0, 0, "no-such.png"), nullptr);
  // A refused call must also leave no empty group behind on the stage.
  EXPECT_EQ(engine::stage()->numChildren(), 0);
  EXPECT_TRUE(log.has("numSlices must be 1 or more"));
  EXPECT_TRUE(log.has("cannot load 'no-such.png'"));
}
