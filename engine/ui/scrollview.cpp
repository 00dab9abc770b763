// The scroll view: drag, elastic ends, momentum and timed scrolls, all on the loop's clock.
#include "engine/ui/scrollview.h"

#include "engine/display/properties.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/easing.h"
#include "engine/core/log.h"
#include "engine/platform/system.h"

namespace engine {

namespace {

// Shared by setWidgetTheme, widgetTheme and ScrollView::build. As a static inside a function it is
// made on first use, so code that runs during static initialisation can already read it.
std::string& theme() {
  static std::string t = "light";
  return t;
}

// Every live view, stepped by one frame stage.
std::vector<std::weak_ptr<ScrollView>>& views() {
  static std::vector<std::weak_ptr<ScrollView>> v;
  return v;
}

// Called from build for each view, but the flag lets only the first call register. That one stage
// then steps every view in the list.
void ensureStage() {
  static bool added = false;
  if (added) return;
  added = true;
  // After the enterFrame listeners (400), before the tweens (500) and drawing.
  addFrameStage(stages::kScrollViews, "scroll views", [](double now) {
    auto& vs = views();
    // The only place views leave the list. It holds weak pointers, so listing a view does not keep
    // it alive; destroyed and removed ones are dropped at the next frame.
    std::erase_if(vs, [](const std::weak_ptr<ScrollView>& w) {
      auto v = w.lock();
      return !v || !v->isValid();
    });
    auto copy = vs;  // a listener may build or remove views
    for (auto& w : copy)
      if (auto v = w.lock(); v && v->isValid()) v->step(now);
  });
}

// Momentum samples older than this at the end of a touch do not count: a finger that rested
// before lifting gives no flick.
constexpr double kVelocityWindowMs = 100;
// Below this speed (content units per ms) momentum stops.
constexpr double kMinSpeed = 0.02;

// Climbs the parent chain, beginning with the parent of o, so a group does not count as inside
// itself. A null object gives false.
bool isInside(const ObjRef& o, const DisplayObject* group) {
  for (auto p = o ? o->parent() : nullptr; p; p = p->parent())
    if (p.get() == group) return true;
  return false;
}


}  // namespace

// Turns an options table into the struct; a null table gives the plain defaults.
ScrollViewOptions scrollViewOptionsFrom(const TableRef& t) {
  ScrollViewOptions o;
  if (!t) return o;
  o.width = t->num("width", 0);
  o.height = t->num("height", 0);
  o.x = t->num("x", 0);
  o.y = t->num("y", 0);
  // left and top are filled only from numbers. Left empty, the constructor places that axis by its
  // centre, so a default of 0 here would wrongly pin the view to the corner.
  if (t->get("left").isNumber()) o.left = t->num("left");
  if (t->get("top").isNumber()) o.top = t->num("top");
  o.topPadding = t->num("topPadding", 0);
  o.bottomPadding = t->num("bottomPadding", 0);
  o.leftPadding = t->num("leftPadding", 0);
  o.rightPadding = t->num("rightPadding", 0);
  o.hideBackground = t->flag("hideBackground", false);
  Color c;
  if (colorFromValue(t->get("backgroundColor"), c)) o.backgroundColor = c;
  o.verticalBounce = t->flag("isBounceEnabled", true);
  // Without a setting of its own the horizontal bounce follows the vertical one:
  // isBounceEnabled=false alone turns both off.
  o.horizontalBounce = t->has("isHorizontalBounceEnabled") ? t->flag("isHorizontalBounceEnabled") : o.verticalBounce;
  o.horizontalScrollDisabled = t->flag("horizontalScrollDisabled", false);
  o.verticalScrollDisabled = t->flag("verticalScrollDisabled", false);
  o.scrollWidth = t->num("scrollWidth", 0);
  o.scrollHeight = t->num("scrollHeight", 0);
  o.friction = t->num("friction", o.friction);
  o.listener = t->get("listener");
  return o;
}

// The name is checked before anything is written. Views already built keep their colour, since
// build reads the theme once, when it makes the background.
bool setWidgetTheme(const std::string& name) {
  if (name != "light" && name != "dark") {
    logLine("widgets: unknown theme \"" + name + "\" (themes are \"light\" and \"dark\")");
    return false;
  }
  theme() = name;
  return true;
}
const std::string& widgetTheme() { return theme(); }

// A width or height of 0 or less takes the content area's size. opts_ still holds the value as
// given, so later code must ask width() and height() for the real size.
ScrollView::ScrollView(const ScrollViewOptions& o) : Container(0, 0), opts_(o) {
  const auto& scr = screen();
  double w = o.width > 0 ? o.width : scr.contentWidth;
  double h = o.height > 0 ? o.height : scr.contentHeight;
  Container::setWidth(w);
  Container::setHeight(h);
  // Friction is a factor that momentum is multiplied by. At 1 a flick runs on until it meets an
  // end, at 0 it dies after one step; a non-finite value falls back to the default.
  opts_.friction = std::isfinite(o.friction) ? std::clamp(o.friction, 0.0, 1.0) : 0.972;
  // The position is the view's centre, so a corner is moved by half the size: left 20 with width
  // 600 gives x = 320. Each axis chooses on its own, so left can be combined with y.
  setPosition(o.left ? *o.left + w / 2 : o.x, o.top ? *o.top + h / 2 : o.y);
}

ScrollView::~ScrollView() {
  if (anim_.timer) cancelTimer(anim_.timer);
}

// The second half of construction. It needs the shared pointer, for the weak capture and for
// inserting the view into its parent, and a constructor does not have that yet.
void ScrollView::build(const std::shared_ptr<ScrollView>& v, const GroupRef& parent) {
  double w = v->width(), h = v->height();
  auto bg = std::make_shared<RectObject>(Kind::Rect, w, h);
  Color c = v->opts_.backgroundColor ? *v->opts_.backgroundColor
                                     : (theme() == "dark" ? Color{0.13f, 0.13f, 0.13f, 1} : Color{1, 1, 1, 1});
  bg->setFillColor(c);
  // A hidden background still takes the touches that fall between rows.
  if (v->opts_.hideBackground) {
    bg->setVisible(false);
    bg->setHitTestable(true);
  }
  // Group::insert is named outright because ScrollView::insert sends objects to the content, which
  // does not exist yet. The background goes in first so that the content lies above it.
  v->Group::insert(bg);
  v->background_ = bg;
  auto content = std::make_shared<Group>();
  content->setAnchorX(0);
  content->setAnchorY(0);
  v->Group::insert(content);
  v->content_ = content;
  // Puts the content's origin at the padded top-left corner; until this call it sits at the view's
  // centre.
  v->setOffset(0, 0);

  // The view stores this listener in touchListener_. A strong pointer in the capture would make
  // the view own itself and never be freed.
  std::weak_ptr<ScrollView> weak = v;
  v->touchListener_ = Value(fn([weak](const Args& a) -> Value {
    auto self = weak.lock();
    if (!self || !self->isValid() || a.empty() || !a[0].isTable()) return Value();
    return self->onTouch(a[0].table());
  }));
  v->addEventListener("touch", v->touchListener_);

  GroupRef g = parent ? parent : stage();
  // A refused insert is only logged: the view is still listed for stepping and handed back to the
  // caller.
  if (!g->insert(v)) logLine("scrollView: could not insert the view into its group");
  ensureStage();
  views().push_back(v);
}

ScrollViewRef newScrollView(const GroupRef& parent, const ScrollViewOptions& o) {
  return newScrollViewOf<ScrollView>(parent, o);
}

ScrollViewRef newScrollView(const GroupRef& parent, const TableRef& options) {
  return newScrollView(parent, scrollViewOptionsFrom(options));
}

// Children go to the content group, so they scroll. Before build has made the content, or once the
// view is no longer valid, the answer is false.
bool ScrollView::insert(const ObjRef& obj) {
  if (!isValid() || !content_) return false;
  return content_->insert(obj);
}

bool ScrollView::insertAt(int index, const ObjRef& obj) {
  if (!isValid() || !content_) return false;
  return content_->insertAt(index, obj);
}

std::pair<double, double> ScrollView::getContentPosition() const { return {cx_, cy_}; }

double ScrollView::scrollWidth() const {
  double ext = 0;
  if (content_ && content_->numChildren() > 0) ext = content_->localBounds().xMax;
  return std::max(opts_.scrollWidth, ext);
}

// Uses the far edge of the content's bounds, not their height: a lone child reaching from 200 to
// 300 counts as 300. With scrollHeight set to 500, rows down to 1200 give 1200 and rows down to
// 300 give 500.
double ScrollView::scrollHeight() const {
  double ext = 0;
  if (content_ && content_->numChildren() > 0) ext = content_->localBounds().yMax;
  return std::max(opts_.scrollHeight, ext);
}

// Negative sizes become 0 and non-finite ones are ignored. The offset is not moved here; the new
// limit counts from the next drag, momentum step or scroll to an end.
void ScrollView::setScrollWidth(double w) {
  if (std::isfinite(w)) opts_.scrollWidth = std::max(0.0, w);
}
void ScrollView::setScrollHeight(double h) {
  if (std::isfinite(h)) opts_.scrollHeight = std::max(0.0, h);
}

// With height 800, paddings 20 and 30 and content 1500 high the result is 800 - 20 - 30 - 1500 =
// -750. Content 500 high would give 250, which becomes 0. The result is never above 0, which
// std::clamp(value, min, 0.0) relies on elsewhere.
double ScrollView::minContentY() const {
  return std::min(0.0, height() - opts_.topPadding - opts_.bottomPadding - scrollHeight());
}
double ScrollView::minContentX() const {
  return std::min(0.0, width() - opts_.leftPadding - opts_.rightPadding - scrollWidth());
}

// The one place that changes the offset, so cx_, cy_ and the content's position stay in step. If
// either number is not finite, neither axis moves.
void ScrollView::setOffset(double cx, double cy) {
  if (!std::isfinite(cx) || !std::isfinite(cy)) return;
  cx_ = cx;
  cy_ = cy;
  // Positions inside the view count from its centre, hence the half sizes. Width 600, left padding
  // 10 and offset -50 put the content at -300 + 10 - 50 = -340.
  if (content_) content_->setPosition(-width() / 2 + opts_.leftPadding + cx, -height() / 2 + opts_.topPadding + cy);
}

// Adds the target to the event it is given, so callers pass a table made for this call. Without a
// listener it returns nil and leaves the event alone.
Value ScrollView::notify(const TableRef& event) {
  if (opts_.listener.isNil()) return Value();
  event->set("target", Value(ObjRef(shared_from_this())));
  return callListener(opts_.listener, event, "scrollView");
}

// Builds a fresh table instead of changing the incoming one, which other listeners may hold.
// Callers that send the result to a row rename it to "touch".
TableRef ScrollView::touchEvent(const TableRef& from, const std::string& phase) const {
  auto e = Table::make({{"name", "scrollView"}, {"phase", phase}});
  for (const char* k : {"x", "y", "xStart", "yStart", "id", "time"}) e->set(k, from->get(k));
  return e;
}

// Leaves the content where it is and drops a pending onComplete without calling it. Resetting
// anim_ also forgets the timer, so the cancel has to come first.
void ScrollView::stopMotion() {
  if (anim_.timer) cancelTimer(anim_.timer);
  anim_ = {};
  momentum_ = {};
}

// Motion is stopped before cx0 and cy0 are taken, so a finger catches a moving view exactly where
// it is. Everything in drag_ is wiped, including the passive list.
void ScrollView::beginDrag(const TableRef& event) {
  stopMotion();
  drag_ = {};
  drag_.active = true;
  drag_.id = event->get("id").asInt(1);
  drag_.x0 = event->get("xStart").asNumber(event->num("x"));
  drag_.y0 = event->get("yStart").asNumber(event->num("y"));
  drag_.cx0 = cx_;
  drag_.cy0 = cy_;
  drag_.lastX = drag_.x0;
  drag_.lastY = drag_.y0;
  drag_.samples.push_back({event->num("time", nowMs()), drag_.x0, drag_.y0});
}

// Every path answers true, so the view claims each touch it hears, even one it does nothing with.
Value ScrollView::onTouch(const TableRef& event) {
  std::string phase = event->str("phase");
  int id = event->get("id").asInt(1);
  if (phase == "began") {
    // A second finger is swallowed here and the first keeps the drag. A new "began" with the same
    // id restarts the drag.
    if (drag_.active && drag_.id != id) return Value(true);  // one finger at a time
    // What heard this touch before the view, with a listener of its own, inside the content.
    std::vector<std::weak_ptr<DisplayObject>> passive;
    std::vector<const DisplayObject*> seen;
    bool reachedSelf = false;
    for (auto& hit : hitTestAll(event->num("x"), event->num("y"))) {
      // Climbs from the hit towards the stage. A hit inside the view leads up to the view itself,
      // which ends the whole search: for a label in a row, the label and the row are checked, the
      // content is skipped, and the view stops it.
      for (ObjRef o = hit; o && o != stage() && !reachedSelf; o = o->parent()) {
        if (o.get() == this) reachedSelf = true;
        if (reachedSelf || std::find(seen.begin(), seen.end(), o.get()) != seen.end()) break;
        seen.push_back(o.get());
        if (o != content_ && isInside(o, content_.get()) && o->hasEventListener("touch")) passive.push_back(o);
      }
      if (reachedSelf) break;
    }
    beginDrag(event);
    // Must follow beginDrag, which clears drag_ and would lose the list.
    drag_.passive = std::move(passive);
    setFocus(shared_from_this(), id);
    notify(touchEvent(event, "began"));
    return Value(true);
  }
  if (!drag_.active || drag_.id != id) return Value(true);
  double x = event->num("x"), y = event->num("y");
  if (phase == "moved") {
    double dx = opts_.horizontalScrollDisabled ? 0 : x - drag_.x0;
    double dy = opts_.verticalScrollDisabled ? 0 : y - drag_.y0;
    // Works on the full travel since the drag began, not step by step, so a returning finger
    // retraces its path. With lo = -750, raw -850 gives -750 - 100 * 0.5 = -800, and raw 40 gives
    // 20. Without bounce these are -750 and 0.
    auto stretch = [](double raw, double lo, bool bounce) {
      if (raw > 0) return bounce ? raw * kElastic : 0.0;
      if (raw < lo) return bounce ? lo + (raw - lo) * kElastic : lo;
      return raw;
    };
    setOffset(stretch(drag_.cx0 + dx, minContentX(), opts_.horizontalBounce),
              stretch(drag_.cy0 + dy, minContentY(), opts_.verticalBounce));
    // Runs once per drag, as the flag stays set. The distance is taken from the raw finger
    // position, so travel along a disabled axis counts too.
    if (!drag_.dragging && (std::abs(x - drag_.x0) > kFocusDistance || std::abs(y - drag_.y0) > kFocusDistance)) {
      drag_.dragging = true;
      // The list is moved out before any listener runs, since a listener may call back into the
      // view and change drag_ during the loop.
      auto passive = std::move(drag_.passive);
      drag_.passive.clear();
      for (auto& w : passive)
        if (auto o = w.lock(); o && o->isValid()) {
          auto c = touchEvent(event, "cancelled");
          c->set("name", "touch");
          dispatchTouchTo(o, c);
        }
    }
    double t = event->num("time", nowMs());
    drag_.samples.push_back({t, x, y});
    // At t = 500 samples before 400 go and one at exactly 400 stays. The sample just added always
    // survives, so the list is not empty.
    std::erase_if(drag_.samples, [t](const Drag::Sample& s) { return s.t < t - kVelocityWindowMs; });
    auto e = touchEvent(event, "moved");
    // The direction comes from the finger's last step, not from the whole drag. A step of 6 right
    // and 8 up gives "up"; equal steps count as vertical, and no step leaves the field out.
    double sx = opts_.horizontalScrollDisabled ? 0 : x - drag_.lastX;
    double sy = opts_.verticalScrollDisabled ? 0 : y - drag_.lastY;
    if (std::abs(sy) >= std::abs(sx) && sy != 0) e->set("direction", sy < 0 ? "up" : "down");
    else if (sx != 0) e->set("direction", sx < 0 ? "left" : "right");
    drag_.lastX = x;
    drag_.lastY = y;
    notify(e);
    return Value(true);
  }
  if (phase == "ended" || phase == "cancelled") {
    // The drag is closed before the listener hears of it, so a listener may call scrollToPosition
    // here; during a drag that call would be ignored.
    endDrag(event);
    notify(touchEvent(event, phase));
    return Value(true);
  }
  return Value(true);
}

void ScrollView::endDrag(const TableRef& event) {
  // Focus is released while drag_.id is still known; drag_ is cleared further down.
  setFocus(nullptr, drag_.id);
  double t = event->num("time", nowMs());
  // The lift counts as a sample, which ages the earlier ones. If the last move was at 300 and the
  // lift comes at 450, only the lift is left and the speed stays 0.
  drag_.samples.push_back({t, event->num("x"), event->num("y")});
  std::erase_if(drag_.samples, [t](const Drag::Sample& s) { return s.t < t - kVelocityWindowMs; });
  double vx = 0, vy = 0;
  if (drag_.samples.size() >= 2) {
    auto& a = drag_.samples.front();
    auto& b = drag_.samples.back();
    // Guards the division when both samples carry the same time. From y 500 at 400 ms to y 420 at
    // 480 ms the speed is -80 / 80 = -1 unit per ms.
    if (b.t > a.t) {
      vx = opts_.horizontalScrollDisabled ? 0 : (b.x - a.x) / (b.t - a.t);
      vy = opts_.verticalScrollDisabled ? 0 : (b.y - a.y) / (b.t - a.t);
    }
  }
  drag_ = {};
  double lx = std::clamp(cx_, minContentX(), 0.0), ly = std::clamp(cy_, minContentY(), 0.0);
  // Past an end on either axis, the spring back wins and the flick is dropped on both axes. An
  // offset of 30 beyond the top returns to 0.
  if (lx != cx_ || ly != cy_) {
    startAnimation(lx, ly, kSpringBackMs, Value());
    return;
  }
  if (std::abs(vx) >= kMinSpeed || std::abs(vy) >= kMinSpeed) momentum_ = {true, vx, vy, nowMs()};
}

void ScrollView::takeFocus(const TableRef& event) {
  if (!isValid() || !event) return;
  ObjRef holder = event->get("target").isObject() ? event->get("target").obj() : nullptr;
  int id = event->get("id").asInt(1);
  // The holder hears "cancelled" before the view takes the focus, so a holder that gives up its
  // focus in reply cannot undo the view's claim.
  if (holder && holder.get() != this && holder->isValid()) {
    auto c = touchEvent(event, "cancelled");
    c->set("name", "touch");
    dispatchTouchTo(holder, c);
  }
  setFocus(shared_from_this(), id);
  // The drag is replayed from where the touch started: "began" at the start point, then "moved" at
  // the present one. A touch that went from y 500 to 440 shifts the content by -60 at once, within
  // the limits.
  auto began = touchEvent(event, "began");
  began->set("x", event->get("xStart").isNil() ? event->get("x") : event->get("xStart"));
  began->set("y", event->get("yStart").isNil() ? event->get("y") : event->get("yStart"));
  beginDrag(began);
  drag_.dragging = true;  // the holder was told; the view owns the touch from here
  notify(touchEvent(began, "began"));
  auto moved = touchEvent(event, "moved");
  onTouch(moved);
}

void ScrollView::startAnimation(double toX, double toY, double timeMs, const Value& onComplete) {
  stopMotion();
  // Written this way round so that NaN jumps as well. On a jump onComplete runs before this call
  // returns, not on a later frame.
  if (!(timeMs > 0)) {
    setOffset(toX, toY);
    if (!onComplete.isNil())
      callListener(onComplete, Table::make({{"name", "scrollComplete"}, {"target", Value(ObjRef(shared_from_this()))}}),
                   "scrollComplete");
    return;
  }
  anim_.active = true;
  anim_.fromX = cx_;
  anim_.fromY = cy_;
  anim_.toX = toX;
  anim_.toY = toY;
  anim_.start = nowMs();
  anim_.time = timeMs;
  anim_.onComplete = onComplete;
  // The timer holds only a weak pointer, so a scroll under way does not keep a dropped view alive.
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
  // The landing runs on a timer so it happens at exactly timeMs, between frames or not.
  anim_.timer = performWithDelay(timeMs, std::function<void()>([weak] {
    if (auto self = weak.lock(); self && self->isValid()) self->finishAnimation();
  }));
}

// Target and callback are copied out and anim_ is cleared before the callback runs. It may
// therefore start another scroll, which clearing afterwards would wipe out.
void ScrollView::finishAnimation() {
  if (!anim_.active) return;
  Value done = anim_.onComplete;
  double x = anim_.toX, y = anim_.toY;
  anim_ = {};
  setOffset(x, y);
  if (!done.isNil())
    callListener(done, Table::make({{"name", "scrollComplete"}, {"target", Value(ObjRef(shared_from_this()))}}),
                 "scrollComplete");
}

void ScrollView::scrollToPosition(std::optional<double> x, std::optional<double> y, double timeMs,
                                  const Value& onComplete) {
  if (!isValid()) return;
  // A missing or non-finite axis takes the offset of this moment as its target and so stays put.
  double tx = x && std::isfinite(*x) ? *x : cx_;
  double ty = y && std::isfinite(*y) ? *y : cy_;
  if (drag_.active) {
    // The finger wins: a scroll asked for mid-drag would fight it.
    logLine("scrollView: scrollToPosition ignored while the view is being dragged");
    return;
  }
  // A time that is not finite becomes the default; zero or a negative time jumps.
  startAnimation(tx, ty, std::isfinite(timeMs) ? timeMs : kDefaultScrollMs, onComplete);
}

// The end is worked out at the call, so content added during the scroll does not move the target.
// True means the word was known, even when a drag makes scrollToPosition ignore the request.
bool ScrollView::scrollTo(const std::string& where, double timeMs, const Value& onComplete) {
  if (where == "top") scrollToPosition(std::nullopt, 0.0, timeMs, onComplete);
  else if (where == "bottom") scrollToPosition(std::nullopt, minContentY(), timeMs, onComplete);
  else if (where == "left") scrollToPosition(0.0, std::nullopt, timeMs, onComplete);
  else if (where == "right") scrollToPosition(minContentX(), std::nullopt, timeMs, onComplete);
  else {
    logLine("scrollView: scrollTo takes \"top\", \"bottom\", \"left\" or \"right\", not \"" + where + "\"");
    return false;
  }
  return true;
}

void ScrollView::step(double now) {
  if (anim_.active) {
    // Each frame is worked out from the fixed start and end, not from the frame before, so uneven
    // frames do not bend the path or add up errors.
    double t = now - anim_.start;
    if (t < anim_.time)
      setOffset(easing::outQuad(t, anim_.time, anim_.fromX, anim_.toX - anim_.fromX),
                easing::outQuad(t, anim_.time, anim_.fromY, anim_.toY - anim_.fromY));
    return;  // the timer lands it
  }
  if (!momentum_.active) return;
  double dt = now - momentum_.last;
  momentum_.last = now;
  // No time has passed since the last step, so there is nothing to move.
  if (dt <= 0) return;
  double nx = cx_ + momentum_.vx * dt, ny = cy_ + momentum_.vy * dt;
  // The loss is scaled to the time passed, so the frame rate does not change how fast a flick
  // dies. At 0.972 a frame of 33.3 ms keeps 0.972 squared, about 0.945. A flick of 1 unit per ms
  // falls below kMinSpeed after about 138 sixtieths, or 2.3 seconds.
  double decay = std::pow(opts_.friction, dt / (1000.0 / 60));
  momentum_.vx *= decay;
  momentum_.vy *= decay;
  std::string hit;
  double minX = minContentX(), minY = minContentY();
  // Only the axis that hit its end stops; the other coasts on. With its speed at 0 and the offset
  // on the limit, the test fails next time, so the notice is not repeated.
  if (ny > 0 || ny < minY) {
    hit = ny > 0 ? "down" : "up";  // the way the content was moving
    ny = std::clamp(ny, minY, 0.0);
    momentum_.vy = 0;
  }
  if (nx > 0 || nx < minX) {
    // When both axes hit in one step there is a single notice, and it names the vertical
    // direction.
    if (hit.empty()) hit = nx > 0 ? "right" : "left";
    nx = std::clamp(nx, minX, 0.0);
    momentum_.vx = 0;
  }
  setOffset(nx, ny);
  if (std::abs(momentum_.vx) < kMinSpeed && std::abs(momentum_.vy) < kMinSpeed) momentum_ = {};
  // Comes last, after offset and momentum are settled, because the listener may start a scroll or
  // remove the view.
  if (!hit.empty()) notify(Table::make({{"name", "scrollView"}, {"limitReached", true}, {"direction", hit}}));
}

// Clears the timer, momentum and drag before the base class does its part; a timed scroll cut off
// here does not call onComplete.
void ScrollView::onRemoved() {
  stopMotion();
  drag_ = {};
  Container::onRemoved();
}

namespace {
// Keeps "not given" apart from 0: {y = -400} leaves x alone, while {x = 0, y = -400} also scrolls
// back to the left edge.
std::optional<double> numberIn(const Value& v) {
  if (v.isNumber()) return v.asNumber();
  return std::nullopt;
}
}  // namespace

// The view's methods by name, called on it: the view comes first.
const PropertyTable<ScrollView>& ScrollView::properties() {
  using O = ScrollView;
  // Built once and shared by all views. Each entry stores a callable in out, then the comma
  // expression returns true for "found". In the arguments index 0 is the view, so the caller's own
  // begin at 1.
  static const PropertyTable<O> t{{
      {"insert", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) -> Value {
                  // The form with an index is tried first: a number and then an object. An object
                  // alone goes on top.
                  if (arg(a, 1).isNumber() && arg(a, 2).isObject()) return s.insertAt(a[1].asInt(), a[2].obj());
                  if (arg(a, 1).isObject()) return s.insert(a[1].obj());
                  logLine("scrollView.insert: no display object given");
                  return false;
                }, true),
                true;
       }},
      {"scrollToPosition", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) {
                  // Without a table the scroll targets the present offset, so nothing moves but
                  // the default time still runs.
                  TableRef p = arg(a, 1).isTable() ? a[1].table() : Table::make();
                  s.scrollToPosition(numberIn(p->get("x")), numberIn(p->get("y")), p->num("time", kDefaultScrollMs),
                                     p->get("onComplete"));
                }, true),
                true;
       }},
      {"scrollTo", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) -> Value {
                  TableRef p = arg(a, 2).isTable() ? a[2].table() : Table::make();
                  return s.scrollTo(arg(a, 1).asString(), p->num("time", kDefaultScrollMs), p->get("onComplete"));
                }, true),
                true;
       }},
      {"getContentPosition", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args&) -> Value {
                  auto [x, y] = s.getContentPosition();
                  return Table::make({{"x", x}, {"y", y}});
                }, true),
                true;
       }},
      {"takeFocus", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) {
                  if (arg(a, 1).isTable()) s.takeFocus(a[1].table());
                }, true),
                true;
       }},
      {"getView", [](const O& o, Value& out) {
         // Hands out the content group, not the view, so positions set through it are content
         // coordinates.
         return out = methodOf(o, [](O& s, const Args&) { return Value(ObjRef(s.content())); }, true), true;
       }},
      {"setScrollWidth", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) { s.setScrollWidth(arg(a, 1).asNumber()); }, true), true;
       }},
      {"setScrollHeight", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) { s.setScrollHeight(arg(a, 1).asNumber()); }, true), true;
       }},
  }};
  return t;
}

// The view's own names are looked up first, so its "insert" wins over one the container may offer;
// other keys fall through to the container.
bool ScrollView::getNative(std::string_view key, Value& out) const {
  return properties().get(*this, key, out) || Container::getNative(key, out);
}

}  // namespace engine
