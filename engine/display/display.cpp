// The display list: object state, groups, properties by name, removal and the builders.
// Rendering (render.cpp), images (image.cpp), text (text.cpp) and touches (input.cpp) build on it.
#include "engine/display/display.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "engine/display/dash.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/display/mask.h"
#include "engine/core/loop.h"
#include "engine/display/text.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Module state

namespace {
struct Extension {
  int id;
  PropertyGetter get;
  PropertySetter set;
};
struct Observer {
  int id;
  RemovalObserver fn;
};
struct DisplayState {
  GroupRef stage;
  RemovalFn removal;
  std::vector<Extension> extensions;
  std::vector<Observer> observers;
  int nextId = 1;
  std::unordered_set<const DisplayObject*> removing;
  std::vector<std::weak_ptr<SpriteObject>> sprites;
  int spriteStage = 0;
};
DisplayState& S() {
  static DisplayState s;
  return s;
}

constexpr double kPi = 3.14159265358979323846;

Value objectGet(const DisplayObject& o, const Value& k) { return o.get(k); }
void objectSet(DisplayObject& o, const Value& k, Value v) { o.set(k, std::move(v)); }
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
  size_t lo = 0;
  while (lo < ch.size() && ch[lo]->topLayer() < layer) ++lo;
  size_t hi = lo;
  while (hi < ch.size() && ch[hi]->topLayer() <= layer) ++hi;
  return {lo, hi};
}
const char* blendName(BlendMode m) {
  switch (m) {
    case BlendMode::Add: return "add";
    case BlendMode::Multiply: return "multiply";
    case BlendMode::Screen: return "screen";
    default: return "normal";
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Basic types

Affine Affine::operator*(const Affine& r) const {
  return {a * r.a + c * r.b, b * r.a + d * r.b, a * r.c + c * r.d, b * r.c + d * r.d, a * r.tx + c * r.ty + tx,
          b * r.tx + d * r.ty + ty};
}

Affine Affine::inverse() const {
  double det = a * d - b * c;
  if (std::fabs(det) < 1e-12) return {0, 0, 0, 0, 0, 0};
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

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
      if (!colorFromValue(t.get("color1"), p.color)) p.color = {1, 1, 1, 1};
      if (!colorFromValue(t.get("color2"), p.color2)) p.color2 = {0, 0, 0, 1};
      p.direction = t.str("direction", "down");
      out = p;
      return true;
    }
    if (type == "image") {
      Dir dir = Dir::Resource;
      Value bd = t.get("baseDir");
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
  out = Paint{};
  out.type = Paint::Type::Solid;
  out.color = c;
  return true;
}

// ---------------------------------------------------------------------------------------------
// DisplayObject

Bounds transformBounds(const Affine& m, const Bounds& b) {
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
void DisplayObject::scale(double sx, double sy) { if (valid_) { xScale_ *= sx; yScale_ *= sy; touched(); } }
void DisplayObject::translate(double dx, double dy) { setPosition(x_ + dx, y_ + dy); }
void DisplayObject::rotate(double deg) { setRotation(rotation_ + deg); }
void DisplayObject::setAnchorX(double v) { assign(anchorX_, v); }
void DisplayObject::setAnchorY(double v) { assign(anchorY_, v); }
void DisplayObject::setAlpha(double v) {
  if (!valid_ || std::isnan(v)) return;
  assign(alpha_, std::clamp(v, 0.0, 1.0));
}
void DisplayObject::setVisible(bool v) {
  if (!valid_ || visible_ == v) return;
  visible_ = v;
  ++revision_;
  // Shown or hidden: either way the screen changes when the rest of the chain is shown.
  bool was = visible_;
  visible_ = true;
  if (drawnOnStage()) markDirty();
  visible_ = was;
}
void DisplayObject::setHitTestable(bool v) { if (valid_) hitTestable_ = v; }
void DisplayObject::setBlendMode(BlendMode m) { assign(blend_, m); }

double DisplayObject::width() const { auto b = localBounds(); return b.xMax - b.xMin; }
double DisplayObject::height() const { auto b = localBounds(); return b.yMax - b.yMin; }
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
  return {cs * xScale_, sn * xScale_, -sn * yScale_, cs * yScale_, x_, y_};
}

Affine DisplayObject::contentTransform() const {
  Affine m = localTransform();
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
  contentTransform().inverse().apply(cx, cy, x, y);
}

void DisplayObject::setFill(const Paint& p) {
  if (!valid_) return;
  fill_ = p;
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
  if (!valid_ || std::isnan(w)) return;
  assign(strokeWidth_, std::max(0.0, w));
}

void DisplayObject::toFront() {
  auto p = parent();
  if (!p || !valid_) return;
  auto self = shared_from_this();
  auto& ch = p->children_;
  ch.erase(std::remove(ch.begin(), ch.end(), self), ch.end());
  ch.insert(ch.begin() + static_cast<std::ptrdiff_t>(layerSpan(ch, topLayer_).second), self);
  p->touched();
}
void DisplayObject::toBack() {
  auto p = parent();
  if (!p || !valid_) return;
  auto self = shared_from_this();
  auto& ch = p->children_;
  ch.erase(std::remove(ch.begin(), ch.end(), self), ch.end());
  ch.insert(ch.begin() + static_cast<std::ptrdiff_t>(layerSpan(ch, topLayer_).first), self);
  p->touched();
}

void keepOnTop(const ObjRef& obj, int layer) {
  if (!obj || !obj->valid_) return;
  obj->topLayer_ = std::max(0, layer);
  obj->toFront();
}

void DisplayObject::removeSelf() { removeObject(shared_from_this()); }

// The methods reachable by name, for code that treats objects as records.
static Value methodValue(const DisplayObject& o, std::string_view key) {
  std::weak_ptr<DisplayObject> w = const_cast<DisplayObject&>(o).weak_from_this();
  auto selfOf = [w]() { return w.lock(); };
  auto colorArgs = [](const Args& a) {
    std::vector<double> n;
    for (size_t i = 1; i < a.size() && i <= 4; ++i) n.push_back(a[i].asNumber());
    return n;
  };
  if (key == "removeSelf")
    return fn([selfOf](const Args&) { if (auto s = selfOf()) removeObject(s); });
  if (key == "setFillColor" || key == "setStrokeColor") {
    bool isFill = key == "setFillColor";
    return fn([selfOf, colorArgs, isFill](const Args& a) {
      auto s = selfOf();
      if (!s) return;
      Paint p;
      Color c;
      if (a.size() >= 2 && a[1].isTable()) {
        if (!paintFromValue(a[1], p)) return;
      } else if (colorFromNumbers(colorArgs(a), c)) {
        p.type = Paint::Type::Solid;
        p.color = c;
      } else {
        return;
      }
      isFill ? s->setFill(p) : s->setStroke(p);
    });
  }
  if (key == "toFront") return fn([selfOf](const Args&) { if (auto s = selfOf()) s->toFront(); });
  if (key == "toBack") return fn([selfOf](const Args&) { if (auto s = selfOf()) s->toBack(); });
  if (key == "addEventListener" || key == "removeEventListener") {
    bool add = key == "addEventListener";
    return fn([selfOf, add](const Args& a) {
      auto s = selfOf();
      if (!s || a.size() < 2) return;
      Value l = a.size() >= 3 ? a[2] : Value(s);
      add ? s->addEventListener(a[1].asString(), l) : s->removeEventListener(a[1].asString(), l);
    });
  }
  if (key == "dispatchEvent")
    return fn([selfOf](const Args& a) -> Value {
      auto s = selfOf();
      if (!s || a.size() < 2 || !a[1].isTable()) return Value();
      return s->dispatchEvent(a[1].table());
    });
  if (key == "insert" && o.isGroup())
    return fn([selfOf](const Args& a) {
      auto g = std::dynamic_pointer_cast<Group>(selfOf());
      if (!g) return;
      if (a.size() >= 3 && a[1].isNumber() && a[2].isObject()) g->insertAt(a[1].asInt(), a[2].obj());
      else if (a.size() >= 2 && a[1].isObject()) g->insert(a[1].obj());
    });
  return Value();
}

bool DisplayObject::getNative(std::string_view k, Value& out) const {
  if (k.empty()) return false;
  switch (k[0]) {
    case 'x':
      if (k == "x") return out = x_, true;
      if (k == "xScale") return out = xScale_, true;
      break;
    case 'y':
      if (k == "y") return out = y_, true;
      if (k == "yScale") return out = yScale_, true;
      break;
    case 'r':
      if (k == "rotation") return out = rotation_, true;
      break;
    case 'a':
      if (k == "alpha") return out = alpha_, true;
      if (k == "anchorX") return out = anchorX_, true;
      if (k == "anchorY") return out = anchorY_, true;
      break;
    case 'i':
      if (k == "isVisible") return out = visible_, true;
      if (k == "isHitTestable") return out = hitTestable_, true;
      if (getMaskProperty(*this, k, out)) return true;
      break;
    case 'w':
      if (k == "width") return out = width(), true;
      break;
    case 'h':
      if (k == "height") return out = height(), true;
      break;
    case 'c':
      if (k == "contentWidth") return out = contentWidth(), true;
      if (k == "contentHeight") return out = contentHeight(), true;
      if (k == "contentBounds") {
        auto b = contentBounds();
        out = Table::make({{"xMin", b.xMin}, {"yMin", b.yMin}, {"xMax", b.xMax}, {"yMax", b.yMax}});
        return true;
      }
      break;
    case 's':
      if (k == "strokeWidth") return out = strokeWidth_, true;
      if (k == "strokeDash") return out = strokeDashValue(*this), true;
      break;
    case 'b':
      if (k == "blendMode") return out = blendName(blend_), true;
      break;
    case 'm':
      if (getMaskProperty(*this, k, out)) return true;
      break;
    case 'p':
      if (k == "parent") {
        auto p = parent();
        out = p ? Value(ObjRef(p)) : Value();
        return true;
      }
      break;
  }
  Value m = methodValue(*this, k);
  if (!m.isNil()) return out = m, true;
  return false;
}

bool DisplayObject::setNative(std::string_view k, const Value& v) {
  if (k.empty()) return false;
  auto num = [&](auto setter) {
    if (v.isNumber()) (this->*setter)(v.asNumber());
    return true;
  };
  switch (k[0]) {
    case 'x':
      if (k == "x") return num(&DisplayObject::setX);
      if (k == "xScale") return num(&DisplayObject::setXScale);
      break;
    case 'y':
      if (k == "y") return num(&DisplayObject::setY);
      if (k == "yScale") return num(&DisplayObject::setYScale);
      break;
    case 'r':
      if (k == "rotation") return num(&DisplayObject::setRotation);
      break;
    case 'a':
      if (k == "alpha") return num(&DisplayObject::setAlpha);
      if (k == "anchorX") return num(&DisplayObject::setAnchorX);
      if (k == "anchorY") return num(&DisplayObject::setAnchorY);
      break;
    case 'i':
      if (k == "isVisible") return setVisible(v.truthy()), true;
      if (k == "isHitTestable") return setHitTestable(v.truthy()), true;
      if (setMaskProperty(*this, k, v)) return true;
      break;
    case 'm':
      if (setMaskProperty(*this, k, v)) return true;
      break;
    case 'w':
      if (k == "width") { if (v.isNumber()) setWidth(v.asNumber()); return true; }
      break;
    case 'h':
      if (k == "height") { if (v.isNumber()) setHeight(v.asNumber()); return true; }
      break;
    case 'c':
      if (k == "contentWidth" || k == "contentHeight" || k == "contentBounds") return true;  // read-only
      break;
    case 's':
      if (k == "strokeWidth") return num(&DisplayObject::setStrokeWidth);
      if (k == "strokeDash") return setStrokeDashValue(*this, v), true;
      if (k == "stroke") {
        Paint p;
        if (paintFromValue(v, p)) setStroke(p);
        return true;
      }
      break;
    case 'f':
      if (k == "fill") {
        Paint p;
        if (paintFromValue(v, p)) setFill(p);
        return true;
      }
      break;
    case 'b':
      if (k == "blendMode") {
        const std::string& s = v.asString();
        setBlendMode(s == "add" ? BlendMode::Add : s == "multiply" ? BlendMode::Multiply
                                                  : s == "screen" ? BlendMode::Screen : BlendMode::Normal);
        return true;
      }
      break;
    case 'p':
      if (k == "parent") return true;
      break;
  }
  return false;
}

Value DisplayObject::get(const Value& key) const {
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
  if (!valid_) return;
  if (key.isString()) {
    const std::string& k = key.asString();
    if (setNative(k, v)) return;
    for (auto& e : S().extensions)
      if (e.set && e.set(*this, k, v)) return;
  }
  fields_->set(key, std::move(v));
}

bool DisplayObject::getNumber(std::string_view key, double& out) const {
  Value v;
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
  event->set("target", Value(ObjRef(self)));
  return listeners_.dispatch(event, stopOnTrue);
}

// ---------------------------------------------------------------------------------------------
// Groups

Group::Group(Kind k) : DisplayObject(k) { fill_.type = Paint::Type::None; }

bool Group::insert(const ObjRef& child) { return Group::insertAt(numChildren() + 1, child); }

bool Group::insertAt(int index, const ObjRef& child) {
  if (!child || !valid_ || !child->isValid()) return false;
  for (const DisplayObject* p = this; p; p = p->parent_.lock().get())
    if (p == child.get()) {
      logLine("display: an object cannot be inserted into itself or its own descendant");
      return false;
    }
  if (child.get() == S().stage.get()) return false;
  ObjRef keep = child;
  if (auto old = child->parent()) {
    auto& oc = old->children_;
    oc.erase(std::remove(oc.begin(), oc.end(), child), oc.end());
    old->touched();
  }
  int n = numChildren();
  auto [lo, hi] = layerSpan(children_, keep->topLayer_);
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

int Group::indexOf(const DisplayObject* c) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == c) return static_cast<int>(i) + 1;
  return 0;
}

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
    out = any ? unite(out, b) : b;
    any = true;
  }
  return out;
}
double Group::width() const { auto b = localBounds(); return b.xMax - b.xMin; }
double Group::height() const { auto b = localBounds(); return b.yMax - b.yMin; }

