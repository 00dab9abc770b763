// The camera's five modes on the headless engine, stopping (by the tracked object, the world's
// removal, the tracked object's removal) and one camera per world.
#include "mirn2/extras/easyCamera.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/core/loop.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"
#include "support/kit.h"

using engine::Table;
using engine::Value;
namespace camera = mirn::camera;

namespace {
// Each test gets its own engine, a world group and one object at (320, 480), the centre of the 640
// by 960 content. Starting at the centre means that a camera has no offset of its own to make up.
struct Camera : ::testing::Test {
  zvtest::HeadlessApp app{{.render = false}};
  engine::GroupRef world;
  engine::ObjRef obj;
  void SetUp() override {
    mirn::init(Table::make({{"extras", Table::list({"easyCamera"})}, {"external", Table::make()}}));
    zvtest::loadExtras({"easyCamera"});
    world = engine::newGroup(nullptr);
    obj = engine::newRect(world, 320, 480, 20, 20);
  }
  // Moves the object by (dx, dy) and runs one frame; returns how far the world moved.
  std::pair<double, double> step(double dx, double dy) {
    // The world's position is read before the object moves, and the frame runs after, because the
    // camera acts in its per-frame step. The result has the opposite sign to the object's
    // movement: 10 to the right gives -10.
    double wx = world->x(), wy = world->y();
    obj->translate(dx, dy);
    app.frame();
    return {world->x() - wx, world->y() - wy};
  }
};
using P = std::pair<double, double>;
}  // namespace

TEST_F(Camera, TrackingFollowsAtOnceExceptOnLockedAxes) {
  ASSERT_TRUE(mirn::kit()->sub("camera"));
  camera::tracking(obj, world);
  // No frame runs between tracking() and this step, so the full -10 also shows that the reference
  // position is taken in the call and not on the first frame.
  EXPECT_EQ(step(10, 0), P(-10, 0));
  EXPECT_EQ(step(0, 0), P(0, 0));
  camera::stop(obj);
  EXPECT_EQ(step(10, 0), P(0, 0));
  EXPECT_TRUE(world->get("enterFrame").isNil()) << "tracking deletes its step when stopped";

  camera::tracking(obj, world, {.lockX = true});
  EXPECT_EQ(step(10, 7), P(0, -7));
}

TEST_F(Camera, TrackingCenteredBringsTheObjectToTheCentre) {
  // The object is 220 left of the centre and 420 below it, so one frame has to bring the world to
  // (220, -420).
  obj->setPosition(100, 900);
  camera::tracking(obj, world, {.centered = true});
  app.frame();
  double sx, sy;
  world->localToContent(obj->x(), obj->y(), sx, sy);
  EXPECT_EQ(P(sx, sy), P(320, 480));
}

TEST_F(Camera, TrackingWithoutSubPixelsMovesWholePixels) {
  camera::tracking(obj, world, {.disableSubPixel = true});
  // A movement that rounds to zero leaves the reference where it was, so the 0.3 is kept and adds
  // up to 0.6 on the next frame instead of being lost.
  EXPECT_EQ(step(0.3, 0), P(0, 0));
  EXPECT_EQ(step(0.3, 0), P(-1, 0)) << "0.6 rounds to 1";
  EXPECT_EQ(step(0.3, 0), P(0, 0)) << "counting starts again from the new position";
}

TEST_F(Camera, DelayedTrackingGlidesOverASecond) {
  camera::delayedTracking(obj, world);
  step(50, 0);
  EXPECT_TRUE(world->get("cameraMoving").truthy());
  app.advance(500);
  // Half of the second gives half of the 50. The tolerance of 2 leaves room for where the frames
  // fall.
  EXPECT_NEAR(world->x(), -25, 2);
  step(30, 0);  // during the glide: waits for the next one
  app.advance(600);
  // Only an upper bound is checked, since the next glide may already have started on the 30 still
  // owed. The exact sum, 50 + 30 = 80, is checked once that glide is over.
  EXPECT_LE(world->x(), -50) << "the first glide ended";
  app.advance(1200);
  EXPECT_EQ(world->x(), -80) << "the next glide caught the movement made during the first";
  app.advance(1100);
  EXPECT_EQ(world->x(), -80) << "no glide while the object stands still";
}

