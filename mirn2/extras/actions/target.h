// Choosing, keeping and dropping targets (module mirn2/extras/actions/target, kept in the kit
// as actions.target). An object's target is its `_target` member: any table with x and y,
// normally a display object. A candidate with a `_targeter` member is claimed by another object.
#pragma once
#include <optional>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::actions::target {

// The alpha at or below which a target is lost, in both faces.
inline constexpr double kMinAlpha = 0.5;

// obj's `_target` becomes newTarget (nothing happens for an invalid obj).
void set(const engine::ObjRef& obj, const engine::Value& newTarget);
engine::Value get(const engine::ObjRef& obj);

// Each drops the target when its test holds and answers whether obj is now without a target
// (an object that had none answers true and nothing changes).
bool loseOnDestroyed(const engine::ObjRef& obj);                                // no longer a live object
bool loseAtMaxDistance(const engine::ObjRef& obj, std::optional<double> maxDist);  // distance >= maxDist
bool loseAtMinAlpha(const engine::ObjRef& obj, double alpha = kMinAlpha);        // its alpha <= alpha
bool loseNotVisible(const engine::ObjRef& obj);                                 // its visibility flag false

// The nearest live candidate without `_targeter` within maxDist (ties: the later one; obj itself
// is not passed over). targets is a list or a map. Answers whether a target was found; false,
// changing nothing, for an invalid obj or missing targets.
bool acquireNearest(const engine::ObjRef& obj, const engine::TableRef& targets,
                    std::optional<double> maxDist = std::nullopt);
// A random candidate (the list part when there is one, else every value), no tests made.
bool acquireRandom(const engine::ObjRef& obj, const engine::TableRef& targets);

// Debug drawings that show for about one frame (removed by a timer 1 ms later), each kind
// replacing the one obj showed before. parent null: the stage.
struct DebugParams {
  engine::GroupRef parent;
  double xOffset = 0, yOffset = 0;
};
void drawDebugLine(const engine::ObjRef& obj, const DebugParams& params = {});
void drawDebugDistanceLabel(const engine::ObjRef& obj, const DebugParams& params = {});
void drawDebugAngleDistanceLabel(const engine::ObjRef& obj, const DebugParams& params = {});

engine::TableRef moduleTable();

}  // namespace mirn::actions::target
