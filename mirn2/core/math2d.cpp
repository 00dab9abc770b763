// 2D vector maths: typed functions, and the module table that offers them over Values.
#include "mirn2/core/math2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"

namespace mirn::math2d {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kAbeam = 0.0001;  // a dot product this small counts as exactly to the side

// The slope of a line, absent for a vertical one; the intercept holds the line's x then.
struct LineEq {
  bool vertical = false;
  double slope = 0;
  double intercept = 0;
};
// Points (0, 1) and (2, 5) give slope 2 and intercept 1. The vertical test comes first to keep the
// division away from a zero or tiny difference in x; two equal points therefore count as vertical.
LineEq lineEq(double x1, double y1, double x2, double y2) {
  LineEq e;
  if (fuzzyEqual(x1, x2)) {
    e.vertical = true;
    e.intercept = x1;
  } else {
    e.slope = (y1 - y2) / (x1 - x2);
    e.intercept = y1 - e.slope * x1;
  }
  return e;
}

// The dot product is positive when the target lies less than 90 degrees from the tested direction.
// For an unturned observer at the origin, a target at (5, 0) gives 1 to the right, but 0 for front
// and for behind. Snapping tiny results to 0 keeps rounding from choosing a side there.
bool sideTest(Vec2 target, const Observer& o, double side, double offsetAngle) {
  Vec2 d = normalize({target.x - o.x, target.y - o.y});
  Vec2 e = angle2Vector(o.rotation + side + offsetAngle);
  double p = dot(d, e);
  if (std::fabs(p) < kAbeam) p = 0;
  return p > 0;  // NaN (target on the observer) is false
}
}  // namespace

// Both bounds are included, and NaN equals nothing.
bool fuzzyEqual(double a, double b) { return a - kFuzz <= b && b <= a + kFuzz; }

Vec2 add(Vec2 p, Vec2 q) { return {p.x + q.x, p.y + q.y}; }
Vec2 sub(Vec2 p, Vec2 q) { return {p.x - q.x, p.y - q.y}; }
// The reverse of sub(): diff of (1, 2) and (4, 6) is (3, 4), the way from the first point to the
// second.
Vec2 diff(Vec2 p, Vec2 q) { return {q.x - p.x, q.y - p.y}; }
Vec2 scale(Vec2 v, double s) { return {v.x * s, v.y * s}; }
Vec2 normalize(Vec2 v) { return normalizeFast(v.x, v.y); }
std::pair<Vec2, Vec2> normals(Vec2 v) { return normalsFast(v.x, v.y); }
Vec2 cartesian2Screen(Vec2 v) { return {v.x, -v.y}; }
Vec2 screen2Cartesian(Vec2 v) { return {v.x, -v.y}; }
double dot(Vec2 p, Vec2 q) { return p.x * q.x + p.y * q.y; }
double cross(Vec2 p, Vec2 q) { return p.x * q.y - q.x * p.y; }
double length(Vec2 v) { return lengthFast(v.x, v.y); }
double length2(Vec2 v) { return v.x * v.x + v.y * v.y; }
double distanceBetween(Vec2 p, Vec2 q) { return length(sub(q, p)); }
// Comparing squares saves the root, but the sign of d is lost: -5 behaves like 5. A point at
// exactly distance d counts as within.
bool isWithinDistance(Vec2 p, Vec2 q, double d) { return length2(sub(q, p)) <= d * d; }

double lengthFast(double x, double y) { return std::sqrt(x * x + y * y); }
Vec2 normalizeFast(double x, double y) {
  // A zero vector has length 0 and comes out as NaN in both parts. Callers here don't catch that
  // beforehand; their later comparisons with NaN are false.
  double l = std::sqrt(x * x + y * y);
  return {x / l, y / l};
}
// Angles count clockwise from straight up, with y growing downwards: (1, 0) gives 90. For (2, 1)
// the arc tangent of about 26.57 is rounded up to 27, giving 117. Results run from -90 to 270.
double vector2AngleFast(double x, double y) {
  // Rounded up before the quarter turn is added; the result is deliberately not wrapped.
  return std::ceil(std::atan2(y, x) * 180 / kPi) + 90;
}
// Angle 0 gives (0, -1), up on the screen, and 90 gives (1, 0), apart from rounding in the last
// digits.
Vec2 angle2VectorFast(double angle) {
  double r = -(angle + 90) * kPi / 180;
  return {-std::cos(r), std::sin(r)};
}
double vector2Angle(Vec2 v) { return vector2AngleFast(v.x, v.y); }
Vec2 angle2Vector(double angle) { return angle2VectorFast(angle); }

