// The positioner: selection and the tray on the first touch, dragging, keys (steps, shift,
// tab, snap cycling, undo), snapping by the target's anchor, the origin and decimals shown,
// and the step list replaced by a shorter or an empty one.
#include "mirn2/extras/easyPositioner.h"

#include <gtest/gtest.h>

#include "engine/display/dash.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/kit.h"
#include "support/window.h"

using engine::Table;
using engine::Value;
namespace input = engine::input;
namespace pos = mirn::easyPositioner;
using P = std::pair<double, double>;

namespace {
struct Positioner : ::testing::Test {
  zvtest::HeadlessApp app;
  engine::ObjRef a, b;
  void SetUp() override {
    mirn::init(Table::make({{"extras", Table::list({"easyPositioner", "misc"})}, {"external", Table::make()}}));
    zvtest::loadExtras({"easyPositioner", "misc"});
    a = engine::newRect(nullptr, 200, 300, 40, 40);
    b = engine::newRect(nullptr, 400, 600, 60, 20);
    pos::start();
    pos::attach(a);
    pos::attach(b);
  }
  void TearDown() override { pos::stop(); }
  void key(const char* k, bool shift = false) {
    input::key(k, "down", shift);
    input::key(k, "up", shift);
  }
  void touch(double x, double y) {
    input::touchBegin(x, y);
    app.advance(34);
    input::touchEnd(x, y);
    app.advance(34);
  }
};
}  // namespace

TEST_F(Positioner, NothingMovesBeforeTheFirstTouch) {
  ASSERT_TRUE(mirn::kit()->sub("easyPositioner"));
  key("right");
  EXPECT_EQ(a->x(), 200);
  EXPECT_FALSE(pos::tray());
}

TEST_F(Positioner, FirstTouchSelectsShowsTheTrayAndDragsMove) {
  input::touchBegin(200, 300);
  EXPECT_EQ(pos::selected(), a);
  ASSERT_TRUE(pos::tray());
  EXPECT_EQ(pos::tray()->width(), 150);
  EXPECT_EQ(pos::trayText(), "< 200, 300 >");
  EXPECT_EQ(a->strokeWidth(), 4);
  EXPECT_TRUE(engine::strokeDash(*a)) << "the highlight marches";
  app.advance(34);
  input::touchMove(230, 290);
  EXPECT_EQ(P(a->x(), a->y()), P(230, 290));
  app.advance(34);
  input::touchEnd(230, 290);
  EXPECT_EQ(pos::trayText(), "< 230, 290 >");

  touch(400, 600);  // another object: it takes the selection and the highlight
  EXPECT_EQ(pos::selected(), b);
  EXPECT_FALSE(engine::strokeDash(*a));
  EXPECT_EQ(a->strokeWidth(), 0);
}

TEST_F(Positioner, KeysMoveByTheStepAndUndo) {
  touch(200, 300);
  key("right", true);
  EXPECT_EQ(a->x(), 210) << "the default step 1, times ten with shift";
  key("u");
  EXPECT_EQ(a->x(), 200);
  key("left");
  key("u");
  key("u");  // a second undo does nothing
  EXPECT_EQ(a->x(), 200);
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    key("tab");
    shown.push_back(pos::trayText());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Move By: 2", "Move By: 5", "Move By: 10", "Move By: 0.25"}));
  key("down");
  EXPECT_EQ(a->y(), 300.25);
}

TEST_F(Positioner, SnapModesCycleAndPlaceByTheTargetsAnchor) {
  touch(200, 300);
  std::vector<std::string> shown;
  for (int i = 0; i < 6; ++i) {
    key("s");
    shown.push_back(pos::trayText());
  }
  EXPECT_EQ(shown.back(), "Snap Disabled");
  EXPECT_EQ(shown[4], "Snap Enable: middle");
  for (int i = 0; i < 5; ++i) key("s");  // "middle" again
  struct Case {
    double ax, ay, wx, wy;
  } cases[] = {{0, 0, 125, 110}, {1, 1, 75, 90}};
  for (auto& c : cases) {
    b->setAnchorX(c.ax);
    b->setAnchorY(c.ay);
    b->setPosition(100, 100);
    b->setWidth(50);
    b->setHeight(20);
    key("s");  // past "middle": off
    for (int i = 0; i < 5; ++i) key("s");
    input::touchBegin(100 + (c.ax == 0 ? 10 : -10), 100 + (c.ay == 0 ? 5 : -5));
    app.advance(34);
    input::touchEnd(0, 0);
    app.advance(34);
    EXPECT_EQ(P(a->x(), a->y()), P(c.wx, c.wy)) << c.ax;
    EXPECT_EQ(pos::selected(), a) << "a snap changes no selection";
  }
  key("u");
  EXPECT_EQ(P(a->x(), a->y()), P(125, 110)) << "undo goes back to before the last snap";
  key("s");
  key("s", false);
  input::key("leftControl", "down");
  key("s");
  input::key("leftControl", "up");
  EXPECT_EQ(pos::trayText(), "Snap Disabled");
}

