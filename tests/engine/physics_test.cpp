// The physics world on the virtual clock with real display objects: motion, collision
// delivery after the step, removal inside listeners, filters, polygon splitting and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/core/loop.h"
#include "engine/physics/physics.h"
#include "support/log_capture.h"

using namespace engine;
namespace ph = engine::physics;

namespace {

// Gives each test a started world on a fresh loop. Simulated time passes through advance(), so the
// number of steps is exact and no test waits for real time.
class Physics : public ::testing::Test {
 protected:
  void SetUp() override {
    initLoop({.fps = 50, .virtualClock = true});  // steps of 1/50 s
    ph::start();
  }
  // Stopping drops the bodies that are left, so they don't carry over into the next test.
  void TearDown() override { ph::stop(); }
  bool logged(const std::string& part) const { return log.has(part); }
  zvtest::LogCapture log;
};

// Shoelace formula over a flat x, y list. The absolute value makes the winding direction
// irrelevant. The L used below gives 60 * 20 + 20 * 40 = 2000.
double polygonArea(const std::vector<double>& f) {
  double a = 0;
  size_t n = f.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    // The wrap joins the last point back to the first; without it the closing edge would be
    // missing from the sum.
    size_t j = (i + 1) % n;
    a += f[2 * i] * f[2 * j + 1] - f[2 * j] * f[2 * i + 1];
  }
  return std::fabs(a) / 2;
}

// Walks the corners and compares the direction of turn at each. A convex outline turns the same
// way throughout, whichever way it is wound.
bool convex(const std::vector<double>& f) {
  size_t n = f.size() / 2;
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n, k = (i + 2) % n;
    // Cross product of the edge from i to j with the edge from j to k; its sign says whether
    // corner j turns left or right.
    double c = (f[2 * j] - f[2 * i]) * (f[2 * k + 1] - f[2 * j + 1]) - (f[2 * j + 1] - f[2 * i + 1]) * (f[2 * k] - f[2 * j]);
    // Points in a straight line give a value near zero whose sign is only rounding noise, so they
    // must not decide the direction.
    if (std::fabs(c) < 1e-9) continue;
    int s = c > 0 ? 1 : -1;
    // `sign` stays 0 until the first real turn, which sets the direction the others are held to.
    if (sign && s != sign) return false;
    sign = s;
  }
  return true;
}

TEST_F(Physics, BodiesFallAndMoveWithObjectsInSync) {
  // 30 pixels to the metre. The expected fall below depends on it, because gravity is given in
  // metres and positions are in pixels.
  EXPECT_EQ(ph::getScale(), 30);
  ph::setGravity(0, 9.8);
  auto ball = newCircle(nullptr, 100, 100, 10);
  auto floor = newRect(nullptr, 300, 900, 100, 20);
  auto mover = newRect(nullptr, 0, 500, 20, 20);
  ASSERT_TRUE(ph::addBody(ball, "dynamic", Table::make({{"radius", 10}})));
  ASSERT_TRUE(ph::addBody(floor, "static", nullptr));
  ASSERT_TRUE(ph::addBody(mover, "kinematic", nullptr));
  // Linear velocity is in pixels per second and angular velocity in degrees per second, so one
  // second moves this object 60 pixels and turns it by 90 degrees.
  ph::setLinearVelocity(mover, 60, 0);
  mover->set("angularVelocity", 90);

  advance(1000);  // 50 steps of 0.02 s: semi-implicit Euler drops g dt^2 n (n + 1) / 2 metres
  // 0.0004 is the step squared, 1275 is 50 * 51 / 2, and 30 turns metres into pixels: 149.94 in
  // all. The continuous formula would give 147, outside the tolerance, so the check also pins the
  // step size and the integration order.
  EXPECT_NEAR(ball->y() - 100, 9.8 * 0.0004 * 1275 * 30, 0.5);
  EXPECT_NEAR(ball->x(), 100, 1e-3);
  EXPECT_EQ(floor->x(), 300);  // untouched: never written back when the body did not move
  EXPECT_EQ(floor->y(), 900);
  EXPECT_NEAR(mover->x(), 60, 1e-3);
  EXPECT_NEAR(mover->rotation(), 90, 1e-3);
  double vx = 0, vy = 0;
  ASSERT_TRUE(ph::getLinearVelocity(mover, vx, vy));
  EXPECT_NEAR(vx, 60, 1e-3);

  // A move by the app teleports the body; the motion carries on from there.
  mover->setX(400);
  advance(500);
  // Half a second at 60 pixels per second from the new x of 400. The velocity has to survive the
  // move.
  EXPECT_NEAR(mover->x(), 430, 1e-3);

  // Properties and methods by name.
  EXPECT_EQ(mover->get("bodyType").asString(), "kinematic");
  EXPECT_NEAR(mover->get("angularVelocity").asNumber(), 90, 1e-3);
  ball->set("isBullet", true);
  EXPECT_TRUE(ball->get("isBullet").truthy());
  ball->set("gravityScale", 0);
  EXPECT_EQ(ball->get("gravityScale").asNumber(), 0);
  // Methods are read like properties and take the object as their first argument. The result holds
  // x at 1 and y at 2, which is why the vertical speed is read with get(2) below.
  Value vel = ball->get("getLinearVelocity")(ball);
  ASSERT_TRUE(vel.isTable());
  ball->get("setLinearVelocity")(ball, 0, -30);
  EXPECT_NEAR(ball->get("getLinearVelocity")(ball).get(2).asNumber(), -30, 1e-3);
  EXPECT_TRUE(ball->get("removeBody")(ball).truthy());
  EXPECT_FALSE(ph::hasBody(*ball));
  // Once the body is gone its properties read as nil, although the display object lives on.
  EXPECT_TRUE(ball->get("bodyType").isNil());
}

