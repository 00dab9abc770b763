// The busy overlay: covers the visible area, stays in front of later objects, blinks unseen
// while hidden, and lets touches through to what lies beneath.
#include "scripts/busy.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/platform/system.h"
#include "mirn2/core/variables.h"
#include "support/headless.h"

using namespace engine;

namespace {
engine::DeviceProfile tall() {
  engine::DeviceProfile p;
  EXPECT_TRUE(engine::findDeviceProfile("notch-phone", p));
  return p;
}
}  // namespace

TEST(Busy, CoversTheScreenInFrontAndLetsTouchesThrough) {
  zvtest::HeadlessApp app{{.device = tall()}};
  mirn::computeVariables();
  zv::busy::create();
  ObjRef pic = zv::busy::overlay();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->parent(), stage());
  EXPECT_FALSE(pic->isVisible());
  zv::busy::create();  // once only
  EXPECT_EQ(stage()->numChildren(), 1);

  Bounds b = pic->contentBounds();
  EXPECT_LE(b.xMin, mirn::left + 0.5);
  EXPECT_GE(b.xMax, mirn::right - 0.5);
  EXPECT_LE(b.yMin, mirn::top + 0.5);
  EXPECT_NEAR(b.yMax, mirn::bottom, 0.5);

  // A new scene's objects go on top of the stage; by the next frame the overlay is back in front.
  auto scene = newGroup(stage());
  auto button = newRect(scene, mirn::centerX, mirn::centerY, 200, 200);
  int touches = 0;
  button->addEventListener("touch", Value(fn([&](const Args&) {
                             ++touches;
                             return true;
                           })));
  zv::busy::show();
  EXPECT_TRUE(pic->isVisible());
  app.frame();
  EXPECT_EQ(stage()->child(stage()->numChildren()), pic);

  input::tap(mirn::centerX, mirn::centerY);
  EXPECT_EQ(touches, 2);  // began and ended both reach the rectangle beneath

  // It blinks: over one period the alpha dips and comes back.
  double minAlpha = 1;
  for (int i = 0; i < 60; ++i) {
    app.advance(33);
    minAlpha = std::min(minAlpha, pic->alpha());
  }
  EXPECT_LT(minAlpha, 0.2);
  zv::busy::hide();
  EXPECT_FALSE(pic->isVisible());
  double a0 = pic->alpha();
  app.advance(500);
  EXPECT_NE(pic->alpha(), a0);  // the blink goes on unseen
}