// Angle 90 and distance 10 about (100, 100) put the object at (110, 100). Only x and y are
// written; the object's own rotation stays.
void rotateAbout(const Value& obj, Vec2 point, double angle, double distance) {
  Vec2 v = angle2Vector(angle);
  engine::setField(obj, "x", point.x + distance * v.x);
  engine::setField(obj, "y", point.y + distance * v.y);
}

// With y growing downwards a rising atan2 angle runs clockwise on screen. From (0, -1) to (1, 0)
// the sweep is 90; the other way the difference is -90, and a full turn makes it 270. Swapping the
// arguments therefore changes the answer, unlike angleBetween().
double clockwiseAngleSweep(Vec2 p, Vec2 q) {
  Vec2 a = normalize(p), b = normalize(q);
  double d = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
  while (d < 0) d += 2 * kPi;
  return 180 * d / kPi;
}

double angleBetween(Vec2 p, Vec2 q) {
  // Rounding can put the dot product of two unit vectors a hair past 1, where acos has no value.
  double c = std::clamp(dot(normalize(p), normalize(q)), -1.0, 1.0);
  return std::acos(c) * 180 / kPi;
}

// The view is tested as two halves: up to h clockwise from the left edge, or up to h before the
// right edge. With fov 90 and rotation 0, a target at 30 degrees sweeps 75 from the left and 15 to
// the right, so the second half accepts it. A target on the observer gives NaN and false.
bool inFOV(Vec2 target, const Observer& o, double fov, double offsetAngle) {
  double h = fov / 2;
  Vec2 f = normalize({target.x - o.x, target.y - o.y});
  Vec2 left = angle2Vector(o.rotation - h + offsetAngle);
  Vec2 right = angle2Vector(o.rotation + h + offsetAngle);
  double tL = clockwiseAngleSweep(left, f);
  double tR = clockwiseAngleSweep(f, right);
  return (tL >= 0 && tL <= h) || (tR >= 0 && tR <= h);
}
// The four tests overlap, as each covers a half plane: a target ahead and to the right passes both
// isInFront and isToRight. The offset is added to the observer's rotation.
bool isInFront(Vec2 t, const Observer& o, double off) { return sideTest(t, o, 0, off); }
bool isBehind(Vec2 t, const Observer& o, double off) { return sideTest(t, o, 180, off); }
bool isToLeft(Vec2 t, const Observer& o, double off) { return sideTest(t, o, -90, off); }
bool isToRight(Vec2 t, const Observer& o, double off) { return sideTest(t, o, 90, off); }

// Tests the endless line through the two points. Off the vertical, the tolerance applies to y
// alone.
bool checkLinePoint(double x, double y, double x1, double y1, double x2, double y2) {
  LineEq e = lineEq(x1, y1, x2, y2);
  if (e.vertical) return fuzzyEqual(x, x1);
  return fuzzyEqual(y, e.slope * x + e.intercept);
}

bool checkSegmentPoint(double px, double py, double x1, double y1, double x2, double y2) {
  if (!checkLinePoint(px, py, x1, y1, x2, y2)) return false;
  // Vertical and horizontal segments are handled apart because the ratios below would divide by
  // nearly zero. The end points belong to the segment.
  if (fuzzyEqual(x2 - x1, 0))
    return fuzzyEqual(px, x1) && py >= std::min(y1, y2) && py <= std::max(y1, y2);
  if (fuzzyEqual(y2 - y1, 0))
    return fuzzyEqual(py, y1) && px >= std::min(x1, x2) && px <= std::max(x1, x2);
  // The ratios say how far along the segment the point lies. On (0, 0) to (10, 5), the point (4,
  // 2) gives 0.4 twice, while (12, 6) gives 1.2 and is past the end.
  double rx = (px - x1) / (x2 - x1), ry = (py - y1) / (y2 - y1);
  return rx >= 0 && rx <= 1 && ry >= 0 && ry <= 1;
}

LineHit lineLineIntersect(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4) {
  LineEq a = lineEq(p1.x, p1.y, p2.x, p2.y);
  LineEq b = lineEq(p3.x, p3.y, p4.x, p4.y);
  LineHit hit;
  if (a.vertical && b.vertical) {
    hit.parallel = true;
    hit.sameLine = p1.x == p3.x;
  } else if (a.vertical) {
    // A vertical line fixes x, so the other line's equation supplies y.
    hit.point = Vec2{p1.x, b.slope * p1.x + b.intercept};
  } else if (b.vertical) {
    hit.point = Vec2{p3.x, a.slope * p3.x + a.intercept};
  } else if (fuzzyEqual(a.slope, b.slope)) {
    hit.parallel = true;
    hit.sameLine = fuzzyEqual(a.intercept, b.intercept);
  } else {
    // Setting both equations equal gives x. For y = x and y = -x + 4 that is (4 - 0) / (1 + 1) =
    // 2, so the lines meet at (2, 2). The parallel test above keeps the divisor from being zero.
    double x = (b.intercept - a.intercept) / (a.slope - b.slope);
    hit.point = Vec2{x, a.slope * x + a.intercept};
  }
  return hit;
}