TEST_F(Physics, BulletThroughSensorGivesOneBeganAfterTheStep) {
  ph::setGravity(0, 0);
  auto block = newRect(nullptr, 100, 100, 58, 53);
  auto rocket = newRect(nullptr, 100, 400, 10, 30);
  ASSERT_TRUE(ph::addBody(block, "kinematic", Table::make({{"isSensor", true}})));
  block->set("isSleepingAllowed", false);
  ASSERT_TRUE(ph::addBody(rocket, "dynamic", nullptr));
  rocket->set("isBullet", true);
  // 900 pixels per second is 18 pixels a step. The rocket covers the distance from 400 to -500 in
  // the second simulated below, so it both enters and leaves the block.
  ph::setLinearVelocity(rocket, 0, -900);

  int blockBegan = 0, blockEnded = 0, rocketBegan = 0, runtimeBegan = 0;
  bool unlockedInListener = false;
  block->addEventListener("collision", Value(fn([&](const Args& a) {
                            auto ev = a[0].table();
                            EXPECT_EQ(ev->get("target"), Value(block));
                            EXPECT_EQ(ev->get("other"), Value(rocket));
                            // Elements count from 1, and a body made from one parameter table has
                            // just that one.
                            EXPECT_EQ(ev->num("selfElement"), 1);
                            if (ev->str("phase") == "began") {
                              ++blockBegan;
                              // Outside the step the world takes new bodies.
                              auto extra = newRect(nullptr, 500, 500, 5, 5);
                              unlockedInListener = ph::addBody(extra, "static", nullptr);
                            } else if (ev->str("phase") == "ended") {
                              ++blockEnded;
                            }
                          })));
  rocket->addEventListener("collision", Value(fn([&](const Args& a) {
                             if (a[0].table()->str("phase") == "began") ++rocketBegan;
                             EXPECT_EQ(a[0].table()->get("other"), Value(block));
                           })));
  // Kept in a variable because the same value has to be passed to remove() later.
  auto global = Value(fn([&](const Args& a) {
    auto ev = a[0].table();
    if (ev->str("phase") == "began") ++runtimeBegan;
    // Which of the two objects comes first is not fixed, so either place is accepted.
    EXPECT_TRUE(ev->get("object1") == Value(block) || ev->get("object2") == Value(block));
  }));
  runtime().add("collision", global);
  advance(1000);
  // The listener refers to this test's local variables, so it must be taken off the runtime before
  // they go out of scope.
  runtime().remove("collision", global);
  EXPECT_EQ(blockBegan, 1);
  EXPECT_EQ(blockEnded, 1);
  EXPECT_EQ(rocketBegan, 1);
  // The runtime hears of the contact once, not once for each object in it.
  EXPECT_EQ(runtimeBegan, 1);
  EXPECT_TRUE(unlockedInListener);
  EXPECT_LT(rocket->y(), 0);  // a sensor does not stop it
}