bool Group::getNative(std::string_view k, Value& out) const {
  if (k == "numChildren") return out = numChildren(), true;
  return DisplayObject::getNative(k, out);
}

void Container::setWidth(double w) { if (valid_ && w >= 0) { w_ = w; touched(); } }
void Container::setHeight(double h) { if (valid_ && h >= 0) { h_ = h; touched(); } }
Bounds Container::localBounds() const {
  return {-anchorX_ * w_, -anchorY_ * h_, (1 - anchorX_) * w_, (1 - anchorY_) * h_};
}

GroupRef stage() {
  auto& s = S();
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
bool RectObject::containsLocal(double lx, double ly) const {
  auto b = localBounds();
  return lx >= b.xMin && lx <= b.xMax && ly >= b.yMin && ly <= b.yMax;
}
bool RectObject::getNative(std::string_view k, Value& out) const {
  if (k == "cornerRadius" && kind_ == Kind::RoundedRect) return out = corner_, true;
  if (k == "path") {
    out = Table::make({{"width", w_}, {"height", h_}, {"radius", corner_}});
    return true;
  }
  return DisplayObject::getNative(k, out);
}
bool RectObject::setNative(std::string_view k, const Value& v) {
  if (k == "cornerRadius" && kind_ == Kind::RoundedRect) {
    if (v.isNumber()) setCornerRadius(v.asNumber());
    return true;
  }
  return DisplayObject::setNative(k, v);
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
  double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  return (lx - cx) * (lx - cx) + (ly - cy) * (ly - cy) <= r_ * r_;
}
bool CircleObject::getNative(std::string_view k, Value& out) const {
  if (k == "radius") return out = r_, true;
  if (k == "path") return out = Table::make({{"radius", r_}}), true;
  return DisplayObject::getNative(k, out);
}
bool CircleObject::setNative(std::string_view k, const Value& v) {
  if (k == "radius") {
    if (v.isNumber()) setRadius(v.asNumber());
    return true;
  }
  return DisplayObject::setNative(k, v);
}

ImageObject::ImageObject(TextureRef tex, SheetFrame src, double w, double h)
    : RectObject(Kind::Image, w, h), tex_(std::move(tex)), src_(src) {}
void ImageObject::setSource(TextureRef tex, SheetFrame src) {
  tex_ = std::move(tex);
  src_ = src;
  touched();
}
Color ImageObject::tint() const {
  if (fill_.type == Paint::Type::Solid) return fill_.color;
  if (fill_.type == Paint::Type::Gradient) return fill_.color;
  return {1, 1, 1, 1};
}

// ---------------------------------------------------------------------------------------------
// Sprites

namespace {
void updateSprites(double now) {
  auto& v = S().sprites;
  auto list = v;
  for (auto& w : list)
    if (auto s = w.lock()) s->update(now);
  std::erase_if(v, [](const std::weak_ptr<SpriteObject>& w) { return w.expired(); });
}
}  // namespace

SpriteObject::SpriteObject(ImageSheetRef sheet, std::vector<SpriteSequence> seqs)
    : ImageObject(sheet ? sheet->texture : nullptr, {}, 0, 0), sheet_(std::move(sheet)), seqs_(std::move(seqs)) {
  kind_ = Kind::Sprite;
  if (seqs_.empty() && sheet_) {
    SpriteSequence all;
    all.name = "default";
    for (int i = 1; i <= sheet_->numFrames(); ++i) all.frames.push_back(i);
    seqs_.push_back(all);
  }
  showFrame();
}

int SpriteObject::numFrames() const { return seqs_.empty() ? 0 : static_cast<int>(seqs_[seq_].frames.size()); }
const std::string& SpriteObject::sequence() const {
  static const std::string none;
  return seqs_.empty() ? none : seqs_[seq_].name;
}

void SpriteObject::showFrame() {
  if (!sheet_ || seqs_.empty() || seqs_[seq_].frames.empty()) return;
  int idx = seqs_[seq_].frames[std::clamp(frame_, 1, numFrames()) - 1];
  if (idx < 1 || idx > sheet_->numFrames()) return;
  const SheetFrame& f = sheet_->frames[idx - 1];
  src_ = f;
  w_ = f.w * sheet_->contentScale;
  h_ = f.h * sheet_->contentScale;
  touched();
}

void SpriteObject::play() {
  if (!valid_ || playing_ || numFrames() == 0) return;
  playing_ = true;
  startMs_ = nowMs() - elapsedAtPause_;
  auto& s = S();
  s.sprites.push_back(std::static_pointer_cast<SpriteObject>(shared_from_this()));
  if (!s.spriteStage) s.spriteStage = addFrameStage(stages::kSprites, "sprites", updateSprites);
}

void SpriteObject::pause() {
  if (!playing_) return;
  playing_ = false;
  elapsedAtPause_ = nowMs() - startMs_;
  std::erase_if(S().sprites, [this](const std::weak_ptr<SpriteObject>& w) { return w.lock().get() == this; });
}

void SpriteObject::setSequence(const std::string& name) {
  for (size_t i = 0; i < seqs_.size(); ++i)
    if (seqs_[i].name == name) {
      pause();
      seq_ = i;
      frame_ = 1;
      loopsDone_ = 0;
      elapsedAtPause_ = 0;
      showFrame();
      return;
    }
  logLine("display: sprite has no sequence named \"" + name + "\"");
}

void SpriteObject::setFrame(int f) {
  if (numFrames() == 0) return;
  frame_ = std::clamp(f, 1, numFrames());
  // Playing continues from the frame shown.
  const auto& sq = seqs_[seq_];
  double per = sq.time > 0 ? sq.time / numFrames() : 1000.0 / std::max(1, loopConfig().fps);
  elapsedAtPause_ = (frame_ - 1) * per / timeScale_;
  if (playing_) startMs_ = nowMs() - elapsedAtPause_;
  showFrame();
}

void SpriteObject::update(double now) {
  if (!playing_ || !valid_ || numFrames() == 0) return;
  const auto& sq = seqs_[seq_];
  int n = numFrames();
  double per = sq.time > 0 ? sq.time / n : 1000.0 / std::max(1, loopConfig().fps);
  long long step = static_cast<long long>(std::floor((now - startMs_) * timeScale_ / per + 1e-9));
  bool bounce = sq.loopDirection == SpriteSequence::Direction::Bounce && n > 1;
  long long cycle = bounce ? 2LL * (n - 1) : n;
  long long loops = step / cycle;
  int prevFrame = frame_;
  bool ended = false;
  if (sq.loopCount > 0 && loops >= sq.loopCount) {
    frame_ = bounce ? 1 : n;
    ended = true;
  } else {
    long long pos = step % cycle;
    frame_ = static_cast<int>(bounce && pos >= n ? cycle - pos + 1 : pos + 1);
  }
  if (frame_ != prevFrame) showFrame();
  auto self = shared_from_this();
  auto send = [&](const char* phase) {
    dispatchEvent(Table::make({{"name", "sprite"}, {"phase", phase}}));
  };
  if (loops > loopsDone_ && !ended) {
    loopsDone_ = static_cast<int>(loops);
    send("loop");
  } else if (frame_ != prevFrame) {
    send("next");
  }
  if (ended) {
    pause();
    elapsedAtPause_ = 0;
    loopsDone_ = 0;
    send("ended");
  }
}

bool SpriteObject::getNative(std::string_view k, Value& out) const {
  if (k == "frame") return out = frame_, true;
  if (k == "numFrames") return out = numFrames(), true;
  if (k == "isPlaying") return out = playing_, true;
  if (k == "sequence") return out = sequence(), true;
  if (k == "timeScale") return out = timeScale_, true;
  if (k == "play" || k == "pause" || k == "setSequence" || k == "setFrame") {
    std::weak_ptr<SpriteObject> w = std::static_pointer_cast<SpriteObject>(
        const_cast<SpriteObject*>(this)->shared_from_this());
    std::string which(k);
    out = fn([w, which](const Args& a) {
      auto s = w.lock();
      if (!s) return;
      if (which == "play") s->play();
      else if (which == "pause") s->pause();
      else if (which == "setSequence" && a.size() >= 2) s->setSequence(a[1].asString());
      else if (which == "setFrame" && a.size() >= 2) s->setFrame(a[1].asInt());
    });
    return true;
  }
  return ImageObject::getNative(k, out);
}
bool SpriteObject::setNative(std::string_view k, const Value& v) {
  if (k == "timeScale") {
    if (v.isNumber()) setTimeScale(v.asNumber());
    return true;
  }
  if (k == "frame" || k == "numFrames" || k == "isPlaying" || k == "sequence") return true;
  return ImageObject::setNative(k, v);
}
void SpriteObject::onRemoved() {
  pause();
  tex_.reset();
  sheet_.reset();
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
void TextObject::setEmbossColor(const Color& hi, const Color& sh) {
  highlight = hi;
  shadow = sh;
  touched();
}
void TextObject::measure() const {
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
  ImageSlot& sl = imgs_[std::clamp(slot, 0, 2)];
  if (!sl.img || sl.scale != pixelScale || sl.layout != layout_ || sl.color.r != color.r || sl.color.g != color.g ||
      sl.color.b != color.b || sl.color.a != color.a) {
    measure();
    sl.img = renderText(opt_, pixelScale, color);
    sl.scale = pixelScale;
    sl.color = color;
    sl.layout = layout_;
  }
  drawnAt_ = textFrame();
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
  listed_ = false;
}

bool TextObject::getNative(std::string_view k, Value& out) const {
  if (k == "text") return out = opt_.text, true;
  if (k == "size") return out = opt_.fontSize, true;
  return DisplayObject::getNative(k, out);
}
bool TextObject::setNative(std::string_view k, const Value& v) {
  if (k == "text") {
    setText(v.isNumber() ? numberToText(v.asNumber()) : v.asString());
    return true;
  }
  if (k == "size") {
    if (v.isNumber()) setFontSize(v.asNumber());
    return true;
  }
  return DisplayObject::setNative(k, v);
}

// ---------------------------------------------------------------------------------------------
// Lines and polygons

LineObject::LineObject(double x1, double y1, double x2, double y2) : DisplayObject(Kind::Line) {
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
  Bounds b{pts_[0], pts_[1], pts_[0], pts_[1]};
  for (size_t i = 0; i + 1 < pts_.size(); i += 2) b = unite(b, {pts_[i], pts_[i + 1], pts_[i], pts_[i + 1]});
  return b;
}
double LineObject::width() const { auto b = localBounds(); return b.xMax - b.xMin; }
double LineObject::height() const { auto b = localBounds(); return b.yMax - b.yMin; }
bool LineObject::containsLocal(double lx, double ly) const {
  double r = std::max(strokeWidth_, 1.0) / 2;
  for (size_t i = 0; i + 3 < pts_.size(); i += 2) {
    double ax = pts_[i], ay = pts_[i + 1], bx = pts_[i + 2], by = pts_[i + 3];
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((lx - ax) * dx + (ly - ay) * dy) / len2, 0.0, 1.0) : 0;
    double px = ax + t * dx - lx, py = ay + t * dy - ly;
    if (px * px + py * py <= r * r) return true;
  }
  return false;
}

PolygonObject::PolygonObject(const std::vector<double>& flat) : DisplayObject(Kind::Polygon) {
  fill_.type = Paint::Type::Solid;
  size_t n = flat.size() / 2 * 2;
  if (n < 6) return;
  double x0 = flat[0], x1 = flat[0], y0 = flat[1], y1 = flat[1];
  for (size_t i = 0; i < n; i += 2) {
    x0 = std::min(x0, flat[i]), x1 = std::max(x1, flat[i]);
    y0 = std::min(y0, flat[i + 1]), y1 = std::max(y1, flat[i + 1]);
  }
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
  bool in = false;
  size_t n = pts_.size() / 2;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    double xi = pts_[2 * i], yi = pts_[2 * i + 1], xj = pts_[2 * j], yj = pts_[2 * j + 1];
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// ---------------------------------------------------------------------------------------------
// Removal and extensions

void defaultRemove(const ObjRef& obj) {
  auto& s = S();
  if (!obj || !obj->valid_ || s.removing.count(obj.get())) return;
  if (obj == s.stage) {
    logLine("display: the stage cannot be removed");
    return;
  }
  ObjRef keep = obj;
  s.removing.insert(obj.get());
  try {
    obj->dispatchEvent(Table::make({{"name", "finalize"}}));
  } catch (const std::exception& e) {
    reportCallbackError("finalize", e.what());
  }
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
    auto kids = g.children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) defaultRemove(*it);
    g.children_.clear();
  }
  obj->onRemoved();
  obj->valid_ = false;
  obj->physicsBody.reset();
  obj->maskEffect.reset();
  obj->dashEffect.reset();
  obj->listeners_.clear();  // listeners may hold the object itself
  obj->parent_.reset();
  s.removing.erase(obj.get());
}

