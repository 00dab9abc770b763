// Polygon preparation for the physics world: cleaning, convex splitting (ear clipping, then
// merging neighbouring triangles while they stay convex and within 8 points), and image
// outlines.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics.h"

namespace engine {
namespace physics {

namespace {

constexpr int kMaxPoints = 8;  // Box2D's polygon vertex limit
// Compared with areas in square pixels, both for the whole outline before splitting and for each
// piece after it.
constexpr double kAreaEps = 1e-6;

struct P {
  double x, y;
};

// Twice the signed area of triangle o, a, b, positive when the turn at a goes from +x towards +y:
// (0,0), (1,0), (0,1) gives 1. Divided by the length of one side, its magnitude is the third
// point's distance from that side, which the straightness tests rely on.
double cross(const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum over the edges, closing edge included. The square (0,0), (2,0), (2,2), (0,2) sums
// to 8 and gives 4; the same points in reverse give -4, so the sign tells the winding.
double signedArea(const std::vector<P>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const P& u = p[i];
    const P& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// True when every turn goes the positive way (collinear points allowed).
bool isConvex(const std::vector<P>& p) {
  // The points must run in positive order: a square listed the other way has four negative turns
  // and is reported as not convex. Only local turns are tested, so a star that winds round twice
  // would pass.
  size_t n = p.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i)
    if (cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < -1e-9) return false;
  return true;
}

// Drops points that repeat their neighbour and points on the straight line between neighbours.
std::vector<P> cleaned(std::vector<P> p) {
  bool changed = true;
  while (changed && p.size() >= 3) {
    // Each removal gives its neighbours a new neighbour, so the scan starts again until a whole
    // pass removes nothing.
    changed = false;
    for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
      const P& a = p[(i + p.size() - 1) % p.size()];
      const P& b = p[i];
      const P& c = p[(i + 1) % p.size()];
      bool dup = std::hypot(b.x - a.x, b.y - a.y) < 1e-9;
      double len = std::hypot(c.x - a.x, c.y - a.y);
      // The distance of b from the line a-c must be negligible and the path must keep going
      // forward through b. For (0,0), (5,0), (2,0) the dot product is -15, so the tip of a spike
      // that doubles back is kept.
      bool straight = len > 0 && std::fabs(cross(a, b, c)) / len < 1e-9 &&
                      (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) >= 0;
      if (dup || straight) {
        // The erase invalidates a, b and c, so the loop has to be left before they are read again.
        p.erase(p.begin() + static_cast<ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
  return p;
}

// Each segment must have its ends strictly on opposite sides of the other. Segments that merely
// touch, or overlap on one line, do not count as crossing.
bool segmentsCross(const P& a, const P& b, const P& c, const P& d) {
  double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool selfCrossing(const std::vector<P>& p) {
  size_t n = p.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (segmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
    }
  return false;
}

// Expects a, b, c in positive order. The border counts as inside, so a vertex lying on the edge of
// a candidate ear blocks that ear.
bool insideTriangle(const P& a, const P& b, const P& c, const P& q) {
  return cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0;
}

// Ear clipping of a counter-clockwise simple polygon: index triples.
bool earClip(const std::vector<P>& p, std::vector<std::vector<int>>& tris) {
  // Holds the vertices not yet clipped, as indices into p. Keeping indices rather than points lets
  // mergePieces recognise a shared edge by comparing integers.
  std::vector<int> idx(p.size());
  for (size_t i = 0; i < p.size(); ++i) idx[i] = static_cast<int>(i);
  size_t guard = 0;
  while (idx.size() > 3) {
    if (++guard > 4 * p.size() * p.size()) return false;
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      int ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      const P &a = p[ia], &b = p[ib], &c = p[ic];
      if (cross(a, b, c) <= 1e-12) continue;  // reflex or flat corner
      bool empty = true;
      for (int k : idx) {
        if (k == ia || k == ib || k == ic) continue;
        if (insideTriangle(a, b, c, p[k])) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      tris.push_back({ia, ib, ic});
      idx.erase(idx.begin() + static_cast<ptrdiff_t>(i));
      clipped = true;
      break;
    }
    // With no ear left the split fails; tris then holds a partial result that the caller must
    // discard.
    if (!clipped) return false;
  }
  // The last three vertices are taken without a turn test, so this triangle may be flat;
  // convexPieces filters out such slivers. A polygon of n points gives n - 2 triangles.
  tris.push_back({idx[0], idx[1], idx[2]});
  return true;
}

std::vector<P> piecePoints(const std::vector<P>& p, const std::vector<int>& piece) {
  std::vector<P> out;
  for (int i : piece) out.push_back(p[i]);
  return out;
}

// Merges pieces that share an edge while the union stays convex and within the point limit.
void mergePieces(const std::vector<P>& p, std::vector<std::vector<int>>& pieces) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < pieces.size() && !merged; ++i)
      for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
        auto& A = pieces[i];
        auto& B = pieces[j];
        // The two ends of the shared edge occur in both pieces but once in the union: 4 and 6
        // points make 8 and may merge, 5 and 6 make 9 and may not.
        if (A.size() + B.size() - 2 > kMaxPoints) continue;
        for (size_t a = 0; a < A.size() && !merged; ++a) {
          // Pieces all wind the same way, so neighbours run along their common edge in opposite
          // directions. For A = {0,1,2} and B = {0,2,3} the match is u = 2, v = 0, and the union
          // becomes {0,1,2,3}.
          int u = A[a], v = A[(a + 1) % A.size()];
          // B must hold the same edge the other way round: v then u.
          auto it = std::find(B.begin(), B.end(), v);
          if (it == B.end()) continue;
          size_t b = static_cast<size_t>(it - B.begin());
          if (B[(b + 1) % B.size()] != u) continue;
          std::vector<int> m;
          for (size_t k = 0; k < A.size(); ++k) m.push_back(A[(a + 1 + k) % A.size()]);  // v ... u
          for (size_t k = 2; k < B.size(); ++k) m.push_back(B[(b + k) % B.size()]);      // after u, before v
          // Only a cleaned copy is tested; m keeps its collinear points, because later merges may
          // still need their indices to find a shared edge.
          if (!isConvex(cleaned(piecePoints(p, m)))) continue;
          A = std::move(m);
          // A and B refer into pieces, so all loops end after this erase and the outer one starts
          // a fresh scan. As j is greater than i, the merged piece keeps its place.
          pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(j));
          merged = true;
        }
      }
  }
}

std::vector<double> flatten(const std::vector<P>& p) {
  std::vector<double> out;
  for (auto& q : p) {
    out.push_back(q.x);
    out.push_back(q.y);
  }
  return out;
}

// Monotone chain: the sorted points are walked forwards for one side of the hull and backwards for
// the other, popping every point that does not make a positive turn. Points on a hull edge are
// dropped too, and collinear input yields just its two ends.
std::vector<P> convexHull(std::vector<P> pts) {
  std::sort(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x == b.x && a.y == b.y; }),
            pts.end());
  if (pts.size() < 3) return pts;
  std::vector<P> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) k--;
    h[k++] = pts[i];
  }
  // t keeps the pops from reaching into the finished first chain.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) k--;
    h[k++] = pts[i - 1];
  }
  // The second chain ends on the starting point again, so that repeat is cut off.
  h.resize(k - 1);
  return h;
}

}  // namespace

