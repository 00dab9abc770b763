// The display list: object state, groups, shapes, text objects, lines, removal. Properties by
// name are in display_props.cpp, sprites in sprite.cpp, the builders in builders.cpp; rendering
// (render.cpp), images (image.cpp), text (text.cpp) and touches (input.cpp) build on it.
#include "engine/display/display.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "engine/display/dash.h"
#include "engine/display/display_state.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/display/mask.h"
#include "engine/core/loop.h"
#include "engine/display/text.h"

namespace engine {

using detail::S;
using detail::Extension;
using detail::Observer;

namespace {
constexpr double kPi = 3.14159265358979323846;

Value objectGet(const DisplayObject& o, const Value& k) { return o.get(k); }
void objectSet(DisplayObject& o, const Value& k, Value v) { o.set(k, std::move(v)); }
// The constant exists for its initialiser, which runs at static initialisation and points the
// hooks at the two functions above. Through them, code that knows nothing of this file reaches get
// and set.
const bool hooksInstalled = [] {
  detail::objectGetHook = &objectGet;
  detail::objectSetHook = &objectSet;
  return true;
}();

Bounds unite(const Bounds& a, const Bounds& b) {
  return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax), std::max(a.yMax, b.yMax)};
}
// Where a child of the given layer may go among children kept ordered by layer: the 0-based
// range [first, last] of insertion points between the lower layers and the higher ones.
std::pair<size_t, size_t> layerSpan(const std::vector<ObjRef>& ch, int layer) {
  // Nearly always nothing is kept on top: every point is open.
  if (layer == 0 && (ch.empty() || ch.back()->topLayer() == 0)) return {0, ch.size()};
  // With layers 0, 0, 1, 3 and layer 1, lo stops at 2 and hi at 3, so the new child goes directly
  // before or after the existing one of its layer.
  size_t lo = 0;
  while (lo < ch.size() && ch[lo]->topLayer() < layer) ++lo;
  size_t hi = lo;
  while (hi < ch.size() && ch[hi]->topLayer() <= layer) ++hi;
  return {lo, hi};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Basic types

Affine Affine::operator*(const Affine& r) const {
  // The product applies r first and then this transform, so a parent's transform stands on the
  // left of its child's.
  return {a * r.a + c * r.b, b * r.a + d * r.b, a * r.c + c * r.d, b * r.c + d * r.d, a * r.tx + c * r.ty + tx,
          b * r.tx + d * r.ty + ty};
}

Affine Affine::inverse() const {
  double det = a * d - b * c;
  // A scale of 0 has no inverse. The all-zero result sends every point to 0, 0 instead of dividing
  // by almost nothing.
  if (std::fabs(det) < 1e-12) return {0, 0, 0, 0, 0, 0};
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Children of a container are placed relative to the centre of its box. With anchor 0 and width
// 100 the box runs from 0 to 100, so children are shifted by 50. Other kinds get the identity.
Affine childOffset(const DisplayObject& g) {
  Affine m;
  if (g.kind() == Kind::Container) {
    m.tx = (0.5 - g.anchorX()) * g.width();
    m.ty = (0.5 - g.anchorY()) * g.height();
  }
  return m;
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Group: return "group";
    case Kind::Container: return "container";
    case Kind::Rect: return "rect";
    case Kind::RoundedRect: return "roundedRect";
    case Kind::Circle: return "circle";
    case Kind::Image: return "image";
    case Kind::Text: return "text";
    case Kind::EmbossedText: return "embossedText";
    case Kind::Line: return "line";
    case Kind::Polygon: return "polygon";
    case Kind::Sprite: return "sprite";
    case Kind::Emitter: return "emitter";
  }
  return "?";
}

// One number is a grey, two a grey with alpha, three RGB and four RGBA, each clamped to 0..1. Any
// other count returns false and leaves out unchanged.
bool colorFromNumbers(const std::vector<double>& n, Color& out) {
  auto c = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
  switch (n.size()) {
    case 1: out = {c(n[0]), c(n[0]), c(n[0]), 1}; return true;
    case 2: out = {c(n[0]), c(n[0]), c(n[0]), c(n[1])}; return true;
    case 3: out = {c(n[0]), c(n[1]), c(n[2]), 1}; return true;
    case 4: out = {c(n[0]), c(n[1]), c(n[2]), c(n[3])}; return true;
    default: return false;
  }
}

bool colorFromValue(const Value& v, Color& out) {
  if (v.isNumber()) return colorFromNumbers({v.asNumber()}, out);
  if (!v.isTable()) return false;
  std::vector<double> n;
  for (auto& e : v.table()->listPart()) {
    // One entry that is not a number refuses the whole list, so a colour is never built from part
    // of it.
    if (!e.isNumber()) return false;
    n.push_back(e.asNumber());
  }
  if (n.empty()) {  // a record {r=, g=, b=, a=} also counts
    auto& t = *v.table();
    if (!t.get("r").isNumber()) return false;
    n = {t.num("r"), t.num("g"), t.num("b"), t.num("a", 1)};
  }
  return colorFromNumbers(n, out);
}

// Writes out only on success, so a caller can keep its old paint on false. A table whose type is
// none of the three falls through and is tried as a colour.
bool paintFromValue(const Value& v, Paint& out) {
  if (v.isTable()) {
    auto& t = *v.table();
    std::string type = t.str("type");
    if (type == "composite") {
      // Drawn with its first paint: compositing two paints is not supported.
      return paintFromValue(t.get("paint1"), out);
    }
    if (type == "gradient") {
      Paint p;
      p.type = Paint::Type::Gradient;
      // Unreadable gradient colours do not fail the paint: the first falls back to white and the
      // second to black.
      if (!colorFromValue(t.get("color1"), p.color)) p.color = {1, 1, 1, 1};
      if (!colorFromValue(t.get("color2"), p.color2)) p.color2 = {0, 0, 0, 1};
      p.direction = t.str("direction", "down");
      out = p;
      return true;
    }
    if (type == "image") {
      Dir dir = Dir::Resource;
      Value bd = t.get("baseDir");
      // Clamped before the cast, so that a number from outside can only become 0, 1 or 2. Strings
      // that match neither directory keep the resource directory.
      if (bd.isNumber()) dir = static_cast<Dir>(std::clamp(bd.asInt(), 0, 2));
      else if (bd.asString() == "documents" || bd.asString() == "DocumentsDirectory") dir = Dir::Documents;
      else if (bd.asString() == "temporary" || bd.asString() == "TemporaryDirectory") dir = Dir::Temporary;
      auto tex = loadTexture(t.str("filename"), dir);
      if (!tex) return false;
      Paint p;
      p.type = Paint::Type::Image;
      p.image = tex;
      out = p;
      return true;
    }
  }
  Color c;
  if (!colorFromValue(v, c)) return false;
  // Starts from a fresh Paint, so nothing of an earlier gradient or image stays behind in out.
  out = Paint{};
  out.type = Paint::Type::Solid;
  out.color = c;
  return true;
}

// ---------------------------------------------------------------------------------------------
// DisplayObject

Bounds transformBounds(const Affine& m, const Bounds& b) {
  // All four corners are needed, because under rotation any of them may become the outermost. The
  // result is the upright box around the turned one, which can be larger than the shape itself.
  double xs[4], ys[4];
  m.apply(b.xMin, b.yMin, xs[0], ys[0]);
  m.apply(b.xMax, b.yMin, xs[1], ys[1]);
  m.apply(b.xMax, b.yMax, xs[2], ys[2]);
  m.apply(b.xMin, b.yMax, xs[3], ys[3]);
  return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
          *std::max_element(ys, ys + 4)};
}