void setRemovalFunction(RemovalFn fn) { S().removal = std::move(fn); }
const RemovalFn& removalFunction() {
  auto& s = S();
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
  s.observers.push_back({s.nextId, std::move(fn)});
  return s.nextId++;
}
void removeRemovalObserver(int id) { std::erase_if(S().observers, [id](const Observer& o) { return o.id == id; }); }

int registerPropertyExtension(PropertyGetter get, PropertySetter set) {
  auto& s = S();
  s.extensions.push_back({s.nextId, std::move(get), std::move(set)});
  return s.nextId++;
}
void unregisterPropertyExtension(int id) {
  std::erase_if(S().extensions, [id](const Extension& e) { return e.id == id; });
}

void resetDisplay() {
  auto st = stage();
  auto kids = st->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) defaultRemove(*it);
  S().sprites.clear();
  setFocus(nullptr, -1);
}

// ---------------------------------------------------------------------------------------------
// Builders

namespace {
template <class T>
std::shared_ptr<T> place(const GroupRef& parent, std::shared_ptr<T> o) {
  GroupRef g = parent ? parent : stage();
  if (!g->insert(o)) logLine("display: could not insert a new object into its group");
  return o;
}
}  // namespace

GroupRef newGroup(const GroupRef& parent) {
  auto g = std::make_shared<Group>();
  g->setAnchorX(0);
  g->setAnchorY(0);
  return place(parent, g);
}