TEST_F(Physics, RemovingBothObjectsInsideTheListener) {
  ph::setGravity(0, 0);
  auto block = newRect(nullptr, 100, 100, 58, 53);
  auto rocket = newRect(nullptr, 100, 300, 10, 30);
  ASSERT_TRUE(ph::addBody(block, "dynamic", nullptr));
  // Two fixtures: the event names the one that touched.
  ASSERT_TRUE(ph::addBody(rocket, "dynamic",
                          Table::list({Table::make({{"box", Table::make({{"halfWidth", 5}, {"halfHeight", 15}})}}),
                                       Table::make({{"radius", 3}, {"isSensor", true}})})));
  EXPECT_EQ(ph::fixtureCount(*rocket), 2);
  ph::setLinearVelocity(rocket, 0, -600);
  // Whichever side hears of the contact first removes both; the other side hears nothing.
  int calls = 0;
  Value seenElement;
  auto removeBoth = Value(fn([&](const Args& a) {
    ++calls;
    auto ev = a[0].table();
    // Either object may be told first. The rocket's fixture is "selfElement" when the rocket is
    // the target and "otherElement" when the block is, so both branches record the same thing.
    if (ev->get("target") == Value(rocket)) seenElement = ev->get("selfElement");
    else seenElement = ev->get("otherElement");
    // Destroys both bodies while their own contact is being reported, which works because events
    // are delivered after the step.
    removeObject(ev->get("other").obj());
    removeObject(ev->get("target").obj());
  }));
  rocket->addEventListener("collision", removeBoth);
  block->addEventListener("collision", removeBoth);
  advance(1000);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenElement, Value(1));  // the box touched first; the small sensor sits inside it
  EXPECT_FALSE(block->isValid());
  EXPECT_FALSE(rocket->isValid());
  EXPECT_EQ(ph::bodyCount(), 0);
  advance(200);  // later steps must not touch the destroyed bodies
}

TEST_F(Physics, CategoryAndMaskFiltersDecideContacts) {
  ph::setGravity(0, 0);
  struct Case {
    // Two fixtures meet only if each one's category is in the other's mask. In the second row
    // 0xFFFF & ~1 is 0xFFFE, which has no bit in common with category 1, so one refusal is enough
    // although the other direction agrees.
    int catA, maskA, catB, maskB;
    bool collide;
  };
  const Case cases[] = {
      {1, 2, 2, 1, true},       // the game's rocket and block
      {1, 2, 2, 0xFFFF & ~1, false},  // the block's mask leaves the rocket out
      {1, 4, 2, 1, false},      // the rocket's mask leaves the block out
      {1, 0xFFFF, 1, 0xFFFF, true},
  };
  for (auto& c : cases) {
    auto a = newRect(nullptr, 100, 300, 10, 10);
    auto b = newRect(nullptr, 100, 100, 40, 40);
    ASSERT_TRUE(ph::addBody(a, "dynamic", Table::make({{"filter", Table::make({{"categoryBits", c.catA}, {"maskBits", c.maskA}})}})));
    ASSERT_TRUE(ph::addBody(b, "kinematic", Table::make({{"isSensor", true}, {"filter", Table::make({{"categoryBits", c.catB}, {"maskBits", c.maskB}})}})));
    // Over 500 ms this carries `a` 450 pixels, from 300 to -150 and right across `b`, so a missing
    // event can only come from the filter.
    ph::setLinearVelocity(a, 0, -900);
    int events = 0;
    a->addEventListener("collision", Value(fn([&] { ++events; })));
    advance(500);
    // The listener counts every phase, so a contact may add more than one; what matters is whether
    // there were any.
    EXPECT_EQ(events > 0, c.collide) << c.catA << "/" << c.maskA << " vs " << c.catB << "/" << c.maskB;
    // Each row needs an empty world, or a body left from an earlier one could cause contacts here.
    removeObject(a);
    removeObject(b);
  }
  EXPECT_EQ(ph::bodyCount(), 0);
}

