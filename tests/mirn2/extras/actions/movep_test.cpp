// Steering bodies: damping, limits, velocity setters, and forces scaled by the body's mass.
#include "mirn2/extras/actions/movep.h"

#include "actions_test_util.h"
#include "engine/display/display.h"
#include "engine/physics/physics.h"

using actionstest::Actions;
using engine::Table;
using engine::Value;
namespace movep = mirn::actions::movep;
namespace physics = engine::physics;

namespace {
// Gravity is off and the tests never advance the loop, so a velocity changes only through the call
// under test.
struct Bodies : Actions {
  void SetUp() override {
    Actions::SetUp();
    physics::start();
    physics::setGravity(0, 0);
  }
  engine::ObjRef body(double x = 0, double y = 0) {
    auto o = engine::newRect(nullptr, x, y, 30, 30);
    // The check can't be an ASSERT: those return without a value, and this function has to return
    // the object.
    EXPECT_TRUE(physics::addBody(o, "dynamic", Table::make({{"density", 1}})));
    return o;
  }
  static std::pair<double, double> v(const engine::ObjRef& o) {
    double vx = 0, vy = 0;
    physics::getLinearVelocity(o, vx, vy);
    return {vx, vy};
  }
};
}  // namespace

TEST_F(Bodies, DampingAndLimitsChangeTheVelocity) {
  struct Case {
    double vx, vy;
    // Lambdas without captures convert to this plain function pointer, and each one calls its
    // action with the default parameters.
    void (*act)(const engine::ObjRef&);
    double wx, wy;
  } cases[] = {
      {0, 100, [](const engine::ObjRef& o) { movep::dampVert(o); }, 0, 98},
      {100, 0, [](const engine::ObjRef& o) { movep::dampHoriz(o); }, 98, 0},
      {0, 100, [](const engine::ObjRef& o) { movep::dampDown(o); }, 0, 96},
      {0, -100, [](const engine::ObjRef& o) { movep::dampDown(o); }, 0, -100},
      {300, 400, [](const engine::ObjRef& o) { movep::limitV(o); }, 60, 80},
      {30, 40, [](const engine::ObjRef& o) { movep::limitV(o); }, 30, 40},
  };
  // Damping keeps 98 of 100, and dampDown keeps 96 but only while the body moves down, so -100
  // stays. limitV shortens the whole vector: (300, 400) has length 500 and is scaled by 100 / 500
  // to (60, 80), keeping its direction, while (30, 40) has length 50 and is left alone.
  for (auto& c : cases) {
    auto o = body();
    physics::setLinearVelocity(o, c.vx, c.vy);
    c.act(o);
    auto [vx, vy] = v(o);
    EXPECT_NEAR(vx, c.wx, 1e-3);
    EXPECT_NEAR(vy, c.wy, 1e-3);
  }
  auto o = body();
  physics::setAngularVelocity(o, -500);
  movep::limitAV(o);
  // The limit applies to the size of the spin and keeps its sign.
  EXPECT_NEAR(physics::getAngularVelocity(o), -180, 1e-3);
  physics::setAngularVelocity(o, 100);
  movep::limitAV(o);
  EXPECT_NEAR(physics::getAngularVelocity(o), 100, 1e-3);
}

TEST_F(Bodies, SettersAimAlongRotationAngleOrTarget) {
  auto o = body(100, 100);
  o->setRotation(90);
  movep::forward(o, 50);
  // Rotation 90 faces right, so the speed is all in vx; angle 180 below points down, which is
  // positive vy.
  EXPECT_NEAR(v(o).first, 50, 1e-3);
  movep::toward(o, {.angle = 180, .rate = 20});
  EXPECT_NEAR(v(o).second, 20, 1e-3);
  // The target lies straight above the body, so the old sideways speed must be gone and vy is
  // negative.
  auto t = engine::newRect(nullptr, 100, 0, 1, 1);
  movep::toward(o, {.target = Value(t), .rate = 30});
  EXPECT_NEAR(v(o).first, 0, 1e-3);
  EXPECT_NEAR(v(o).second, -30, 1e-3);
  auto same = engine::newRect(nullptr, 100, 100, 1, 1);
  movep::toward(o, {.target = Value(same)});  // no direction: the velocity stays
  EXPECT_NEAR(v(o).second, -30, 1e-3);
}

TEST_F(Bodies, ImpulsesAreScaledByTheMassUnlessIgnored) {
  auto a = body(), b = body(200, 0);
  double m = physics::getMass(a);
  // m divides the expected value at the end, so it must not be 0.
  EXPECT_GT(m, 0);
  EXPECT_EQ(physics::getMass(engine::newRect(nullptr, 0, 0, 5, 5)), 0) << "no body, no mass";
  a->setRotation(90);
  b->setRotation(90);
  movep::impulseForward(a, 2);
  movep::impulseForward(b, 2, true);
  // An impulse of mag x mass changes the speed by mag metres per second (30 pixels each).
  EXPECT_NEAR(v(a).first, 60, 0.1);
  // With the mass ignored the impulse is 2 itself, which changes the speed by 2 / m metres per
  // second, or 60 / m pixels.
  EXPECT_NEAR(v(b).first, 60 / m, 0.1);
}