SegmentHits segmentSegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3,
                                    double x4, double y4) {
  SegmentHits out;
  LineEq a = lineEq(x1, y1, x2, y2);
  LineEq b = lineEq(x3, y3, x4, y4);
  bool parallel = (a.vertical && b.vertical) || (!a.vertical && !b.vertical && fuzzyEqual(a.slope, b.slope));
  if (parallel) {
    // For two vertical lines the intercepts hold their x, so this one comparison serves both kinds
    // of parallel lines.
    if (!fuzzyEqual(a.intercept, b.intercept)) return out;
    out.collinear = true;
    auto collect = [&](double px, double py) {
      // An end point shared by both segments is found once from each side; this keeps a single
      // copy.
      for (const Vec2& seen : out.points)
        if (fuzzyEqual(seen.x, px) && fuzzyEqual(seen.y, py)) return;
      out.points.push_back({px, py});
    };
    // The ends of the overlap are end points that lie on the other segment. (0, 0)-(4, 0) and (2,
    // 0)-(6, 0) give (4, 0), then (2, 0). Segments on one line with a gap between them give
    // collinear with no points.
    if (checkSegmentPoint(x1, y1, x3, y3, x4, y4)) collect(x1, y1);
    if (checkSegmentPoint(x2, y2, x3, y3, x4, y4)) collect(x2, y2);
    if (checkSegmentPoint(x3, y3, x1, y1, x2, y2)) collect(x3, y3);
    if (checkSegmentPoint(x4, y4, x1, y1, x2, y2)) collect(x4, y4);
    return out;
  }
  // The lines are taken as endless first, so the crossing counts only if it also lies on both
  // segments.
  LineHit hit = lineLineIntersect({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4});
  if (hit.point && checkSegmentPoint(hit.point->x, hit.point->y, x1, y1, x2, y2) &&
      checkSegmentPoint(hit.point->x, hit.point->y, x3, y3, x4, y4))
    out.points.push_back(*hit.point);
  return out;
}

// The whole line through p1 and p2 is intersected, so points beyond the two ends are reported as
// well.
CircleHits segmentCircleIntersect(Vec2 p1, Vec2 p2, Vec2 c, double r) {
  CircleHits out;
  LineEq l = lineEq(p1.x, p1.y, p2.x, p2.y);
  if (l.vertical) {
    double d = c.x - p1.x;
    // This is half the chord, squared. For radius 5 about the origin and a line at x 3 it is 25 -
    // 9 = 16, which gives (3, 4) and (3, -4). A negative result means the line misses the circle.
    double q = r * r - d * d;
    if (q < 0) return out;
    double s = std::sqrt(q);
    out.first = Vec2{p1.x, c.y + s};
    if (c.y + s != c.y - s) out.second = Vec2{p1.x, c.y - s};
    return out;
  }
  // Putting y = m * x + k into the circle's equation gives a quadratic in x with factors a, b and
  // e. For the line y = 0 and radius 5 about the origin, b is 0, e is -25 and D is 100, so x is -5
  // and 5.
  double m = l.slope, k = l.intercept;
  double a = 1 + m * m;
  double b = -2 * c.x + 2 * m * k - 2 * c.y * m;
  double e = c.x * c.x + k * k - 2 * c.y * k + c.y * c.y - r * r;
  double D = b * b - 4 * a * e;
  if (D < 0) return out;
  double xa = (-b - std::sqrt(D)) / (2 * a), xb = (-b + std::sqrt(D)) / (2 * a);
  Vec2 pa{xa, m * xa + k}, pb{xb, m * xb + k};
  // The first point is the one with the smaller x.
  if (pb.x < pa.x) std::swap(pa, pb);
  out.first = pa;
  // A tangent line touches at one point, so the second stays absent.
  if (!(fuzzyEqual(pa.x, pb.x) && fuzzyEqual(pa.y, pb.y))) out.second = pb;
  return out;
}

// ---- Value interface ---------------------------------------------------------------------------

