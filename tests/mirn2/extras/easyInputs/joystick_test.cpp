// Joysticks on the headless engine: the event's values (angles, percentages, the dead zone, the
// stick on the ring's edge), floating and clamping, one finger per joystick, repeated events,
// and the three schemes.
#include "mirn2/extras/easyInputs/joystick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/easyInputs/oneStick.h"
#include "mirn2/extras/easyInputs/oneStickOneTouch.h"
#include "mirn2/extras/easyInputs/twoStick.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/kit.h"

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace input = engine::input;
namespace joystick = mirn::easyInputs::joystick;
using P = std::pair<double, double>;

namespace {
struct Sticks : ::testing::Test {
  zvtest::HeadlessApp app;
  // Events of all four names land in one list in the order they were posted, so tests can check
  // the order across joysticks and tap zones.
  std::vector<TableRef> heard;
  // The same Value is given to listen and to ignore, so that the listener can be found again. It
  // captures the fixture, so it has to come off the bus before the fixture goes, which TearDown
  // sees to.
  Value rec = Value(engine::fn([this](const Args& a) { heard.push_back(a[0].table()); }));
  void SetUp() override {
    mirn::init(Table::make({{"extras", Table::list({"easyInputs/joystick", "easyInputs/oneStick", "easyInputs/twoStick",
                                                    "easyInputs/oneStickOneTouch"})},
                            {"external", Table::make()}}));
    zvtest::loadExtras({"easyInputs/joystick", "easyInputs/oneStick", "easyInputs/twoStick", "easyInputs/oneStickOneTouch"});
    for (const char* n : {"onJoystick", "onLeftJoystick", "onRightJoystick", "onOneTouch"}) mirn::listen(n, rec);
  }
  void TearDown() override {
    for (const char* n : {"onJoystick", "onLeftJoystick", "onRightJoystick", "onOneTouch"}) mirn::ignore(n, rec);
  }
  // At least one event must have been heard, since back() on an empty vector is undefined.
  const TableRef& last() { return heard.back(); }
  // Moves to (x, y) on a later frame (events at one time and phase count once).
  void moveTo(double x, double y, int id = 1) {
    // Without the step in time, a second move would have the time and phase of the one before and
    // would be dropped.
    app.advance(34);
    input::touchMove(x, y, id);
  }
};
}  // namespace

TEST(JoystickMaths, AnglesAndPercentages) {
  struct A {
    // Angles run clockwise from straight up, and y grows downwards, so (0, -10) gives 0 and (45,
    // 0) gives 90. The zero vector has no direction and answers 0.
    double vx, vy, angle;
  } angles[] = {{0, -10, 0}, {-10, 0, 270}, {45, 0, 90}, {0, 10, 180}, {0, 0, 0},
                {std::sin(0.5 * 3.14159265358979 / 180), -std::cos(0.5 * 3.14159265358979 / 180), 1},
                {-0.001, -10, 0}};  // just counter-clockwise of up: 359.99 goes up to 360, that is 0
  for (auto& a : angles) EXPECT_EQ(joystick::angleFor(a.vx, a.vy), a.angle) << a.vx << "," << a.vy;
  struct P {
    // The percentage is (d - dead) / (outer - dead), held between 0 and 100 and rounded to two
    // decimals: 40 gives 10 / 30, or 33.33. With both radii at 60 the divisor would be zero, and
    // the result jumps from 0 at 60 to 100 at 61.
    double d, dead, outer, percent;
  } percents[] = {{45, 30, 60, 50}, {20, 30, 60, 0}, {30, 30, 60, 0}, {90, 30, 60, 100}, {40, 30, 60, 33.33},
                  {59, 60, 60, 0}, {61, 60, 60, 100}, {60, 60, 60, 0}};  // a dead zone as large as the ring
  for (auto& p : percents) EXPECT_EQ(joystick::percentFor(p.d, p.dead, p.outer), p.percent) << p.d;
}

