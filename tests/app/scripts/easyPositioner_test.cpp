// The app's older positioner: loaded, it takes the kit's easyPositioner entry and hears keys;
// selection at the end of the first touch, touches passed on, the one snap mode, c, and the
// tray that closes when touched.
#include "scripts/easyPositioner.h"

#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using engine::Table;
using engine::Value;
namespace input = engine::input;
namespace old = zv::easyPositioner;

namespace {
struct OldPositioner : ::testing::Test {
  zvtest::HeadlessApp app;
  engine::ObjRef a, b;
  int beneath = 0;
  void SetUp() override {
    mirn::init(Table::make({{"extras", Table::make()}, {"external", Table::make()}}));
    ASSERT_TRUE(engine::require("scripts/easyPositioner").isTable());
    auto under = engine::newRect(nullptr, 320, 480, 640, 960);
    under->addEventListener("touch", Value(engine::fn([this] { ++beneath; })));
    a = engine::newRect(nullptr, 200, 300, 40, 40);
    b = engine::newRect(nullptr, 400, 600, 60, 20);
    old::attach(a);
    old::attach(b);
  }
  void touch(double x, double y) {
    input::touchBegin(x, y);
    app.advance(34);
    input::touchEnd(x, y);
    app.advance(34);
  }
  void key(const char* k) {
    input::key(k, "down");
    input::key(k, "up");
  }
};
}  // namespace

TEST_F(OldPositioner, SelectsAtTheEndOfTheFirstTouchAndPassesTouchesOn) {
  ASSERT_TRUE(mirn::kit()->sub("easyPositioner")->get("attach").isFunction());
  EXPECT_TRUE(mirn::kit()->sub("easyPositioner")->get("start").isNil()) << "no start in the older copy";
  input::touchBegin(200, 300);
  EXPECT_FALSE(old::selected());
  ASSERT_TRUE(old::tray());
  app.advance(34);
  input::touchMove(210.5, 300);
  EXPECT_EQ(old::trayText(), "< 210.5, 300 >") << "the raw position";
  app.advance(34);
  input::touchEnd(210.5, 300);
  EXPECT_EQ(old::selected(), a);
  EXPECT_EQ(beneath, 1) << "the began reached the object beneath (later phases go to the focus)";
  key("c");
  EXPECT_EQ(a->x(), 211);
  key("u");
  EXPECT_EQ(a->x(), 210.5);

  touch(old::tray()->x(), old::tray()->y());
  EXPECT_FALSE(old::tray());
  EXPECT_FALSE(old::selected());
}

TEST_F(OldPositioner, OneSnapModeSwitchedByS) {
  touch(200, 300);
  key("s");
  EXPECT_EQ(old::trayText(), "Snap Enable: rightcenter");
  touch(400, 600);
  EXPECT_EQ(a->x(), 450);  // b's right edge 430 plus half of a
  EXPECT_EQ(a->y(), 600);
  EXPECT_EQ(old::selected(), a) << "the snap changes no selection";
  key("s");
  key("s");
  EXPECT_EQ(old::trayText(), "Snap Disabled");
}