namespace detail {
bool gDirty = true;
}

DisplayObject::~DisplayObject() = default;

// True only if this object and all its ancestors are visible and the topmost one is the stage. A
// detached subtree therefore counts as not drawn.
bool DisplayObject::drawnOnStage() const {
  const DisplayObject* o = this;
  while (true) {
    if (!o->visible_) return false;
    auto p = o->parent_.lock();
    if (!p) return o == S().stage.get();
    o = p.get();
  }
}

void DisplayObject::setX(double v) { assign(x_, v); }
void DisplayObject::setY(double v) { assign(y_, v); }
void DisplayObject::setPosition(double x, double y) {
  assign(x_, x);
  assign(y_, y);
}
void DisplayObject::setRotation(double deg) { assign(rotation_, deg); }
void DisplayObject::setXScale(double v) { assign(xScale_, v); }
void DisplayObject::setYScale(double v) { assign(yScale_, v); }
// Writes both factors directly, so it has to check valid_ and report the change itself.
void DisplayObject::scale(double sx, double sy) { if (valid_) { xScale_ *= sx; yScale_ *= sy; touched(); } }
void DisplayObject::translate(double dx, double dy) { setPosition(x_ + dx, y_ + dy); }
void DisplayObject::rotate(double deg) { setRotation(rotation_ + deg); }
void DisplayObject::setAnchorX(double v) { assign(anchorX_, v); }
void DisplayObject::setAnchorY(double v) { assign(anchorY_, v); }
void DisplayObject::setAlpha(double v) {
  // std::clamp lets NaN through, so it is turned away here and the old alpha stays.
  if (!valid_ || std::isnan(v)) return;
  assign(alpha_, std::clamp(v, 0.0, 1.0));
}
void DisplayObject::setVisible(bool v) {
  if (!valid_ || visible_ == v) return;
  visible_ = v;
  ++revision_;
  // Shown or hidden: either way the screen changes when the rest of the chain is shown.
  bool was = visible_;
  // drawnOnStage also tests this object's own flag, so after hiding it would answer false and no
  // redraw would be requested. Raising the flag for the call leaves only the ancestors to decide.
  visible_ = true;
  if (drawnOnStage()) markDirty();
  visible_ = was;
}
// Affects touches and not pixels, so no change is reported.
void DisplayObject::setHitTestable(bool v) { if (valid_) hitTestable_ = v; }
void DisplayObject::setBlendMode(BlendMode m) { assign(blend_, m); }