TEST_F(Physics, ConcaveAndLargePolygonsAreSplitIntoConvexPieces) {
  // An L: concave, 6 points.
  std::vector<double> ell{0, 0, 60, 0, 60, 20, 20, 20, 20, 60, 0, 60};
  // A 12-sided convex polygon: over the 8-point limit.
  std::vector<double> dodecagon;
  for (int i = 0; i < 12; ++i) {
    dodecagon.push_back(40 * std::cos(i * M_PI / 6));
    dodecagon.push_back(40 * std::sin(i * M_PI / 6));
  }
  // A star with 5 points (10 corners).
  std::vector<double> star;
  for (int i = 0; i < 10; ++i) {
    // Alternating between radii 40 and 15 makes every second corner point inwards, so the star is
    // concave as well as over the point limit.
    double r = i % 2 ? 15 : 40;
    star.push_back(r * std::sin(i * M_PI / 5));
    star.push_back(-r * std::cos(i * M_PI / 5));
  }
  for (const std::vector<double>* poly : {&ell, &dodecagon, &star}) {
    std::string err;
    auto pieces = ph::detail::convexPieces(*poly, &err);
    // None of the three shapes is allowed as a single piece, so fewer than two means the split did
    // not happen. The error text is shown in that case.
    ASSERT_GE(pieces.size(), 2u) << err;
    double area = 0;
    for (auto& p : pieces) {
      EXPECT_LE(p.size() / 2, 8u);
      EXPECT_GE(p.size() / 2, 3u);
      EXPECT_TRUE(convex(p));
      area += polygonArea(p);
    }
    // Equal total area shows that the pieces neither leave part of the outline out nor cover part
    // of it twice.
    EXPECT_NEAR(area, polygonArea(*poly), 1e-6);
  }
  auto obj = newRect(nullptr, 200, 200, 60, 60);
  auto sh = Table::make();
  for (double d : ell) sh->push(d);
  ASSERT_TRUE(ph::addBody(obj, "static", Table::make({{"shape", sh}})));
  EXPECT_EQ(ph::fixtureCount(*obj), 2);

  // The notch of the L stays empty (its convex hull would cover this point); the bar does not.
  ph::setGravity(0, 0);
  // Shape coordinates are relative to the object's position at 200, 200. The circle spans 31 to 39
  // on both axes, clear of the L's arms, which are 20 wide; the other one lies wholly inside the
  // upright arm.
  auto inNotch = newCircle(nullptr, 200 + 35, 200 + 35, 4);
  auto inBar = newCircle(nullptr, 200 + 10, 200 + 40, 4);
  int notchHits = 0, barHits = 0;
  for (auto& [ball, hits] : {std::pair{inNotch, &notchHits}, std::pair{inBar, &barHits}}) {
    ASSERT_TRUE(ph::addBody(ball, "dynamic", Table::make({{"radius", 4}, {"isSensor", true}})));
    // The pointer is copied into the listener, since `hits` itself ends with the loop pass while
    // the counter it points to lives to the end of the test.
    ball->addEventListener("collision", Value(fn([hits = hits] { ++*hits; })));
  }
  advance(100);
  EXPECT_EQ(notchHits, 0);
  // One "began" and nothing more: without gravity the ball rests inside the bar, so the contact
  // does not end.
  EXPECT_EQ(barHits, 1);
}

TEST_F(Physics, DegenerateShapesAreRefusedWithADiagnostic) {
  auto list = [](std::vector<double> v) {
    auto t = Table::make();
    for (double d : v) t->push(d);
    return t;
  };
  // Each entry breaks a different requirement. The bow tie has four distinct corners, but its edge
  // from 0, 0 to 20, 20 crosses the one from 20, 0 to 0, 20, so it outlines no simple polygon.
  const std::vector<std::pair<const char*, TableRef>> cases = {
      {"collinear", Table::make({{"shape", list({0, 0, 10, 0, 20, 0})}})},
      {"two points", Table::make({{"shape", list({0, 0, 10, 10})}})},
      {"repeated point", Table::make({{"shape", list({5, 5, 5, 5, 5, 5, 5, 5})}})},
      {"NaN", Table::make({{"shape", list({0, 0, NAN, 0, 10, 10})}})},
      {"bow tie", Table::make({{"shape", list({0, 0, 20, 20, 20, 0, 0, 20})}})},
      {"tiny", Table::make({{"shape", list({0, 0, 0.01, 0, 0, 0.01})}})},
      {"zero radius", Table::make({{"radius", 0}})},
      {"negative radius", Table::make({{"radius", -4}})},
      {"flat box", Table::make({{"box", Table::make({{"halfWidth", 0}, {"halfHeight", 5}})}})},
      {"text shape", Table::make({{"shape", "square"}})},
  };
  for (auto& [name, params] : cases) {
    // Cleared for each case so that a message from an earlier one cannot satisfy the check below.
    log.lines.clear();
    auto obj = newRect(nullptr, 100, 100, 20, 20);
    EXPECT_FALSE(ph::addBody(obj, "dynamic", params)) << name;
    EXPECT_FALSE(ph::hasBody(*obj)) << name;
    EXPECT_TRUE(logged("physics")) << name;
  }
  EXPECT_EQ(ph::bodyCount(), 0);
  // Runs some steps after the refusals, to show that a rejected body leaves nothing behind that
  // upsets the world.
  advance(100);

  // One bad fixture among good ones costs only itself.
  auto obj = newRect(nullptr, 100, 100, 20, 20);
  // The call succeeds as long as one fixture is usable; the zero radius is dropped and the count
  // below is 1.
  ASSERT_TRUE(ph::addBody(obj, "dynamic", Table::list({Table::make({{"radius", 0}}), Table::make({{"radius", 4}})})));
  EXPECT_EQ(ph::fixtureCount(*obj), 1);
  EXPECT_FALSE(ph::addBody(obj, "dynamic", nullptr));  // one body per object
  EXPECT_FALSE(ph::addBody(newRect(nullptr, 0, 0, 5, 5), "floating", nullptr));
}