std::shared_ptr<Container> newContainer(const GroupRef& parent, double w, double h) {
  return place(parent, std::make_shared<Container>(std::max(0.0, w), std::max(0.0, h)));
}

std::shared_ptr<RectObject> newRect(const GroupRef& parent, double x, double y, double w, double h) {
  auto r = std::make_shared<RectObject>(Kind::Rect, std::max(0.0, w), std::max(0.0, h));
  r->setPosition(x, y);
  return place(parent, r);
}

std::shared_ptr<RectObject> newRoundedRect(const GroupRef& parent, double x, double y, double w, double h,
                                           double cornerRadius) {
  auto r = std::make_shared<RectObject>(Kind::RoundedRect, std::max(0.0, w), std::max(0.0, h),
                                        std::max(0.0, cornerRadius));
  r->setPosition(x, y);
  return place(parent, r);
}

std::shared_ptr<CircleObject> newCircle(const GroupRef& parent, double x, double y, double r) {
  auto c = std::make_shared<CircleObject>(r);
  c->setPosition(x, y);
  return place(parent, c);
}

std::shared_ptr<ImageObject> newImage(const GroupRef& parent, const std::string& file, Dir dir, double x, double y) {
  auto tex = loadTexture(file, dir);
  if (!tex) return nullptr;
  auto im = std::make_shared<ImageObject>(tex, SheetFrame{0, 0, tex->pixelW, tex->pixelH}, tex->contentWidth(),
                                          tex->contentHeight());
  im->setPosition(x, y);
  return place(parent, im);
}