namespace detail {

// Checks and cleans the points, fixes their winding, then takes one of three ways: a small convex
// polygon is returned whole, a larger convex one as a fan, and a concave one goes through earClip
// and mergePieces. A null error is allowed; failure then shows only as an empty result.
std::vector<std::vector<double>> convexPieces(const std::vector<double>& flat, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return std::vector<std::vector<double>>{};
  };
  if (flat.size() % 2 != 0) return fail("the point list has an odd count of numbers");
  std::vector<P> p;
  for (size_t i = 0; i + 1 < flat.size(); i += 2) {
    if (!std::isfinite(flat[i]) || !std::isfinite(flat[i + 1])) return fail("a point is not a finite number");
    p.push_back({flat[i], flat[i + 1]});
  }
  if (p.size() >= 2 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
  p = cleaned(std::move(p));
  if (p.size() < 3) return fail("fewer than 3 distinct points");
  double area = signedArea(p);
  if (std::fabs(area) < kAreaEps) return fail("the polygon has no area");
  // The convexity and ear tests read a positive turn as a convex corner, so the winding must be
  // settled before them.
  if (area < 0) std::reverse(p.begin(), p.end());
  // Must come before isConvex: a five-pointed star drawn in one stroke turns the same way at every
  // point and would be taken for convex.
  if (selfCrossing(p)) return fail("the outline crosses itself");

  if (isConvex(p)) {
    if (p.size() <= kMaxPoints) return {flatten(p)};
    // A fan of pieces from the first point, each sharing an edge with the next.
    std::vector<std::vector<double>> out;
    // Each piece is the first point plus up to 7 others, and the step of 6 repeats the last of
    // them as the next start. Ten points give 0 to 7, then 0, 7, 8, 9.
    for (size_t s = 1; s + 1 < p.size(); s += kMaxPoints - 2) {
      std::vector<P> piece{p[0]};
      for (size_t k = s; k < p.size() && piece.size() < kMaxPoints; ++k) piece.push_back(p[k]);
      out.push_back(flatten(piece));
    }
    return out;
  }
  std::vector<std::vector<int>> pieces;
  if (!earClip(p, pieces)) return fail("the polygon could not be split into convex pieces");
  mergePieces(p, pieces);
  std::vector<std::vector<double>> out;
  for (auto& piece : pieces) {
    // Merging can leave points in the middle of a straight side, so each piece is cleaned once
    // more.
    auto pts = cleaned(piecePoints(p, piece));
    if (pts.size() < 3 || std::fabs(signedArea(pts)) < kAreaEps) continue;  // a sliver between collinear points
    out.push_back(flatten(pts));
  }
  if (out.empty()) return fail("the polygon has no area");
  return out;
}

}  // namespace detail