double DisplayObject::width() const { auto b = localBounds(); return b.xMax - b.xMin; }
double DisplayObject::height() const { auto b = localBounds(); return b.yMax - b.yMin; }
// The base class ignores a new size; kinds that store one, such as RectObject and Container,
// override this.
void DisplayObject::setWidth(double) {}
void DisplayObject::setHeight(double) {}
Bounds DisplayObject::localBounds() const { return {}; }
bool DisplayObject::containsLocal(double lx, double ly) const {
  auto b = localBounds();
  return lx >= b.xMin && lx <= b.xMax && ly >= b.yMin && ly <= b.yMax;
}

Affine DisplayObject::localTransform() const {
  double r = rotation_ * kPi / 180, cs = std::cos(r), sn = std::sin(r);
  if (rotation_ == 0) cs = 1, sn = 0;
  // Scales first, then rotates, then moves: with scale 2 and 90 degrees, the point 1, 0 lands at
  // 0, 2 from the object's position.
  return {cs * xScale_, sn * xScale_, -sn * yScale_, cs * yScale_, x_, y_};
}

Affine DisplayObject::contentTransform() const {
  Affine m = localTransform();
  // Climbs to the topmost parent, putting each container's offset between its own transform and
  // what has been gathered below it. For an object outside the stage the result is relative to the
  // root of its own tree.
  for (auto p = parent(); p; p = p->parent()) m = p->localTransform() * (childOffset(*p) * m);
  return m;
}

Bounds DisplayObject::contentBounds() const {
  if (!valid_) return {};
  return transformBounds(contentTransform(), localBounds());
}
double DisplayObject::contentWidth() const { auto b = contentBounds(); return b.xMax - b.xMin; }
double DisplayObject::contentHeight() const { auto b = contentBounds(); return b.yMax - b.yMin; }

void DisplayObject::localToContent(double x, double y, double& cx, double& cy) const {
  contentTransform().apply(x, y, cx, cy);
}
void DisplayObject::contentToLocal(double cx, double cy, double& x, double& y) const {
  // If a scale in the chain is 0, the inverse is all zero and every point comes back as 0, 0.
  contentTransform().inverse().apply(cx, cy, x, y);
}

void DisplayObject::setFill(const Paint& p) {
  if (!valid_) return;
  fill_ = p;
  // Called after fill_ is stored, so that an override sees the new paint.
  onFillChanged();
  touched();
}
void DisplayObject::setFillColor(const Color& c) {
  Paint p;
  p.type = Paint::Type::Solid;
  p.color = c;
  setFill(p);
}
void DisplayObject::setStroke(const Paint& p) {
  if (!valid_) return;
  stroke_ = p;
  touched();
}
void DisplayObject::setStrokeColor(const Color& c) {
  Paint p;
  p.type = Paint::Type::Solid;
  p.color = c;
  setStroke(p);
}
void DisplayObject::setStrokeWidth(double w) {
  // The std::max below would turn NaN into 0 and wipe the stroke, so NaN is refused first.
  if (!valid_ || std::isnan(w)) return;
  assign(strokeWidth_, std::max(0.0, w));
}