std::shared_ptr<ImageObject> newImageRect(const GroupRef& parent, const std::string& file, Dir dir, double w,
                                          double h) {
  auto tex = loadTexture(file, dir);
  if (!tex) return nullptr;
  auto im = std::make_shared<ImageObject>(tex, SheetFrame{0, 0, tex->pixelW, tex->pixelH}, std::max(0.0, w),
                                          std::max(0.0, h));
  return place(parent, im);
}

std::shared_ptr<ImageObject> newImage(const GroupRef& parent, const ImageSheetRef& sheet, int frame) {
  if (!sheet || frame < 1 || frame > sheet->numFrames()) {
    logLine("display: no such frame in the image sheet: " + std::to_string(frame));
    return nullptr;
  }
  const auto& f = sheet->frames[frame - 1];
  return place(parent, std::make_shared<ImageObject>(sheet->texture, f, f.w * sheet->contentScale,
                                                     f.h * sheet->contentScale));
}

std::shared_ptr<ImageObject> newImageRect(const GroupRef& parent, const ImageSheetRef& sheet, int frame, double w,
                                          double h) {
  if (!sheet || frame < 1 || frame > sheet->numFrames()) {
    logLine("display: no such frame in the image sheet: " + std::to_string(frame));
    return nullptr;
  }
  return place(parent, std::make_shared<ImageObject>(sheet->texture, sheet->frames[frame - 1], std::max(0.0, w),
                                                     std::max(0.0, h)));
}