Vec2 toVec2(const Value& v) { return {v.get("x").asNumber(), v.get("y").asNumber()}; }
Observer toObserver(const Value& v) {
  return {v.get("x").asNumber(), v.get("y").asNumber(), v.get("rotation").asNumber()};
}
TableRef pointTable(Vec2 v) { return Table::make({{"x", v.x}, {"y", v.y}}); }

Value pack(std::initializer_list<Value> results) {
  auto t = Table::make();
  int i = 0;
  // Results are numbered from 1, and n keeps the true count even when some are nil, as in the nil,
  // true, sameLine answer of lineLineIntersect.
  for (const Value& r : results) t->set(++i, r);
  t->set("n", i);
  return Value(t);
}

namespace {
// The dual vector forms: the leading `vectors` vectors come as tables or objects, or, when the
// first argument is a number, each as two numbers. Either way the typed function behind gets
// whether the call was in the number form, then the vectors (read as Vec2), then the arguments
// that follow them.
engine::FnRef dual(int vectors, engine::FnRef typed) {
  return engine::fn([vectors, typed](const Args& a) {
    // The first argument alone decides the form, so vectors and numbers can't be mixed in one
    // call.
    const bool numbers = engine::arg(a, 0).isNumber();
    Args call{Value(numbers)};
    const size_t n = static_cast<size_t>(numbers ? 2 * vectors : vectors);
    for (size_t i = 0; i < static_cast<size_t>(vectors); ++i) {
      if (numbers)
        call.push_back(Value(pointTable({engine::arg(a, 2 * i).asNumber(), engine::arg(a, 2 * i + 1).asNumber()})));
      else
        call.push_back(engine::arg(a, i));
    }
    // Whatever follows the vectors is passed on, and the size test keeps the iterator inside a
    // short argument list. scale called with 3, 4, 2, true reads the vector (3, 4), then 2 as the
    // factor, and the flag turns the answer into a table.
    if (a.size() > n) call.insert(call.end(), a.begin() + static_cast<std::ptrdiff_t>(n), a.end());
    return typed->call(call);
  });
}
// A vector result in the call's form, switched by a true flag after the arguments.
bool numbersOut(bool numberForm, const Value& flag) { return numberForm != (flag.isBool() && flag.asBool()); }
Value vecResult(Vec2 r, bool numberForm, const Value& flag) {
  if (numbersOut(numberForm, flag)) return pack({r.x, r.y});
  return Value(pointTable(r));
}
// A typed vector function in the dual forms: (numberForm, vectors..., flag).
template <class... V>
engine::FnRef dualVec(Vec2 (*f)(V...)) {
  // The number of Vec2 parameters tells dual() how many vectors to read: two for add, one for
  // normalize.
  return dual(sizeof...(V), bind::fn([f](bool numbers, V... v, const Value& flag) { return vecResult(f(v...), numbers, flag); }));
}
// Number results of the number-only forms come packed.
Value two(Vec2 r) { return pack({r.x, r.y}); }
Value optPoint(const std::optional<Vec2>& p) { return p ? Value(pointTable(*p)) : Value(); }
template <class... P>
engine::FnRef packed(Vec2 (*f)(P...)) {
  return bind::fn([f](P... p) { return two(f(p...)); });
}

TableRef build() {
  auto t = Table::make();
  // C++ only: fuzzyEqual, and toVec2, toObserver, pointTable and pack, which are how this list
  // reads and gives its values.
  bind::add(t, {
      {"add", dualVec(add)},
      {"sub", dualVec(sub)},
      {"diff", dualVec(diff)},
      {"normalize", dualVec(normalize)},
      {"cartesian2Screen", dualVec(cartesian2Screen)},
      {"screen2Cartesian", dualVec(screen2Cartesian)},
      {"scale", dual(1, bind::fn([](bool numbers, Vec2 v, double s, const Value& flag) {
                       return vecResult(scale(v, s), numbers, flag);
                     }))},
      {"normals", dual(1, bind::fn([](bool numbers, Vec2 v, const Value& flag) {
                         auto [n1, n2] = normals(v);
                         if (numbersOut(numbers, flag)) return pack({n1.x, n1.y, n2.x, n2.y});
                         return pack({pointTable(n1), pointTable(n2)});
                       }))},
      {"dot", dual(2, bind::fn([](bool, Vec2 p, Vec2 q) { return dot(p, q); }))},
      {"cross", dual(2, bind::fn([](bool, Vec2 p, Vec2 q) { return cross(p, q); }))},
      {"length", dual(1, bind::fn([](bool, Vec2 v) { return length(v); }))},
      {"length2", dual(1, bind::fn([](bool, Vec2 v) { return length2(v); }))},
      {"vector2Angle", dual(1, bind::fn([](bool, Vec2 v) { return vector2Angle(v); }))},
      {"distanceBetween", dual(2, bind::fn([](bool, Vec2 p, Vec2 q) { return distanceBetween(p, q); }))},
      {"isWithinDistance", dual(2, bind::fn([](bool, Vec2 p, Vec2 q, double d) { return isWithinDistance(p, q, d); }))},
      {"angleBetween", dual(2, bind::fn([](bool, Vec2 p, Vec2 q) { return angleBetween(p, q); }))},
      // A number in; the vector comes back as numbers unless the flag asks for a table.
      {"angle2Vector", bind::fn([](double angle, const Value& flag) { return vecResult(angle2Vector(angle), true, flag); })},

      // Numbers in, numbers out.
      {"addFast", packed(addFast)},
      {"subFast", packed(subFast)},
      {"diffFast", packed(diffFast)},
      {"dotFast", bind::fn(dotFast)},
      {"crossFast", bind::fn(crossFast)},
      {"lengthFast", bind::fn(lengthFast)},
      {"length2Fast", bind::fn(length2Fast)},
      {"scaleFast", packed(scaleFast)},
      {"normalizeFast", packed(normalizeFast)},
      {"normalsFast", bind::fn([](double x, double y) {
         auto [n1, n2] = normalsFast(x, y);
         return pack({n1.x, n1.y, n2.x, n2.y});
       })},
      {"vector2AngleFast", bind::fn(vector2AngleFast)},
      {"angle2VectorFast", packed(angle2VectorFast)},

      {"rotateAbout", bind::fn(rotateAbout)},
      {"clockwiseAngleSweep", bind::fn(clockwiseAngleSweep)},
      {"inFOV", bind::fn(inFOV)},
      {"isInFront", bind::fn(isInFront)},
      {"isBehind", bind::fn(isBehind)},
      {"isToLeft", bind::fn(isToLeft)},
      {"isToRight", bind::fn(isToRight)},
      {"segmentCircleIntersect", bind::fn([](Vec2 p1, Vec2 p2, Vec2 c, double r) {
         CircleHits h = segmentCircleIntersect(p1, p2, c, r);
         return pack({optPoint(h.first), optPoint(h.second)});
       })},
      // Four points as tables (or objects), or eight numbers.
      {"lineLineIntersect", bind::fn([](const Args& a) {
         Vec2 p[4];
         // Anything but a table or object in first place means eight numbers, read as x, y pairs.
         bool tables = engine::arg(a, 0).isTable() || engine::arg(a, 0).isObject();
         for (size_t i = 0; i < 4; ++i)
           p[i] = tables ? toVec2(engine::arg(a, i))
                         : Vec2{engine::arg(a, 2 * i).asNumber(), engine::arg(a, 2 * i + 1).asNumber()};
         LineHit h = lineLineIntersect(p[0], p[1], p[2], p[3]);
         if (h.point) return Value(pointTable(*h.point));
         // Parallel lines have no point to give, so the answer is nil, true, and whether they are
         // the same line.
         return pack({Value(), true, h.sameLine});
       })},
      {"checkLinePoint", bind::fn(checkLinePoint)},
      {"checkSegmentPoint", bind::fn(checkSegmentPoint)},
      // No common point: nil; a crossing: a point table; collinear: the end points' numbers packed.
      {"segmentSegmentIntersect",
       bind::fn([](double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) -> Value {
         SegmentHits h = segmentSegmentIntersect(x1, y1, x2, y2, x3, y3, x4, y4);
         // This comes before the collinear test, so segments on one line that don't touch answer
         // nil as well.
         if (h.points.empty()) return Value();
         if (!h.collinear) return Value(pointTable(h.points[0]));
         auto out = Table::make();
         int i = 0;
         for (const Vec2& q : h.points) {
           out->set(++i, q.x);
           out->set(++i, q.y);
         }
         // n counts numbers, not points: an overlap with two end points gives 4.
         out->set("n", i);
         return Value(out);
       })},
  });
  return t;
}
}  // namespace

TableRef moduleTable() {
  // Built on the first call and then shared, so a field changed by one user of the table shows for
  // all.
  static TableRef t = build();
  return t;
}

static const bool reg = engine::registerModule("mirn2/core/math2d", [] {
  TableRef t = moduleTable();
  // The kit's math2d field and the module's result are the same table.
  kit()->set("math2d", Value(t));
  return Value(t);
});

}  // namespace mirn::math2d