void DisplayObject::toFront() {
  auto p = parent();
  if (!p || !valid_) return;
  // Holds the object while it is briefly in no list, since the parent's entry may be its only
  // owner.
  auto self = shared_from_this();
  auto& ch = p->children_;
  ch.erase(std::remove(ch.begin(), ch.end(), self), ch.end());
  // The span is computed after the erase, so its positions fit the shortened list. The object ends
  // as the last of its own layer, still below the children of higher layers.
  ch.insert(ch.begin() + static_cast<std::ptrdiff_t>(layerSpan(ch, topLayer_).second), self);
  p->touched();
}
void DisplayObject::toBack() {
  auto p = parent();
  if (!p || !valid_) return;
  auto self = shared_from_this();
  auto& ch = p->children_;
  ch.erase(std::remove(ch.begin(), ch.end(), self), ch.end());
  // Uses the first point of the span, so the object goes behind its own layer but not below a
  // lower one.
  ch.insert(ch.begin() + static_cast<std::ptrdiff_t>(layerSpan(ch, topLayer_).first), self);
  p->touched();
}

void keepOnTop(const ObjRef& obj, int layer) {
  if (!obj || !obj->valid_) return;
  // A negative layer counts as 0, the ordinary one. Without a parent toFront does nothing, and the
  // layer takes effect when the object is inserted.
  obj->topLayer_ = std::max(0, layer);
  obj->toFront();
}

void DisplayObject::removeSelf() { removeObject(shared_from_this()); }

// The methods reachable by name, for code that treats objects as records.
Value DisplayObject::get(const Value& key) const {
  // String keys are looked up among the native properties first, then in the extensions in order
  // of registration, and last in the own fields. An own field cannot hide a native property of the
  // same name.
  if (key.isString()) {
    const std::string& k = key.asString();
    Value out;
    if (valid_) {
      if (getNative(k, out)) return out;
      for (auto& e : S().extensions)
        if (e.get && e.get(*this, k, out)) return out;
    }
  }
  // Own fields stay readable after removal, so late callbacks can still read their records.
  return fields_->get(key);
}

void DisplayObject::set(const Value& key, Value v) {
  // Unlike reading, writing ends with removal: even own fields can no longer be changed.
  if (!valid_) return;
  if (key.isString()) {
    const std::string& k = key.asString();
    // The first taker ends the search, so a name claimed by a native property or an extension
    // never reaches the own fields.
    if (setNative(k, v)) return;
    for (auto& e : S().extensions)
      if (e.set && e.set(*this, k, v)) return;
  }
  fields_->set(key, std::move(v));
}

bool DisplayObject::getNumber(std::string_view key, double& out) const {
  Value v;
  // Only native properties are consulted here, so a number held by an extension or an own field
  // gives false. In every failing case out stays unchanged.
  if (!valid_ || !getNative(key, v) || !v.isNumber()) return false;
  out = v.asNumber();
  return true;
}
bool DisplayObject::setNumber(std::string_view key, double v) {
  if (!valid_) return false;
  return setNative(key, Value(v));
}

void DisplayObject::addEventListener(std::string_view name, const Value& l) {
  if (valid_) listeners_.add(name, l);
}
void DisplayObject::removeEventListener(std::string_view name, const Value& l) { listeners_.remove(name, l); }
bool DisplayObject::hasEventListener(std::string_view name) const { return listeners_.hasAny(name); }

Value DisplayObject::dispatchEvent(const TableRef& event, bool stopOnTrue) {
  if (!event) return Value();
  auto self = shared_from_this();  // a listener may remove the object
  // The event table is changed in place: any target it already carried is overwritten.
  event->set("target", Value(ObjRef(self)));
  return listeners_.dispatch(event, stopOnTrue);
}

// ---------------------------------------------------------------------------------------------
// Groups

Group::Group(Kind k) : DisplayObject(k) { fill_.type = Paint::Type::None; }

// One past the last child means append; insertAt still holds the object below children of higher
// layers.
bool Group::insert(const ObjRef& child) { return Group::insertAt(numChildren() + 1, child); }