ImageSheetRef newImageSheet(const std::string& file, Dir dir, const TableRef& options) {
  auto tex = loadTexture(file, dir);
  if (!tex) return nullptr;
  auto sh = std::make_shared<ImageSheet>();
  sh->texture = tex;
  TableRef o = options ? options : Table::make();
  // Frame rectangles are given in the 1x file's pixels; an "@2x" file scales them.
  double pxPerUnit = tex->contentScale > 0 ? 1 / tex->contentScale : 1;
  double sheetW = o->num("sheetContentWidth", 0);
  if (sheetW > 0) pxPerUnit = tex->pixelW / sheetW;
  auto px = [&](double v) { return static_cast<int>(std::lround(v * pxPerUnit)); };
  if (auto frames = o->sub("frames")) {
    for (auto& f : frames->listPart()) {
      if (!f.isTable()) continue;
      auto& t = *f.table();
      sh->frames.push_back({px(t.num("x")), px(t.num("y")), px(t.num("width")), px(t.num("height"))});
    }
  } else {
    int fw = px(o->num("width")), fh = px(o->num("height"));
    int n = static_cast<int>(o->num("numFrames"));
    if (fw <= 0 || fh <= 0) {
      logLine("display: image sheet options need a frame width and height: " + file);
      return nullptr;
    }
    int cols = std::max(1, tex->pixelW / fw), rows = std::max(1, tex->pixelH / fh);
    if (n <= 0) n = cols * rows;
    for (int i = 0; i < n && i < cols * rows; ++i) sh->frames.push_back({(i % cols) * fw, (i / cols) * fh, fw, fh});
  }
  for (auto& f : sh->frames) {
    f.w = std::clamp(f.w, 0, tex->pixelW);
    f.h = std::clamp(f.h, 0, tex->pixelH);
    f.x = std::clamp(f.x, 0, tex->pixelW - f.w);
    f.y = std::clamp(f.y, 0, tex->pixelH - f.h);
  }
  if (sh->frames.empty()) {
    logLine("display: image sheet has no frames: " + file);
    return nullptr;
  }
  sh->contentScale = 1 / pxPerUnit;
  return sh;
}

