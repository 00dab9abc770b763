// Scene swipe: links with and without loop, the left/right/locked gestures, repeated events,
// touches passed on, and the rectangle's removal disabling swiping.
#include "mirn2/core/extensions/composer.h"

#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/ui/scene.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using engine::Table;
using engine::Value;
namespace composer = mirn::composer;
namespace input = engine::input;
namespace scene = engine::scene;

namespace {
struct Swipe : ::testing::Test {
  zvtest::HeadlessApp app;
  void SetUp() override {
    mirn::init(Table::make({{"extras", Table::make()}, {"external", Table::make()}}));
    ASSERT_TRUE(engine::require("mirn2/core/extensions/composer").isTable());
    for (const char* n : {"s/one", "s/two", "s/three"}) scene::registerScene(n, [] { return scene::newScene(); });
    scene::gotoScene("s/one");
  }
  // A drag from (x0, y0) by (dx, dy) in five steps, one frame apart.
  void drag(double x0, double y0, double dx, double dy) {
    input::touchBegin(x0, y0);
    for (int i = 1; i <= 5; ++i) {
      app.advance(34);
      input::touchMove(x0 + dx * i / 5, y0 + dy * i / 5);
    }
    app.advance(34);
    input::touchEnd(x0 + dx, y0 + dy);
    app.advance(600);  // the change, when one started
  }
  std::string current() { return scene::getSceneName("current"); }
};
}  // namespace

TEST_F(Swipe, LinksFollowTheListWithOrWithoutLoop) {
  composer::initSwipe({"s/one"});  // fewer than two: nothing
  EXPECT_EQ(composer::linksOf("s/one").next, "");
  composer::initSwipe({"s/one", "s/two", "s/three"});
  EXPECT_EQ(composer::linksOf("s/one").prev, "");
  EXPECT_EQ(composer::linksOf("s/one").next, "s/two");
  EXPECT_EQ(composer::linksOf("s/two").prev, "s/one");
  EXPECT_EQ(composer::linksOf("s/three").next, "");
  composer::initSwipe({"s/one", "s/two", "s/three"}, Table::make({{"loop", true}}));
  EXPECT_EQ(composer::linksOf("s/one").prev, "s/three");
  EXPECT_EQ(composer::linksOf("s/three").next, "s/one");
}

TEST_F(Swipe, FingerRightBringsThePreviousSceneAndLeftTheNext) {
  composer::initSwipe({"s/one", "s/two", "s/three"});
  composer::createSwipe();
  EXPECT_TRUE(composer::swipeEnabled());
  drag(300, 400, 100, 0);
  EXPECT_EQ(current(), "s/one") << "no previous scene without loop";
  drag(300, 400, -100, 0);
  EXPECT_EQ(current(), "s/two");
  drag(300, 400, -100, 0);
  EXPECT_EQ(current(), "s/three");
  drag(300, 400, 100, 0);
  EXPECT_EQ(current(), "s/two");

  composer::initSwipe({"s/one", "s/two", "s/three"}, Table::make({{"loop", true}}));
  drag(300, 400, 100, 0);
  drag(300, 400, 100, 0);
  EXPECT_EQ(current(), "s/three") << "with loop the first scene's previous is the last";
}

TEST_F(Swipe, AVerticalStartLocksTheGesture) {
  composer::initSwipe({"s/one", "s/two"});
  composer::createSwipe();
  // 25 down in the first step (beyond the lock distance 20) before anything sideways.
  input::touchBegin(300, 400);
  app.advance(34);
  input::touchMove(302, 425);
  app.advance(34);
  input::touchMove(150, 425);
  app.advance(34);
  input::touchEnd(150, 425);
  app.advance(600);
  EXPECT_EQ(current(), "s/one");
}

TEST_F(Swipe, TouchesPassOnAndRemovalDisablesSwiping) {
  composer::initSwipe({"s/one", "s/two"});
  int beneath = 0;
  auto under = engine::newRect(nullptr, 320, 480, 640, 960);
  under->addEventListener("touch", Value(engine::fn([&] { ++beneath; })));
  auto rect = composer::createSwipe(nullptr, Table::make({{"alwaysTo", "front"}}));
  engine::newRect(nullptr, 10, 10, 5, 5);  // made later, yet the swipe rectangle goes back on top
  app.frame();
  EXPECT_EQ(engine::stage()->children().back(), rect);
  input::tap(100, 100);
  EXPECT_EQ(beneath, 2) << "began and ended reached the object beneath";

  rect->get("destroy").call({Value(rect)});
  EXPECT_FALSE(rect->isValid());
  EXPECT_FALSE(composer::swipeEnabled());
  app.frame();  // the per-frame raise is gone with it
  drag(300, 400, -100, 0);
  EXPECT_EQ(current(), "s/one");
}