// Inserts at a 1-based index, moving the child out of its old parent if it has one. Indexes out of
// range are clamped, not refused.
bool Group::insertAt(int index, const ObjRef& child) {
  if (!child || !valid_ || !child->isValid()) return false;
  // Walks from this group to the root. A loop in the tree would keep drawnOnStage and
  // contentTransform climbing without end.
  for (const DisplayObject* p = this; p; p = p->parent_.lock().get())
    if (p == child.get()) {
      logLine("display: an object cannot be inserted into itself or its own descendant");
      return false;
    }
  if (child.get() == S().stage.get()) return false;
  // Owns the object between leaving the old list and entering the new one, even when child is a
  // reference into the old list.
  ObjRef keep = child;
  if (auto old = child->parent()) {
    auto& oc = old->children_;
    oc.erase(std::remove(oc.begin(), oc.end(), child), oc.end());
    old->touched();
  }
  // Counted after the removal, which shortens this same list when a child moves within its group.
  // Moving the first of three to index 4 gives n = 2, so the index becomes 3, the end.
  int n = numChildren();
  auto [lo, hi] = layerSpan(children_, keep->topLayer_);
  // The index is first clamped to the list and then to the child's layer, so the list stays
  // ordered by layer whatever the caller asks for.
  size_t at = std::clamp(static_cast<size_t>(std::clamp(index, 1, n + 1) - 1), lo, hi);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), keep);
  keep->parent_ = std::static_pointer_cast<Group>(shared_from_this());
  touched();
  return true;
}

ObjRef Group::child(int index) const {
  if (index < 1 || index > numChildren()) return nullptr;
  return children_[index - 1];
}

// Returns a 1-based index, with 0 for an object that is not a direct child.
int Group::indexOf(const DisplayObject* c) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == c) return static_cast<int>(i) + 1;
  return 0;
}

// Only unlinks the child. It stays valid and can be inserted elsewhere; full removal is left to
// defaultRemove.
bool Group::detach(const ObjRef& c) {
  int i = indexOf(c.get());
  if (!i) return false;
  children_.erase(children_.begin() + (i - 1));
  c->parent_.reset();
  touched();
  return true;
}

Bounds Group::localBounds() const {
  bool any = false;
  Bounds out;
  Affine off = childOffset(*this);
  for (auto& c : children_) {
    Bounds b = transformBounds(off * c->localTransform(), c->localBounds());
    // The first box is taken as it is. United with the empty default instead, a lone child from
    // 100 to 150 would give 0 to 150. Hidden children count too, and a group without children
    // keeps the default bounds.
    out = any ? unite(out, b) : b;
    any = true;
  }
  return out;
}
double Group::width() const { auto b = localBounds(); return b.xMax - b.xMin; }
double Group::height() const { auto b = localBounds(); return b.yMax - b.yMin; }


// The test w >= 0 is false for NaN, so that is ignored along with negative sizes.
void Container::setWidth(double w) { if (valid_ && w >= 0) { w_ = w; touched(); } }
void Container::setHeight(double h) { if (valid_ && h >= 0) { h_ = h; touched(); } }
Bounds Container::localBounds() const {
  // The box follows from the stored size and anchor alone: width 100 with anchor 0.5 runs from -50
  // to 50. Children outside it do not enlarge it.
  return {-anchorX_ * w_, -anchorY_ * h_, (1 - anchorX_) * w_, (1 - anchorY_) * h_};
}

GroupRef stage() {
  auto& s = S();
  // Created on first use and kept from then on, so builders can run without any setup.
  if (!s.stage) {
    s.stage = std::make_shared<Group>();
    s.stage->setAnchorX(0);
    s.stage->setAnchorY(0);
  }
  return s.stage;
}

// ---------------------------------------------------------------------------------------------
// Shapes