TEST_F(Sticks, FixedJoystickReportsOffsetStrengthAndRelease) {
  auto g = joystick::create(nullptr, 200, 500);
  ASSERT_TRUE(mirn::kit()->sub("easyInputs")->sub("joystick"));
  EXPECT_EQ(g->alpha(), 0) << "invisible until touched, by default";
  auto stick = g->get("stick").obj();
  // The touch is 45 right of the centre. With a dead zone of 30 and a ring of 60 that makes 15 /
  // 30, or 50 percent.
  input::touchBegin(245, 500);  // began outside the dead zone: the same scale as the moves
  EXPECT_EQ(g->alpha(), 1);
  EXPECT_EQ(last()->num("angle"), 90);
  EXPECT_EQ(last()->num("percent"), 50);
  EXPECT_EQ(last()->str("state"), "on");
  EXPECT_EQ(last()->num("nx"), 45) << "without an input zone nx is the offset";
  moveTo(220, 500);
  EXPECT_EQ(last()->num("percent"), 0);
  EXPECT_EQ(last()->str("state"), "off");
  moveTo(290, 500);
  EXPECT_EQ(last()->num("percent"), 100);
  EXPECT_EQ(last()->num("vx"), 90) << "the offset is not limited to the ring";
  // The touch is 90 from the centre, but the stick is held at the ring's radius, 200 + 60 = 260,
  // while vx keeps the true offset.
  EXPECT_NEAR(stick->x(), 260, 1e-9) << "the stick stays on the ring's edge";
  moveTo(200, 440);
  EXPECT_EQ(last()->num("angle"), 0);
  app.advance(34);
  input::touchEnd(200, 440);
  // The fallback of -1 makes a missing field fail, where a fallback of 0 would pass as a reset
  // value.
  for (const char* k : {"angle", "vx", "vy", "percent", "nx", "ny"}) EXPECT_EQ(last()->num(k, -1), 0) << k;
  EXPECT_EQ(last()->str("state"), "off");
  EXPECT_EQ(last()->str("phase"), "ended");
  EXPECT_EQ(P(stick->x(), stick->y()), P(200, 500));
  EXPECT_EQ(g->alpha(), 0);
}

