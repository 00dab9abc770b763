// Rigid-body physics over Box2D 2.4: one world, bodies attached to display objects, collision
// events delivered after each step, and a touch joint for dragging.
//
// Units: positions in content pixels, converted with the scale (pixels per metre, default 30);
// velocities in pixels per second; angles in degrees clockwise on the screen (y grows
// downwards, so +y gravity pulls down the screen); forces, torques and impulses in Box2D's SI
// units, with points of application in content pixels. An object's x, y are read as world
// coordinates: parent groups are taken as untransformed.
//
// The world steps as frame stage 600 with a fixed step of 1 / fps. Before each step, an
// object whose x, y or rotation was changed by the app since the last step teleports its
// body there; after the step every moved body writes its position back to its object.
//
// Collisions: a contact listener queues "began" / "ended" records during the step; after the
// step each is delivered to the two objects' own "collision" listeners as
//   {name="collision", phase, target, other, element1, element2, selfElement, otherElement}
// (element = 1-based index of the fixture in the addBody list; element1/element2 and
// selfElement/otherElement are the target's and the other's), then to the runtime as
//   {name="collision", phase, object1, object2, element1, element2}.
// An object removed (or whose body was removed) before its turn gets no more events, and the
// runtime event goes out only while both objects still exist. Listeners run outside the step,
// so removing bodies or objects there is safe; a removal that does arrive while the world is
// locked is carried out right after the step.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace engine {
namespace physics {

// Creates the world when there is none (gravity 0, 9.8 m/s^2) and lets it step.
void start();
// Stops stepping; bodies keep their state.
void pause();
// Destroys the world and every body and joint (the objects stay, without bodies).
void stop();
bool isStarted();
bool isPaused();

void setGravity(double gx, double gy);  // m/s^2
void getGravity(double& gx, double& gy);
// Pixels per metre; only while no body exists (refused with a diagnostic otherwise).
// Values that are not finite and positive are refused.
void setScale(double pixelsPerMetre);
double getScale();

// Gives obj a body. bodyType: "dynamic", "static" or "kinematic". params is one fixture
// record, or a list of them (one fixture each, element 1, 2, ...):
//   density (1), friction (0.3), bounce (0.2), isSensor (false),
//   filter {categoryBits (1), maskBits (65535), groupIndex (0)},
//   and one shape, first found of:
//   radius      a circle about the object's position;
//   shape       a flat list x1, y1, x2, y2, ... of local points (pixels): a polygon; convex
//               ones of up to 8 points become one fixture, larger or concave ones are split
//               into convex pieces (each piece a fixture of the same element);
//   box         {halfWidth, halfHeight, x = 0, y = 0, angle = 0 (degrees)};
//   outline     a flat point list as from imageOutline(), split like shape;
//   (none)      the object's scaled width by height box, centred where the object is drawn.
// A shape that is degenerate (fewer than 3 distinct points, zero area, a non-finite number,
// a self-crossing outline that cannot be split, radius <= 0) gets a diagnostic and no
// fixture; addBody is false when no fixture could be made (then obj has no body).
// Also false (with a diagnostic) without start(), for a removed object, or one that has a
// body already. The body starts at obj's x, y and rotation.
bool addBody(const ObjRef& obj, const std::string& bodyType, const TableRef& params);
// Destroys obj's body (deferred while the world is locked). False when it had none.
bool removeBody(const ObjRef& obj);
bool hasBody(const DisplayObject& obj);
// Fixtures the body holds (a split polygon counts each piece); 0 without a body.
int fixtureCount(const DisplayObject& obj);
// Bodies alive in the world.
int bodyCount();

// Typed forms of the body's methods (no-ops without a body).
void setLinearVelocity(const ObjRef& obj, double vx, double vy);  // pixels/s
bool getLinearVelocity(const ObjRef& obj, double& vx, double& vy);
void applyForce(const ObjRef& obj, double fx, double fy, double px, double py);
void applyLinearImpulse(const ObjRef& obj, double ix, double iy, double px, double py);
void applyTorque(const ObjRef& obj, double torque);
void applyAngularImpulse(const ObjRef& obj, double impulse);
// The body's mass in kilograms (Box2D's units, from its fixtures' densities); 0 without a body.
double getMass(const ObjRef& obj);
// Angular velocity in degrees per second (clockwise positive); 0 / a no-op without a body.
double getAngularVelocity(const ObjRef& obj);
void setAngularVelocity(const ObjRef& obj, double degPerSec);

// A touch joint pulls a dynamic body's grab point towards a target (both in content pixels).
struct TouchJoint;
using TouchJointRef = std::shared_ptr<TouchJoint>;
// maxForce <= 0 means 1000 times the body's mass; frequency (Hz) and dampingRatio shape the
// spring. nullptr with a diagnostic when obj has no body.
TouchJointRef newTouchJoint(const ObjRef& obj, double x, double y, double maxForce = 0, double frequency = 5,
                            double dampingRatio = 0.7);
void setTarget(const TouchJointRef& j, double x, double y);
// Removes the joint; a joint whose body went is already gone. Safe to call twice.
void removeJoint(const TouchJointRef& j);
bool jointActive(const TouchJointRef& j);

// The outline of an image's opaque pixels as a flat point list centred on the image's centre:
// the convex hull of the pixels with alpha above 0, with hull points closer than coarseness
// pixels to the straight line of their neighbours dropped. nullptr with a diagnostic when
// the file cannot be read or has no opaque pixel.
TableRef imageOutline(const std::string& file, Dir dir = Dir::Resource, double coarseness = 2);

// Names reachable on an object with a body (through DisplayObject::get/set):
//   bodyType, isSensor, isAwake, isBodyActive, isBullet, isFixedRotation, isSleepingAllowed,
//   linearDamping, angularDamping, gravityScale, angularVelocity (degrees/s),
// and the methods setLinearVelocity(self, vx, vy), getLinearVelocity(self) -> {vx, vy},
//   applyForce(self, fx, fy, px, py), applyLinearImpulse(self, ix, iy, px, py),
//   applyTorque(self, t), applyAngularImpulse(self, i), removeBody(self) -> true/false.
// A method called with the object as its first argument skips it, so both obj:m(...) and
// m(...) styles work.

namespace detail {
// Splits a simple polygon (flat local points) into convex pieces of at most 8 points each.
// Empty with `error` set when the polygon is degenerate or cannot be split.
std::vector<std::vector<double>> convexPieces(const std::vector<double>& flat, std::string* error);
}  // namespace detail

}  // namespace physics
}  // namespace engine
