// The camera (module mirn2/extras/easyCamera, kept in the kit as `camera`): a scrolling world
// (a display group) follows one tracked object inside it. Each mode keeps its per-frame step in
// the world's `enterFrame` field and registers the world on the per-frame event; the tracked
// object gets `stopCamera`. One camera per world: a second one is refused with a diagnostic.
//
//   mirn::camera::tracking(player, world, {.lockY = true, .centered = true});
//   player->get("stopCamera").call();
#pragma once
#include <optional>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::camera {

// lockX / lockY: the world never scrolls along that axis. centered: the reference starts at the
// content centre on each unlocked axis, so the first step brings the object to the centre.
struct TrackingParams {
  bool lockX = false, lockY = false, centered = false;
  std::optional<double> lx, ly;  // the reference to start from (without centered)
  bool disableSubPixel = false;  // the world moves by whole pixels only
};
struct DelayedParams {
  bool lockX = false, lockY = false, centered = false;
};
struct LooseRectangleParams {
  double boundarySize = 100, minDelta = 0.2;
};
struct LooseCircleParams {
  double deadRadius = 100, bufferSize = 50;
  bool debugEn = false;  // draws the two circles on the stage
};
struct TransitioningParams {
  bool lockX = false, lockY = false, centered = false;
  double time = 250;      // ms per glide
  engine::Value easing;   // an easing name or function; nil: linear
};

// The world moves by the object's movement every frame, at once.
void tracking(const engine::ObjRef& trackObj, const engine::ObjRef& world, const TrackingParams& params = {});
// The world glides after the object over one second; movement during a glide waits for the next.
void delayedTracking(const engine::ObjRef& trackObj, const engine::ObjRef& world, const DelayedParams& params = {});
// The world follows only once the object's screen position leaves the visible area inset by
// boundarySize, first at minDelta of its movement and fully from boundarySize past the edge.
void trackingLooseRectangle(const engine::ObjRef& trackObj, const engine::ObjRef& world,
                            const LooseRectangleParams& params = {});
// The same with a dead circle around the content centre and a buffer ring beyond it; the
// tracked object also gets `destroyCamera` (removes the debug circles and stops).
void trackingLooseCircle(const engine::ObjRef& trackObj, const engine::ObjRef& world,
                         const LooseCircleParams& params = {});
// The tracked object gets `updateCamera`: each call glides the world after the object's
// movement since the previous call. The game calls it when it wants the world to follow.
void transitioning(const engine::ObjRef& trackObj, const engine::ObjRef& world, const TransitioningParams& params = {});

// Each parameter struct read from its by-name table over the struct's defaults.
void readParams(const engine::TableRef& p, TrackingParams& out);
void readParams(const engine::TableRef& p, DelayedParams& out);
void readParams(const engine::TableRef& p, LooseRectangleParams& out);
void readParams(const engine::TableRef& p, LooseCircleParams& out);
void readParams(const engine::TableRef& p, TransitioningParams& out);

// Stops the camera of trackObj (its `stopCamera`); false when it has none running.
bool stop(const engine::ObjRef& trackObj);
// Whether a camera runs on the world.
bool hasCamera(const engine::ObjRef& world);

engine::TableRef moduleTable();

}  // namespace mirn::camera