std::shared_ptr<SpriteObject> newSprite(const GroupRef& parent, const ImageSheetRef& sheet, const Value& data) {
  if (!sheet) {
    logLine("display: a sprite needs an image sheet");
    return nullptr;
  }
  std::vector<SpriteSequence> seqs;
  auto readSeq = [&](const Table& t) {
    SpriteSequence s;
    s.name = t.str("name", "default");
    if (auto fr = t.sub("frames")) {
      for (auto& f : fr->listPart()) s.frames.push_back(f.asInt());
    } else {
      int start = static_cast<int>(t.num("start", 1)), count = static_cast<int>(t.num("count", sheet->numFrames()));
      for (int i = 0; i < count; ++i) s.frames.push_back(start + i);
    }
    std::erase_if(s.frames, [&](int f) { return f < 1 || f > sheet->numFrames(); });
    s.time = t.num("time", 0);
    s.loopCount = static_cast<int>(t.num("loopCount", 0));
    if (t.str("loopDirection") == "bounce") s.loopDirection = SpriteSequence::Direction::Bounce;
    if (!s.frames.empty()) seqs.push_back(s);
  };
  if (data.isTable()) {
    auto& t = *data.table();
    if (t.length() > 0 && t.get(1).isTable()) {
      for (auto& e : t.listPart())
        if (e.isTable()) readSeq(*e.table());
    } else {
      readSeq(t);
    }
  }
  return place(parent, std::make_shared<SpriteObject>(sheet, seqs));
}