RectObject::RectObject(Kind k, double w, double h, double corner) : DisplayObject(k), w_(w), h_(h), corner_(corner) {
  fill_.type = Paint::Type::Solid;
}
void RectObject::setWidth(double w) { if (valid_ && w >= 0) { w_ = w; touched(); } }
void RectObject::setHeight(double h) { if (valid_ && h >= 0) { h_ = h; touched(); } }
void RectObject::setCornerRadius(double r) { if (valid_ && r >= 0) { corner_ = r; touched(); } }
Bounds RectObject::localBounds() const {
  return {-anchorX_ * w_, -anchorY_ * h_, (1 - anchorX_) * w_, (1 - anchorY_) * h_};
}
// The full box counts, including the cut-off corners of a rounded rectangle.
bool RectObject::containsLocal(double lx, double ly) const {
  auto b = localBounds();
  return lx >= b.xMin && lx <= b.xMax && ly >= b.yMin && ly <= b.yMax;
}
CircleObject::CircleObject(double r) : DisplayObject(Kind::Circle), r_(std::max(0.0, r)) {
  fill_.type = Paint::Type::Solid;
}
void CircleObject::setRadius(double r) { if (valid_ && r >= 0) { r_ = r; touched(); } }
Bounds CircleObject::localBounds() const {
  double w = 2 * r_;
  return {-anchorX_ * w, -anchorY_ * w, (1 - anchorX_) * w, (1 - anchorY_) * w};
}
bool CircleObject::containsLocal(double lx, double ly) const {
  auto b = localBounds();
  // The centre is taken from the box, so the test follows the anchor.
  double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  return (lx - cx) * (lx - cx) + (ly - cy) * (ly - cy) <= r_ * r_;
}

ImageObject::ImageObject(TextureRef tex, SheetFrame src, double w, double h)
    : RectObject(Kind::Image, w, h), tex_(std::move(tex)), src_(src) {}
// The displayed size stays as it was, so a frame of other proportions is stretched into it.
void ImageObject::setSource(TextureRef tex, SheetFrame src) {
  tex_ = std::move(tex);
  src_ = src;
  touched();
}
Color ImageObject::tint() const {
  if (fill_.type == Paint::Type::Solid) return fill_.color;
  // A gradient is represented by its first colour; an image or empty fill gives white.
  if (fill_.type == Paint::Type::Gradient) return fill_.color;
  return {1, 1, 1, 1};
}

// ---------------------------------------------------------------------------------------------
// Text

TextObject::TextObject(Kind k, const TextOptions& o) : DisplayObject(k), opt_(o) {
  fill_.type = Paint::Type::Solid;
  x_ = o.x;
  y_ = o.y;
}
void TextObject::setText(const std::string& t) {
  if (!valid_ || t == opt_.text) return;
  opt_.text = t;
  // A negative width marks the measurement as stale, and the new layout number outdates the cached
  // images. Each setter that changes the shape of the text must do both.
  mw_ = -1;
  ++layout_;
  touched();
}
void TextObject::setFontSize(double s) {
  if (!valid_ || !(s > 0) || s == opt_.fontSize) return;
  opt_.fontSize = s;
  mw_ = -1;
  ++layout_;
  touched();
}
void TextObject::setFont(const std::string& font, Dir dir) {
  if (!valid_) return;
  opt_.font = font;
  opt_.fontDir = dir;
  mw_ = -1;
  ++layout_;
  touched();
}
// Needs no new layout number, because colours do not alter the measurements and image() compares
// the colour itself.
void TextObject::setEmbossColor(const Color& hi, const Color& sh) {
  highlight = hi;
  shadow = sh;
  touched();
}
void TextObject::measure() const {
  // mw_ stands for both sizes: once it is 0 or more, mh_ is valid too, and measureText is not
  // called again until a setter resets it.
  if (mw_ >= 0) return;
  double w = 0, h = 0;
  measureText(opt_, w, h);
  mw_ = w;
  mh_ = h;
}
double TextObject::width() const { measure(); return mw_; }
double TextObject::height() const { measure(); return mh_; }
Bounds TextObject::localBounds() const {
  double w = width(), h = height();
  return {-anchorX_ * w, -anchorY_ * h, (1 - anchorX_) * w, (1 - anchorY_) * h};
}
bool TextObject::containsLocal(double lx, double ly) const { return DisplayObject::containsLocal(lx, ly); }