TableRef imageOutline(const std::string& file, Dir dir, double coarseness) {
  std::string path = pathFor(file, dir);
  SDL_Surface* raw = path.empty() ? nullptr : IMG_Load(path.c_str());
  if (!raw) {
    logLine("physics: cannot read the image '" + file + "' for an outline");
    return nullptr;
  }
  // RGBA32 fixes the byte order in memory on every platform, so alpha is the fourth byte of each
  // pixel.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    logLine("physics: cannot convert the image '" + file + "' for an outline");
    return nullptr;
  }
  // Each opaque pixel contributes its four corners, so a one-pixel image still has an area.
  std::vector<P> corners;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // Rows are stepped by pitch, since SDL may pad them beyond 4 bytes per pixel.
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    int first = -1, last = -1;
    for (int x = 0; x < s->w; ++x)
      if (row[x * 4 + 3] > 0) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    // Only the outermost opaque pixels of a row can be on the hull.
    corners.push_back({double(first), double(y)});
    corners.push_back({double(first), double(y + 1)});
    // The right edge of a pixel is one past its index: a lone pixel at x = 3 spans 3 to 4.
    corners.push_back({double(last + 1), double(y)});
    corners.push_back({double(last + 1), double(y + 1)});
  }
  int w = s->w, h = s->h;
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  auto hull = convexHull(std::move(corners));
  if (hull.size() < 3) {
    logLine("physics: the image '" + file + "' has no opaque pixels to outline");
    return nullptr;
  }
  // Written as a negation so that NaN also becomes 0, which drops nothing below.
  if (!(coarseness >= 0)) coarseness = 0;
  bool dropped = true;
  // Distances are measured afresh after each drop, because the neighbours change, and at least a
  // triangle is always left.
  while (dropped && hull.size() > 3) {
    dropped = false;
    for (size_t i = 0; i < hull.size(); ++i) {
      const P& a = hull[(i + hull.size() - 1) % hull.size()];
      const P& b = hull[i];
      const P& c = hull[(i + 1) % hull.size()];
      double len = std::hypot(c.x - a.x, c.y - a.y);
      if (len > 0 && std::fabs(cross(a, b, c)) / len < coarseness) {
        hull.erase(hull.begin() + static_cast<ptrdiff_t>(i));
        dropped = true;
        break;
      }
    }
  }
  auto out = Table::make();
  for (auto& q : hull) {
    // Corners lie on pixel edges from 0 to w and 0 to h, so a fully opaque 10 by 4 image spans -5
    // to 5 and -2 to 2.
    out->push(q.x - w / 2.0);
    out->push(q.y - h / 2.0);
  }
  return out;
}

}  // namespace physics
}  // namespace engine
