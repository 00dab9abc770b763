// 2D vector maths in the kit's screen conventions: y grows downwards, angles in degrees with
// 0 up the screen and 90 to the right (clockwise), the convention of an object's rotation.
// C++ callers use the typed functions; the module table "mirn2/core/math2d" (kit field
// `math2d`) offers the same functions over Values in both calling forms.
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/value.h"
#include "mirn2/core/bind.h"

namespace mirn::math2d {

struct Vec2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Something that looks somewhere: a position and a rotation (a display object qualifies).
struct Observer {
  double x = 0;
  double y = 0;
  double rotation = 0;
};

// Two numbers are the same for the line, segment and circle tests when within this of each other.
constexpr double kFuzz = 0.00001;
bool fuzzyEqual(double a, double b);

// ---- arithmetic ------------------------------------------------------------------------------
Vec2 add(Vec2 p, Vec2 q);
Vec2 sub(Vec2 p, Vec2 q);
Vec2 diff(Vec2 p, Vec2 q);  // q - p: from the first point to the second
Vec2 scale(Vec2 v, double s);
Vec2 normalize(Vec2 v);  // no guard for length 0 (both components become NaN)
std::pair<Vec2, Vec2> normals(Vec2 v);  // (-y, x) and (y, -x)
Vec2 cartesian2Screen(Vec2 v);
Vec2 screen2Cartesian(Vec2 v);
double dot(Vec2 p, Vec2 q);
double cross(Vec2 p, Vec2 q);
double length(Vec2 v);
double length2(Vec2 v);
double distanceBetween(Vec2 p, Vec2 q);
bool isWithinDistance(Vec2 p, Vec2 q, double d);

// ---- angles ----------------------------------------------------------------------------------
// The kit angle of a vector: a whole number from -89 to 270 (not wrapped into [0, 360)).
double vector2Angle(Vec2 v);
// The unit vector of a kit angle.
Vec2 angle2Vector(double angle);

// Per-frame twins: plain numbers in and out, no allocation, no type test.
inline Vec2 addFast(double x1, double y1, double x2, double y2) { return {x1 + x2, y1 + y2}; }
inline Vec2 subFast(double x1, double y1, double x2, double y2) { return {x1 - x2, y1 - y2}; }
inline Vec2 diffFast(double x1, double y1, double x2, double y2) { return {x2 - x1, y2 - y1}; }
inline double dotFast(double x1, double y1, double x2, double y2) { return x1 * x2 + y1 * y2; }
inline double crossFast(double x1, double y1, double x2, double y2) { return x1 * y2 - x2 * y1; }
double lengthFast(double x, double y);
inline double length2Fast(double x, double y) { return x * x + y * y; }
inline Vec2 scaleFast(double x, double y, double s) { return {x * s, y * s}; }
Vec2 normalizeFast(double x, double y);
inline std::pair<Vec2, Vec2> normalsFast(double x, double y) { return {{-y, x}, {y, -x}}; }
double vector2AngleFast(double x, double y);
Vec2 angle2VectorFast(double angle);

// ---- geometry --------------------------------------------------------------------------------
// Sets obj's x and y to point + distance * angle2Vector(angle). obj is a table or display object.
void rotateAbout(const engine::Value& obj, Vec2 point, double angle, double distance);
// How far p turns clockwise to point along q, in [0, 360).
double clockwiseAngleSweep(Vec2 p, Vec2 q);
// The unsigned angle between two vectors, 0 to 180.
double angleBetween(Vec2 p, Vec2 q);
bool inFOV(Vec2 target, const Observer& observer, double fov, double offsetAngle = 0);
bool isInFront(Vec2 target, const Observer& observer, double offsetAngle = 0);
bool isBehind(Vec2 target, const Observer& observer, double offsetAngle = 0);
bool isToLeft(Vec2 target, const Observer& observer, double offsetAngle = 0);
bool isToRight(Vec2 target, const Observer& observer, double offsetAngle = 0);

// Crossings of the infinite line through p1 and p2 with a circle: none, one (a tangent, in
// `first`) or two (smaller x first; for a vertical line the lower one on the screen first).
struct CircleHits {
  std::optional<Vec2> first;
  std::optional<Vec2> second;
};
CircleHits segmentCircleIntersect(Vec2 p1, Vec2 p2, Vec2 centre, double radius);

// The crossing of line p1p2 with line p3p4. Without a crossing the lines are parallel and
// `sameLine` tells whether they coincide.
struct LineHit {
  std::optional<Vec2> point;
  bool parallel = false;
  bool sameLine = false;
};
LineHit lineLineIntersect(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4);
bool checkLinePoint(double x, double y, double x1, double y1, double x2, double y2);
bool checkSegmentPoint(double px, double py, double x1, double y1, double x2, double y2);

// The common points of two segments: a crossing (`collinear` false, one point), or for
// collinear segments the shared end points in the order found (`collinear` true).
struct SegmentHits {
  std::vector<Vec2> points;
  bool collinear = false;
};
SegmentHits segmentSegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3,
                                    double x4, double y4);

// ---- Value interface --------------------------------------------------------------------------
// Reads x and y of a table or display object (0 for a missing member).
Vec2 toVec2(const engine::Value& v);
Observer toObserver(const engine::Value& v);
engine::TableRef pointTable(Vec2 v);
// Several results of one call come back packed: the results at 1..n and `n`, so that an empty
// result keeps its place.
engine::Value pack(std::initializer_list<engine::Value> results);

// The module table: every function above, taking Values in the number form (first argument a
// number) or the table form, as the kit's callers write them.
engine::TableRef moduleTable();

}  // namespace mirn::math2d

// A vector or an observer parameter of a by-name face is read from a table or object's x, y
// (and rotation), a missing member 0, as toVec2 and toObserver read them.
template <>
struct mirn::bind::Read<mirn::math2d::Vec2> {
  static mirn::math2d::Vec2 get(const engine::Value& v, mirn::math2d::Vec2) { return mirn::math2d::toVec2(v); }
};
template <>
struct mirn::bind::Read<mirn::math2d::Observer> {
  static mirn::math2d::Observer get(const engine::Value& v, mirn::math2d::Observer) {
    return mirn::math2d::toObserver(v);
  }
};
