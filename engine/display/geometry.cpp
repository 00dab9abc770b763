// Ear-clipping triangulation for filled polygons (concave outlines allowed, no holes).
#include <cmath>
#include <vector>

#include "engine/display/display.h"

namespace engine {

namespace {
// Cuts an outline given as x, y pairs into triangles of point indices, by clipping one convex
// corner at a time from a ring of indices. The sign of the cross product decides both which way a
// corner turns and whether another point lies in the candidate triangle. Outlines that offer no
// such corner fall back to dropping flat points or to a fan.
double cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
bool inside(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
  double d1 = cross(ax, ay, bx, by, px, py), d2 = cross(bx, by, cx, cy, px, py), d3 = cross(cx, cy, ax, ay, px, py);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  // A zero counts as neither sign, so a point on an edge is inside, and either winding of the
  // triangle works.
  return !(neg && pos);
}
}  // namespace

std::vector<int> triangulate(const std::vector<double>& p) {
  std::vector<int> out;
  int n = static_cast<int>(p.size() / 2);
  if (n < 3) return out;
  double area = 0;
  // Twice the signed area: the square (0,0), (1,0), (1,1), (0,1) gives 2. A negative sum reverses
  // the ring, so convex corners have a positive cross product below.
  for (int i = 0, j = n - 1; i < n; j = i++) area += p[2 * j] * p[2 * i + 1] - p[2 * i] * p[2 * j + 1];
  // Work on a counter-clockwise (in y-up terms: positive area) index ring.
  std::vector<int> ring(n);
  for (int i = 0; i < n; ++i) ring[i] = area > 0 ? i : n - 1 - i;
  auto X = [&](int i) { return p[2 * i]; };
  auto Y = [&](int i) { return p[2 * i + 1]; };
  int guard = 0;
  while (ring.size() > 3 && guard < 4 * n * n) {
    bool clipped = false;
    int m = static_cast<int>(ring.size());
    for (int k = 0; k < m; ++k) {
      ++guard;
      int a = ring[(k + m - 1) % m], b = ring[k], c = ring[(k + 1) % m];
      if (cross(X(a), Y(a), X(b), Y(b), X(c), Y(c)) <= 0) continue;  // reflex or flat
      bool ear = true;
      for (int q = 0; q < m && ear; ++q) {
        int v = ring[q];
        if (v == a || v == b || v == c) continue;
        if (inside(X(v), Y(v), X(a), Y(a), X(b), Y(b), X(c), Y(c))) ear = false;
      }
      if (!ear) continue;
      out.insert(out.end(), {a, b, c});
      // Clipping changes both neighbours' corners, so the search starts over on the shorter ring.
      ring.erase(ring.begin() + k);
      clipped = true;
      break;
    }
    if (!clipped) {
      // Self-intersecting or degenerate: drop a flat vertex, else fan the rest.
      bool dropped = false;
      for (int k = 0; k < m; ++k) {
        int a = ring[(k + m - 1) % m], b = ring[k], c = ring[(k + 1) % m];
        if (std::fabs(cross(X(a), Y(a), X(b), Y(b), X(c), Y(c))) < 1e-12) {
          ring.erase(ring.begin() + k);
          dropped = true;
          break;
        }
      }
      if (!dropped) {
        // A fan from ring[0] ends the work whatever the shape; 5 points left give 3 triangles.
        for (int k = 1; k + 1 < m; ++k) out.insert(out.end(), {ring[0], ring[k], ring[k + 1]});
        return out;
      }
    }
  }
  if (ring.size() == 3) out.insert(out.end(), {ring[0], ring[1], ring[2]});
  return out;
}

}  // namespace engine