TEST_F(Sticks, RepeatedEventsPostNothing) {
  auto g = joystick::create(nullptr, 200, 500);
  // This touch is 10 from the centre, inside the dead zone, and still posts its began. With the
  // first move that makes the two events counted.
  input::touchBegin(210, 500);
  input::touchMove(230, 500);
  input::touchMove(240, 500);  // same time and phase as the previous move
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(Sticks, OneFingerPerJoystick) {
  auto g = joystick::create(nullptr, 200, 500);
  input::touchBegin(200, 520, 1);
  // The count is taken after the first finger's began, so anything the second finger posts would
  // change it. Its events are spread over time so that the rule on repeats can't be what drops
  // them.
  size_t n = heard.size();
  app.advance(34);
  input::touchBegin(230, 500, 2);  // a second finger on the ring
  app.advance(34);
  input::touchMove(240, 500, 2);
  app.advance(34);
  input::touchEnd(240, 500, 2);
  EXPECT_EQ(heard.size(), n) << "the second finger is someone else's";
  // The first finger still steers after the second has come and gone: 50 below the centre is (50 -
  // 30) / 30, or 66.67 percent.
  moveTo(200, 550, 1);
  EXPECT_EQ(last()->num("angle"), 180);
  EXPECT_EQ(last()->num("percent"), 66.67);
}

TEST_F(Sticks, FloatingJoystickFollowsTheTouchAndStaysWhole) {
  auto zone = engine::newRect(nullptr, 320, 480, 640, 960);
  // The zone is made invisible on the next line, and this flag lets it take touches all the same.
  zone->setHitTestable(true);
  zone->setAlpha(0);
  auto g = joystick::create(nullptr, 100, 100, Table::make({{"inputObj", Value(zone)}, {"doNorm", true}}));
  auto outer = g->get("outerRing").obj(), inner = g->get("innerRing").obj(), stick = g->get("stick").obj();
  // The touch is 2 from the left and 2 from the bottom. A ring of radius 60 fits whole only from x
  // = 60 and up to y = 960 - 60 = 900.
  input::touchBegin(2, 958);
  EXPECT_EQ(P(outer->x(), outer->y()), P(60, 900)) << "clamped so the ring stays whole";
  EXPECT_EQ(P(inner->x(), inner->y()), P(60, 900));
  EXPECT_EQ(P(stick->x(), stick->y()), P(2, 958)) << "the stick sits at the touch until the first move";
  // Offsets count from the clamped ring at (60, 900) and not from where the touch began, so this
  // one is (0, -40) and its unit vector (0, -1).
  moveTo(60, 860);
  EXPECT_EQ(last()->num("nx"), 0);
  EXPECT_EQ(last()->num("ny"), -1);
  moveTo(90, 870);
  // The offset is (30, -30). The exact comparison holds because the unit vector is rounded to four
  // decimals.
  EXPECT_EQ(last()->num("nx"), 0.7071);
  EXPECT_EQ(last()->num("ny"), -0.7071);
}

TEST_F(Sticks, SchemesPlaceTheirSticksAndServeTwoFingers) {
  auto one = mirn::easyInputs::oneStick::create();
  ASSERT_TRUE(one);
  EXPECT_EQ(P(one->get("outerRing").obj()->x(), one->get("outerRing").obj()->y()), P(580, 900));
  EXPECT_EQ(one->alpha(), 0.25);
  // The module keeps hold of what it made, so destroy needs no argument. The reference held here
  // remains but is no longer valid.
  mirn::easyInputs::oneStick::destroy();
  EXPECT_FALSE(one->isValid());

  mirn::easyInputs::twoStick::create();
  EXPECT_TRUE(input::multitouch());
  // Each floating ring moves to its touch, so both began events have a zero offset and angle 0.
  input::touchBegin(100, 500, 1);
  input::touchBegin(500, 500, 2);
  moveTo(100, 470, 1);
  // This move comes at the same time and in the same phase as the left one and is still posted,
  // because repeats are counted for each joystick separately.
  input::touchMove(530, 500, 2);
  std::vector<std::pair<std::string, double>> got;
  for (auto& e : heard) got.push_back({e->str("name"), e->num("angle")});
  EXPECT_EQ(got, (std::vector<std::pair<std::string, double>>{
                     {"onLeftJoystick", 0}, {"onRightJoystick", 0}, {"onLeftJoystick", 0}, {"onRightJoystick", 90}}));
  mirn::easyInputs::twoStick::destroy();
  input::touchEnd(100, 470, 1);
  input::touchEnd(530, 500, 2);

  // The list still holds the events of the two sticks, and the order checked below must start
  // empty.
  heard.clear();
  auto helper = mirn::easyInputs::oneStickOneTouch::create(nullptr, Table::make({{"keyboardEn", true}}));
  auto tap = helper->get("proxy").obj();
  ASSERT_TRUE(tap);
  app.advance(34);
  // The right half belongs to the tap zone and the left half to the joystick, so finger 3 presses
  // and finger 4 steers. Lifting finger 3 ends the press while finger 4 is still down.
  input::touchBegin(500, 300, 3);
  EXPECT_TRUE(helper->get("getPressed").call({Value(helper)}).truthy());
  input::touchBegin(100, 300, 4);
  app.advance(34);
  input::touchEnd(500, 300, 3);
  EXPECT_FALSE(helper->get("getPressed").call({Value(helper)}).truthy());
  std::vector<std::string> names;
  for (auto& e : heard) names.push_back(e->str("name") + ":" + e->str("phase"));
  EXPECT_EQ(names, (std::vector<std::string>{"onOneTouch:began", "onJoystick:began", "onOneTouch:ended"}));
  input::key("w", "down");
  EXPECT_EQ(heard.back()->str("name") + heard.back()->str("phase"), "onOneTouchbegan");
}

// A joystick on the caller's own zone: once the joystick is removed its listener is off the zone,
// and touches there reach the zone's own listeners alone.
TEST_F(Sticks, RemovedItLeavesTheCallersZone) {
  auto zone = engine::newRect(nullptr, 320, 480, 640, 960);
  zone->setHitTestable(true);
  // This create comes from the module's table, as a caller by name gets it; the empty first
  // argument stands for no parent group.
  Value create = engine::require("mirn2/extras/easyInputs/joystick").get("create");
  Value g = create(Value(), 100, 800, Value(Table::make({{"inputObj", Value(zone)}})));
  ASSERT_TRUE(g.isObject());
  // Both events have the same time, but their phases differ, so neither counts as a repeat.
  input::touchBegin(300, 500);
  input::touchEnd(300, 500);
  ASSERT_EQ(heard.size(), 2u);
  engine::removeObject(g.obj());
  EXPECT_FALSE(zone->hasEventListener("touch"));
  int own = 0;
  zone->addEventListener("touch", Value(engine::fn([&] { ++own; return true; })));
  app.advance(34);
  input::touchBegin(300, 500);
  input::touchEnd(300, 500);
  EXPECT_EQ(heard.size(), 2u);
  // Began and ended both reach the new listener, while the joystick's count above stays at two.
  EXPECT_EQ(own, 2);
}