TEST_F(Camera, LooseRectangleFollowsByTheOvershoot) {
  // The box runs from 100 to 540 across and from 100 to 860 down.
  struct Case {
    // The figures fit a share of 0.2 plus the overshoot divided by 100, with 1 as the most. Moving
    // 530 by 30 ends at 560, 20 past 540, so the share is 0.4 and the world moves 12 the other
    // way.
    double from, by, moved;
  } cases[] = {{530, 30, -12},   // ends 20 past the edge: 0.4 of the move
               {520, 20, -4},    // ends on the edge: minDelta alone
               {630, 10, -10},   // ends 100 past: all of it
               {300, 10, 0},     // inside
               {110, -30, 12}};  // 20 past the left edge
  for (auto& c : cases) {
    // Every case needs a fresh world: a world takes one camera only, and the position checked is
    // counted from zero.
    auto w = engine::newGroup(nullptr);
    auto o = engine::newRect(w, c.from, 480, 5, 5);
    camera::trackingLooseRectangle(o, w);
    // This frame passes with the object still. Even the object that starts at 630, outside the
    // box, must not move the world here, or the total below would be more than -10.
    app.frame();
    o->translate(c.by, 0);
    app.frame();
    EXPECT_NEAR(w->x(), c.moved, 1e-9) << c.from << " by " << c.by;
    EXPECT_EQ(w->y(), 0);
    camera::stop(o);
  }
}

TEST_F(Camera, LooseCircleFollowsByTheBuffer) {
  struct Case {
    // The first field is the distance to the right of the centre. Ending at 120 with a buffer of
    // 50 moves the world by 0.4 of the step, which fits (120 - 100) / 50. Ending at 150 gives the
    // whole step and ending at 90 nothing. A buffer of zero also gives the whole step.
    double from, by, bufferSize, moved;
  } cases[] = {{110, 10, 50, -4}, {140, 10, 50, -10}, {80, 10, 50, 0}, {110, 10, 0, -10}};
  for (auto& c : cases) {
    auto w = engine::newGroup(nullptr);
    auto o = engine::newRect(w, 320 + c.from, 480, 5, 5);
    camera::trackingLooseCircle(o, w, {.bufferSize = c.bufferSize});
    app.frame();
    double before = w->x();
    o->translate(c.by, 0);
    app.frame();
    EXPECT_NEAR(w->x() - before, c.moved, 1e-9) << c.from << " buffer " << c.bufferSize;
    camera::stop(o);
  }
}

TEST_F(Camera, LooseCircleDebugCirclesGoWithDestroyCamera) {
  auto before = engine::stage()->numChildren();
  camera::trackingLooseCircle(obj, world, {.debugEn = true});
  EXPECT_EQ(engine::stage()->numChildren(), before + 2);
  // Methods fetched from an object's field take the object itself as their first argument.
  obj->get("destroyCamera").call({Value(obj)});
  EXPECT_EQ(engine::stage()->numChildren(), before);
  EXPECT_EQ(step(500, 0), P(0, 0));
}

TEST_F(Camera, TransitioningGlidesOnEachCall) {
  camera::transitioning(obj, world, {.time = 100});
  obj->translate(40, 0);
  obj->get("updateCamera").call({Value(obj)});
  app.advance(150);
  EXPECT_EQ(world->x(), -40);
  // The object has not moved since the first call, so a reference left at the old position would
  // send the world on to -80.
  obj->get("updateCamera").call({Value(obj)});
  app.advance(150);
  EXPECT_EQ(world->x(), -40) << "the reference moved with the first call";
}

TEST_F(Camera, StopsWhenTheWorldOrTheTrackedObjectGoes) {
  camera::tracking(obj, world);
  // The object is a child of the world and goes with it. The frame that follows runs with both
  // gone.
  engine::removeObject(world);
  EXPECT_FALSE(camera::hasCamera(world));
  app.frame();

  auto w2 = engine::newGroup(nullptr);
  auto o2 = engine::newRect(w2, 0, 0, 5, 5);
  camera::trackingLooseCircle(o2, w2);
  engine::removeObject(o2);
  app.frame();
  EXPECT_FALSE(camera::hasCamera(w2)) << "the camera stopped with its tracked object";
  auto o3 = engine::newRect(w2, 0, 0, 5, 5);
  camera::tracking(o3, w2);
  EXPECT_TRUE(camera::hasCamera(w2)) << "so the world can take another";
}

TEST_F(Camera, ASecondCameraOnOneWorldIsRefused) {
  // The capture has to exist before the second camera is asked for, since the refusal shows only
  // in the log and in the missing stopCamera field.
  zvtest::LogCapture log;
  camera::tracking(obj, world);
  auto other = engine::newRect(world, 0, 0, 5, 5);
  camera::delayedTracking(other, world);
  EXPECT_TRUE(log.has("follows a camera already"));
  EXPECT_TRUE(other->get("stopCamera").isNil());
  EXPECT_EQ(step(10, 0), P(-10, 0)) << "the first camera runs on alone";
}