std::shared_ptr<TextImage> TextObject::image(double pixelScale, const Color& color, int slot) const {
  // Each slot caches one rendering, so up to three colours of the same text can be in use without
  // replacing each other. Slot numbers out of range are clamped to 0..2.
  ImageSlot& sl = imgs_[std::clamp(slot, 0, 2)];
  if (!sl.img || sl.scale != pixelScale || sl.layout != layout_ || sl.color.r != color.r || sl.color.g != color.g ||
      sl.color.b != color.b || sl.color.a != color.a) {
    measure();
    sl.img = renderText(opt_, pixelScale, color);
    sl.scale = pixelScale;
    sl.color = color;
    sl.layout = layout_;
  }
  // Updated on cache hits as well, so it tells when the images were last asked for and not when
  // they were rendered.
  drawnAt_ = textFrame();
  // Listed once while it holds images. Without a shared owner the lock gives null, listed_ stays
  // false, and the next call tries again.
  if (!listed_) {
    auto self = std::static_pointer_cast<const TextObject>(weak_from_this().lock());
    if (self) listTextHoldingImage(self);
    listed_ = self != nullptr;
  }
  return sl.img;
}
bool TextObject::holdsImage() const {
  return imgs_[0].img || imgs_[1].img || imgs_[2].img;
}
void TextObject::dropImages() const {
  for (auto& sl : imgs_) sl = ImageSlot{};
  // Lets the next image() call put the object on the list again.
  listed_ = false;
}

// ---------------------------------------------------------------------------------------------
// Lines and polygons

LineObject::LineObject(double x1, double y1, double x2, double y2) : DisplayObject(Kind::Line) {
  // Points are stored relative to the first one, which becomes the position: a line from 10, 20 to
  // 40, 60 is kept as 0, 0, 30, 40 at 10, 20.
  pts_ = {0, 0, x2 - x1, y2 - y1};
  x_ = x1;
  y_ = y1;
  anchorX_ = anchorY_ = 0;
  stroke_.type = Paint::Type::Solid;
  strokeWidth_ = 1;
}
void LineObject::append(double x, double y) {
  if (!valid_) return;
  // Appended points are given in the same coordinates as the first two.
  pts_.push_back(x - x_);
  pts_.push_back(y - y_);
  touched();
}
Bounds LineObject::localBounds() const {
  // The constructor stores two points, so the first is always there to start from. The stroke
  // width is not part of the box.
  Bounds b{pts_[0], pts_[1], pts_[0], pts_[1]};
  for (size_t i = 0; i + 1 < pts_.size(); i += 2) b = unite(b, {pts_[i], pts_[i + 1], pts_[i], pts_[i + 1]});
  return b;
}
double LineObject::width() const { auto b = localBounds(); return b.xMax - b.xMin; }
double LineObject::height() const { auto b = localBounds(); return b.yMax - b.yMin; }
bool LineObject::containsLocal(double lx, double ly) const {
  // Half the stroke width is the reach of a touch, with thin lines counted as 1 wide.
  double r = std::max(strokeWidth_, 1.0) / 2;
  for (size_t i = 0; i + 3 < pts_.size(); i += 2) {
    double ax = pts_[i], ay = pts_[i + 1], bx = pts_[i + 2], by = pts_[i + 3];
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // t is the nearest place on the segment, from 0 at its start to 1 at its end. For 0, 0 to 30,
    // 40 and the point 15, 20 it is 1250 / 2500 = 0.5. Repeated points have length 0 and use their
    // start, which avoids a division by zero.
    double t = len2 > 0 ? std::clamp(((lx - ax) * dx + (ly - ay) * dy) / len2, 0.0, 1.0) : 0;
    double px = ax + t * dx - lx, py = ay + t * dy - ly;
    if (px * px + py * py <= r * r) return true;
  }
  return false;
}