TEST_F(Positioner, OriginAndDecimalsShapeThePositionShown) {
  pos::start({.roundTo = 1, .ox = 10});
  a->setX(15.26);
  touch(15, 300);
  EXPECT_EQ(pos::trayText(), "< 5.3, 300 >");
}

TEST_F(Positioner, ShorterStepListsClampTheIndexAndEmptyOnesAreRefused) {
  touch(200, 300);
  key("tab");
  key("tab");  // index 4: step 5
  EXPECT_EQ(pos::step(), 5);
  EXPECT_TRUE(pos::setMoveBy({3, 7}));
  EXPECT_EQ(pos::step(), 7);
  EXPECT_FALSE(pos::setMoveBy({}));
  EXPECT_EQ(pos::step(), 7);
  key("right");
  EXPECT_EQ(a->x(), 207);
}

TEST_F(Positioner, EscapeAndStopClearTheSelection) {
  touch(200, 300);
  key("escape");
  EXPECT_FALSE(pos::selected());
  EXPECT_EQ(a->strokeWidth(), 0);
  touch(400, 600);
  EXPECT_EQ(pos::selected(), b) << "selected without a highlight while the tray exists";
  EXPECT_EQ(b->strokeWidth(), 0);
  pos::stop();
  EXPECT_FALSE(pos::tray());
  EXPECT_FALSE(pos::selected());
  key("right");
  EXPECT_EQ(b->x(), 400);
}

// By name: start's record takes scale and roundTo only as numbers, ox also as numeric text;
// attach reads its flags from a record; setMoveBy takes a list of numbers.
TEST_F(Positioner, ByNameRecordsAndStepLists) {
  auto t = mirn::kit()->sub("easyPositioner");
  t->get("start").call({Value(Table::make({{"roundTo", 2}}))});
  t->get("start").call({Value(Table::make({{"roundTo", "1"}, {"ox", "10"}}))});
  auto c = engine::newRect(nullptr, 100, 100, 40, 40);
  t->get("attach").call({Value(c), Value(Table::make({{"ants", false}}))});
  c->setX(15.256);
  touch(15, 100);
  ASSERT_EQ(pos::selected(), c);
  EXPECT_EQ(pos::trayText(), "< 5.26, 100 >");
  EXPECT_EQ(c->strokeWidth(), 1);
  EXPECT_EQ(t->get("setMoveBy").call({Value(Table::list({"4"}))}), Value(true));
  EXPECT_EQ(pos::step(), 4);
  EXPECT_EQ(t->get("setMoveBy").call({Value("4")}), Value(false)) << "no list is no steps";
  EXPECT_EQ(t->get("setMoveBy").call({Value(Table::list({0.25, 0.5, 1, 2, 5, 10}))}), Value(true));
}

// The keys as the window sends them: the arrows, tab and u by their names, shift from the key's
// modifiers, and Escape, which the window names "back" (descriptor "Escape").
struct PositionerInWindow : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  zvtest::WindowSession win;
  engine::ObjRef a;
  void SetUp() override {
    if (!win.ok()) GTEST_SKIP() << win.why();
    mirn::init(Table::make({{"extras", Table::list({"easyPositioner", "misc"})}, {"external", Table::make()}}));
    a = engine::newRect(nullptr, 200, 300, 40, 40);
    pos::start();
    pos::attach(a);
  }
  void TearDown() override { pos::stop(); }
  void press(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
    zvtest::WindowSession::key(k, true, mod);
    zvtest::WindowSession::key(k, false, mod);
    app.frame();
  }
};

TEST_F(PositionerInWindow, WindowKeysActAndEscapeClearsTheSelectionAndIsClaimed) {
  zvtest::WindowSession::mouseButton(true, 200, 300);
  zvtest::WindowSession::mouseButton(false, 200, 300);
  app.frame();
  ASSERT_EQ(pos::selected(), a);
  const double step = pos::step();  // the tool's step stays from run to run of the module
  press(SDLK_RIGHT, KMOD_LSHIFT);
  EXPECT_DOUBLE_EQ(a->x(), 200 + 10 * step) << "shift from the key's modifiers";
  press(SDLK_u);
  EXPECT_EQ(a->x(), 200);
  press(SDLK_TAB);
  EXPECT_EQ(pos::trayText(), "Move By: " + engine::numberToText(pos::step()));
  EXPECT_NE(pos::step(), step);

  press(SDLK_ESCAPE);
  EXPECT_FALSE(pos::selected());
  EXPECT_EQ(a->strokeWidth(), 0) << "the highlight is gone";
  EXPECT_FALSE(engine::exitRequested()) << "the tool claimed the back key";
  press(SDLK_RIGHT);
  EXPECT_EQ(a->x(), 200);

  press(SDLK_ESCAPE);  // nothing selected: not the tool's key, so the phone's answer
  EXPECT_TRUE(engine::exitRequested());
}