TEST_F(Physics, ImageOutlineFollowsTheOpaquePixels) {
  auto outline = ph::imageOutline("images/game/ball.png");
  ASSERT_NE(outline, nullptr);
  // The outline is a flat list of x and y, so 6 values are three points, the fewest that enclose
  // an area.
  ASSERT_GE(outline->length(), 6u);
  auto img = newImage(nullptr, "images/game/ball.png");
  ASSERT_NE(img, nullptr);
  double xMin = 1e9, xMax = -1e9;
  // Table indexes start at 1, so the x values sit at the odd ones and a step of 2 passes over each
  // y.
  for (size_t i = 1; i <= outline->length(); i += 2) {
    xMin = std::min(xMin, outline->get(static_cast<int>(i)).asNumber());
    xMax = std::max(xMax, outline->get(static_cast<int>(i)).asNumber());
  }
  // Centred on the image, no wider than its file.
  EXPECT_NEAR(xMin + xMax, 0, 2);
  EXPECT_GT(xMax - xMin, 4);
  EXPECT_TRUE(ph::addBody(img, "static", Table::make({{"outline", outline}})));
  EXPECT_GE(ph::fixtureCount(*img), 1);

  // A file that cannot be read gives nullptr and a log entry.
  EXPECT_EQ(ph::imageOutline("images/game/no-such-picture.png"), nullptr);
  EXPECT_TRUE(logged("cannot read"));
}

TEST_F(Physics, RemovedObjectLosesItsBodyAndTouchJointPulls) {
  ph::setGravity(0, 0);
  auto box = newRect(nullptr, 100, 100, 20, 20);
  ASSERT_TRUE(ph::addBody(box, "dynamic", nullptr));
  auto j = ph::newTouchJoint(box, 100, 100);
  ASSERT_TRUE(ph::jointActive(j));
  // Moves the point the joint pulls towards. The box is drawn there over the following steps
  // rather than placed there, hence the two seconds and the tolerance of 5 pixels.
  ph::setTarget(j, 300, 100);
  advance(2000);
  EXPECT_NEAR(box->x(), 300, 5);
  ph::removeJoint(j);
  EXPECT_FALSE(ph::jointActive(j));
  ph::removeJoint(j);  // twice is harmless

  auto j2 = ph::newTouchJoint(box, box->x(), box->y());
  ASSERT_TRUE(ph::jointActive(j2));
  removeObject(box);
  EXPECT_EQ(ph::bodyCount(), 0);
  EXPECT_FALSE(ph::jointActive(j2));  // went with its body
  // The handle outlives the joint, so using it now has to do nothing.
  ph::setTarget(j2, 0, 0);
  // `box` still refers to the removed object, but it has no body to attach to, so no joint is
  // made.
  EXPECT_EQ(ph::newTouchJoint(box, 0, 0), nullptr);
  advance(100);
}

TEST_F(Physics, PauseStopAndStartRules) {
  ph::setGravity(0, 10);
  auto b = newRect(nullptr, 0, 0, 10, 10);
  ASSERT_TRUE(ph::addBody(b, "dynamic", nullptr));
  ph::pause();
  advance(500);
  // Compared exactly: while paused no step runs, so the object must not move at all.
  EXPECT_EQ(b->y(), 0);
  ph::setScale(60);  // bodies exist: refused
  EXPECT_EQ(ph::getScale(), 30);
  // After a pause this resumes with the same bodies, so the box falls without being added again.
  ph::start();
  advance(100);
  EXPECT_GT(b->y(), 0);
  ph::stop();
  // Stopping takes the bodies away but leaves the display objects, so `b` can still be asked
  // about.
  EXPECT_FALSE(ph::hasBody(*b));
  EXPECT_FALSE(ph::addBody(b, "dynamic", nullptr));  // not started
  // The same change that was refused above is accepted now, because no bodies are left that were
  // built at the old scale.
  ph::setScale(60);
  EXPECT_EQ(ph::getScale(), 60);
}

}  // namespace
