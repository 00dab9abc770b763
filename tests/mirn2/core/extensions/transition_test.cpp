// The colour tween: blends from one colour to the other over its time, ends exactly on the
// target colour, calls onComplete with the object, and leaves a removed object alone.
#include "mirn2/core/extensions/transition.h"

#include <gtest/gtest.h>

#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using engine::Table;
using engine::Value;

TEST(ColorTween, BlendsAndCompletes) {
  zvtest::HeadlessApp app;
  auto r = engine::newRect(nullptr, 100, 100, 50, 50);
  Value completedWith;
  auto params = Table::make({{"fromColor", Table::list({0, 0, 0})},
                             {"toColor", Table::list({1, 0.5, 0, 0.5})},
                             {"time", 1000},
                             {"onComplete", engine::fn([&](const engine::Args& a) { completedWith = a.empty() ? Value() : a[0]; })}});
  auto t = mirn::transition::color(r, params);
  ASSERT_TRUE(t);
  app.advance(500);
  // Half of the 1000 ms has passed, so each channel should be midway: red 0 to 1 gives 0.5, green
  // 0 to 0.5 gives 0.25, alpha 1 to 0.5 gives 0.75. The 0.05 tolerance allows for the last frame
  // falling up to 50 ms away from the 500 ms mark.
  EXPECT_NEAR(r->fill().color.r, 0.5, 0.05);
  EXPECT_NEAR(r->fill().color.g, 0.25, 0.05);
  EXPECT_NEAR(r->fill().color.a, 0.75, 0.05);  // a missing alpha counts as 1
  EXPECT_TRUE(completedWith.isNil());
  // This brings the total to 1100 ms, past the end, so the final step and onComplete have run
  // wherever the frames fall.
  app.advance(600);
  EXPECT_FLOAT_EQ(r->fill().color.r, 1);
  EXPECT_FLOAT_EQ(r->fill().color.a, 0.5);
  EXPECT_EQ(completedWith, Value(engine::ObjRef(r)));
}

TEST(ColorTween, CancelAndRemovedObjects) {
  zvtest::HeadlessApp app;
  auto r = engine::newRect(nullptr, 100, 100, 50, 50);
  auto t = mirn::transition::color(r, Table::make({{"fromColor", Table::list({0, 0, 0})}}));
  app.advance(300);
  engine::transition::cancel(t);
  // Read after the cancel, so a single further step would break the exact comparison below.
  float r0 = r->fill().color.r;
  app.advance(1000);
  EXPECT_EQ(r->fill().color.r, r0);

  auto gone = engine::newRect(nullptr, 100, 100, 50, 50);
  int completions = 0;
  // Here the listener is a table whose onComplete method is called, the other accepted form
  // besides a plain function.
  mirn::transition::color(gone, Table::make({{"onComplete", Table::make({{"onComplete", engine::fn([&] { ++completions; })}})}}));
  engine::removeObject(gone);
  app.advance(1500);  // no crash, no steps on the removed object
  // Removing the object stops the colour steps but not the completion, which still arrives exactly
  // once.
  EXPECT_EQ(completions, 1);
}

TEST(ColorTween, ByNameFormGivesAHandleTheTweenFunctionsTake) {
  zvtest::HeadlessApp app;
  engine::require("mirn2/core/extensions/transition");
  auto r = engine::newRect(nullptr, 100, 100, 50, 50);
  auto other = engine::newRect(nullptr, 200, 100, 50, 50);
  Value color = mirn::library("transition")->get("color");
  Value h = color(engine::ObjRef(r), Table::make({{"fromColor", Table::list({0, 0, 0})}}));
  Value h2 = color(engine::ObjRef(other), Table::make({{"fromColor", Table::list({0, 0, 0})}}));
  ASSERT_FALSE(h.isNil());
  app.advance(300);
  // If the handle matched more than its own tween, the other rectangle would also freeze at 300 ms
  // and miss its final red of 1.
  engine::transition::cancel(h);  // this tween only
  float r0 = r->fill().color.r;
  app.advance(1000);
  EXPECT_EQ(r->fill().color.r, r0);
  EXPECT_FLOAT_EQ(other->fill().color.r, 1) << "the other tween ran on";
}