std::shared_ptr<TextObject> newText(const GroupRef& parent, const TextOptions& o) {
  return place(parent, std::make_shared<TextObject>(Kind::Text, o));
}
std::shared_ptr<TextObject> newEmbossedText(const GroupRef& parent, const TextOptions& o) {
  return place(parent, std::make_shared<TextObject>(Kind::EmbossedText, o));
}

TextOptions textOptionsFrom(const TableRef& t) {
  TextOptions o;
  if (!t) return o;
  Value tx = t->get("text");
  o.text = tx.isNumber() ? numberToText(tx.asNumber()) : tx.asString();
  o.x = t->num("x");
  o.y = t->num("y");
  o.width = t->num("width");
  o.height = t->num("height");
  o.font = t->str("font");
  o.fontSize = t->num("fontSize", 24);
  if (!(o.fontSize > 0)) o.fontSize = 24;
  o.align = t->str("align", "left");
  return o;
}

std::shared_ptr<LineObject> newLine(const GroupRef& parent, double x1, double y1, double x2, double y2) {
  return place(parent, std::make_shared<LineObject>(x1, y1, x2, y2));
}

std::shared_ptr<PolygonObject> newPolygon(const GroupRef& parent, double x, double y, const std::vector<double>& flat) {
  if (flat.size() < 6) {
    logLine("display: a polygon needs at least three points");
    return nullptr;
  }
  auto p = std::make_shared<PolygonObject>(flat);
  p->setPosition(x, y);
  return place(parent, p);
}

}  // namespace engine