PolygonObject::PolygonObject(const std::vector<double>& flat) : DisplayObject(Kind::Polygon) {
  fill_.type = Paint::Type::Solid;
  // Rounds down to whole pairs, dropping an odd last number. With fewer than three points the
  // polygon stays empty.
  size_t n = flat.size() / 2 * 2;
  if (n < 6) return;
  double x0 = flat[0], x1 = flat[0], y0 = flat[1], y1 = flat[1];
  for (size_t i = 0; i < n; i += 2) {
    x0 = std::min(x0, flat[i]), x1 = std::max(x1, flat[i]);
    y0 = std::min(y0, flat[i + 1]), y1 = std::max(y1, flat[i + 1]);
  }
  // The centre of the bounding box, not of the area: 10, 10, 30, 10 and 10, 50 have the centre 20,
  // 30, so the first point is stored as -10, -20.
  double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  for (size_t i = 0; i < n; i += 2) {
    pts_.push_back(flat[i] - cx);
    pts_.push_back(flat[i + 1] - cy);
  }
  w_ = x1 - x0;
  h_ = y1 - y0;
  tris_ = triangulate(pts_);
}
Bounds PolygonObject::localBounds() const {
  // The points are centred on their box; the anchor moves the box like any other object's.
  return {-anchorX_ * w_, -anchorY_ * h_, (1 - anchorX_) * w_, (1 - anchorY_) * h_};
}
bool PolygonObject::containsLocal(double lx, double ly) const {
  // Points are stored about the box centre; move the query the same way as drawing does.
  double ox = (0.5 - anchorX_) * w_, oy = (0.5 - anchorY_) * h_;
  double px = lx - ox, py = ly - oy;
  // Counts the edges crossed by a ray towards larger x; an odd number means inside, which also
  // holds for concave outlines.
  bool in = false;
  size_t n = pts_.size() / 2;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    double xi = pts_[2 * i], yi = pts_[2 * i + 1], xj = pts_[2 * j], yj = pts_[2 * j + 1];
    // The first test passes only when the ends lie on different sides of py, so yj - yi cannot be
    // 0 in the division.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// ---------------------------------------------------------------------------------------------
// Removal and extensions

void defaultRemove(const ObjRef& obj) {
  auto& s = S();
  // The set stops re-entry: a finalize listener that removes the same object again returns here.
  if (!obj || !obj->valid_ || s.removing.count(obj.get())) return;
  if (obj == s.stage) {
    logLine("display: the stage cannot be removed");
    return;
  }
  ObjRef keep = obj;
  s.removing.insert(obj.get());
  try {
    // Listeners run while the object is still valid and in its parent, so they can read its whole
    // state. An exception is reported, and the removal goes on.
    obj->dispatchEvent(Table::make({{"name", "finalize"}}));
  } catch (const std::exception& e) {
    reportCallbackError("finalize", e.what());
  }
  // A copy, because an observer may add or remove observers while the loop runs.
  auto observers = s.observers;
  for (auto& o : observers) {
    try {
      o.fn(*obj);
    } catch (const std::exception& e) {
      reportCallbackError("removal observer", e.what());
    }
  }
  if (auto p = obj->parent()) p->detach(obj);
  if (obj->isGroup()) {
    auto& g = static_cast<Group&>(*obj);
    // Copied, because each child detaches itself from g.children_ as it is removed. Going
    // backwards takes the frontmost child first.
    auto kids = g.children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) defaultRemove(*it);
    g.children_.clear();
  }
  // Runs before valid_ is cleared, so an override still works on a valid object; the attached
  // effects are released after it.
  obj->onRemoved();
  obj->valid_ = false;
  obj->physicsBody.reset();
  obj->maskEffect.reset();
  obj->dashEffect.reset();
  obj->listeners_.clear();  // listeners may hold the object itself
  obj->parent_.reset();
  // The set holds plain addresses. One left behind could match a later object at the same address,
  // which could then never be removed.
  s.removing.erase(obj.get());
}

void setRemovalFunction(RemovalFn fn) { S().removal = std::move(fn); }
const RemovalFn& removalFunction() {
  auto& s = S();
  // An empty function stands for the default, so passing one to setRemovalFunction restores
  // defaultRemove.
  if (!s.removal) s.removal = defaultRemove;
  return s.removal;
}
void removeObject(const ObjRef& obj) {
  if (!obj) return;
  RemovalFn f = removalFunction();  // a copy: the function may replace itself
  f(obj);
}

int addRemovalObserver(RemovalObserver fn) {
  auto& s = S();
  // The entry is stored with the current number before the counter moves on. Observers and
  // extensions share the counter, so their ids never coincide.
  s.observers.push_back({s.nextId, std::move(fn)});
  return s.nextId++;
}
void removeRemovalObserver(int id) { std::erase_if(S().observers, [id](const Observer& o) { return o.id == id; }); }

int registerPropertyExtension(PropertyGetter get, PropertySetter set) {
  auto& s = S();
  // Appended last, so get and set ask earlier extensions first and the first to accept a name
  // keeps it.
  s.extensions.push_back({s.nextId, std::move(get), std::move(set)});
  return s.nextId++;
}
void unregisterPropertyExtension(int id) {
  std::erase_if(S().extensions, [id](const Extension& e) { return e.id == id; });
}

void resetDisplay() {
  auto st = stage();
  auto kids = st->children();
  // Calls defaultRemove directly, so a replaced removal function is bypassed. The stage itself
  // stays, together with the registered observers and extensions.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) defaultRemove(*it);
  S().sprites.clear();
  setFocus(nullptr, -1);
}

}  // namespace engine
