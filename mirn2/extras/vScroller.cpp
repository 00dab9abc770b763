// The vertical scroller: the touch relay to rows and the top-down stacking of content.
#include "mirn2/extras/vScroller.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::vScroller {

using engine::Args;
using engine::Table;

namespace {

// A method called on a scroller (s:m(...)): nothing happens, nil, when the first argument is not
// one; else the typed function gets the scroller and the arguments after it.
template <class F>
engine::FnRef onScroller(F f) {
  // bind::fn turns the arguments into the parameters of f. The wrapper below checks the first
  // argument itself, so a wrong receiver gives nil before typed is reached, and then passes the
  // whole list on because f takes the scroller as its first parameter.
  engine::FnRef typed = bind::fn(f);
  return engine::fn([typed](const Args& a) -> Value {
    if (!bind::Read<ScrollerRef>::get(engine::arg(a, 0), nullptr)) return Value();
    return typed->call(a);
  });
}

// Gives the table stored under key, creating and storing an empty one when the field holds
// anything else. Callers can therefore write to the result without a null check, and the writes
// stay on the object.
TableRef fieldTable(const engine::DisplayObject& o, const char* key) {
  Value v = o.fields()->get(key);
  if (v.isTable()) return v.table();
  auto t = Table::make();
  o.fields()->set(key, Value(t));
  return t;
}

// Scrolls to a content offset through the scroll view's own timed scroll.
void scrollToY(const ScrollerRef& s, double y, double timeMs) {
  // Only y is given, so no horizontal target is set; a negative time becomes 0.
  s->scrollToPosition(std::nullopt, y, timeMs > 0 ? timeMs : 0);
}

void installMethods(const ScrollerRef& s) {
  bind::add(s->fields(), {
      {"addTouch", onScroller(addTouch)},
      {"alignToTop", onScroller(alignToTop)},
      {"alignToBottom", onScroller(alignToBottom)},
      {"alignToY", onScroller(alignToY)},
      {"insertContent", onScroller(insertContent)},
      // The text is any value as printed, nil as "nil"; no text object made: nil.
      {"insertText", onScroller([](const ScrollerRef& self, const Value& text, const TableRef& p) -> Value {
         ObjRef t = insertText(self, text.toString(), p);
         return t ? Value(t) : Value();
       })},
  });
}

}  // namespace

// The view size is read once here, right after the base is built; insertContent later uses it to
// place the spacer and to work out the automatic scroll.
Scroller::Scroller(const engine::ScrollViewOptions& o, double dragDist, Value listener, bool autoScroll,
                   double scrollBuffer)
    : ScrollView(o),
      viewW_(width()),
      viewH_(height()),
      dragDist_(dragDist),
      scrollBuffer_(scrollBuffer),
      listener_(std::move(listener)),
      autoScroll_(autoScroll) {}

ScrollerRef newScroller(const GroupRef& group, double x, double y, const TableRef& paramsIn) {
  TableRef p = paramsIn ? paramsIn : Table::make();
  engine::ScrollViewOptions o;
  o.width = p->num("w", fullw);
  o.height = p->num("h", fullh);
  Value backFill = p->get("backFill");
  engine::Color c;
  if (!backFill.isNil()) {
    if (engine::colorFromValue(backFill, c)) o.backgroundColor = c;
    else engine::logLine("vScroller.new: backFill is not a colour; the theme's background stays");
  }
  // An explicit hideBack wins. Without it the background is hidden only when no backFill was
  // given, so a backFill that cannot be read as a colour still shows the background.
  o.hideBackground = p->has("hideBack") ? p->flag("hideBack") : backFill.isNil();
  o.verticalBounce = p->flag("isBounceEnabled", true);
  o.horizontalBounce = p->flag("isHBounceEnabled", false);
  o.horizontalScrollDisabled = p->flag("horizontalScrollingDisabled", true);
  o.verticalScrollDisabled = p->flag("verticalScrollingDisabled", false);
  // placeByTopLeft takes precedence when both placement flags are set; with neither, x and y go to
  // the view's own x and y.
  if (p->flag("placeByTopLeft")) {
    o.left = x;
    o.top = y;
  } else if (p->flag("placeByTopCenter")) {
    o.x = x;
    o.top = y;
  } else {
    o.x = x;
    o.y = y;
  }
  // The theme is the widget library's, for the whole app.
  engine::setWidgetTheme(p->str("widgetTheme", "dark"));
  double dragDist = p->num("dragDist", 10);
  auto s = engine::newScrollViewOf<Scroller>(group, o, dragDist, p->get("listener"), p->flag("autoScroll"),
                                             p->num("scrollBuffer", 0));
  // The scroller holds this listener, so capturing a strong reference would form a cycle that
  // keeps the scroller alive for good.
  std::weak_ptr<Scroller> weak = s;
  s->setListener(Value(engine::fn([weak](const Args& a) -> Value {
    auto self = weak.lock();
    if (!self || a.empty() || !a[0].isTable()) return Value();
    return relay(*self, a[0].table());
  })));
  auto& f = *s->fields();
  f.set("_isvScroller", true);
  f.set("potentialNotifyObjects", Value(Table::make()));
  f.set("notifyObjects", Value(Table::make()));
  f.set("dragged", false);
  installMethods(s);
  return s;
}

// Takes one touch through its phases: "began" picks the rows under the finger, later phases go to
// those same rows even if the finger leaves them, and "ended" or "cancelled" drops them. The order
// for each event is the posted onScrollerTouch, then the rows, then the scroller's own listener,
// whose result is returned.
Value relay(Scroller& s, const TableRef& event) {
  Value phaseV = event->get("phase");
  if (phaseV.isNil()) return Value();  // the view's notices (limitReached) are not touches
  std::string phase = phaseV.asString();
  auto& f = *s.fields();
  TableRef notify = fieldTable(s, "notifyObjects");
  if (phase == "began") {
    f.set("dragged", false);
    notify->clear();
    TableRef rows = fieldTable(s, "potentialNotifyObjects");
    for (const Value& row : rows->listPart()) {
      if (!display::isValid(row) || row.get("touch").isNil()) continue;
      // Keyed by the row itself, so a row registered twice is still notified once per event.
      if (display::pointInRect(Value(event), row)) notify->set(row, row);
    }
  } else if (phase == "moved") {
    double dx = std::abs(event->num("x") - event->num("xStart"));
    double dy = std::abs(event->num("y") - event->num("yStart"));
    // The comparison is strict: with a dragDist of 10, moving from 100 to 110 is not a drag and
    // 111 is. Once set, the flag lasts until the next "began", even if the finger returns to its
    // start.
    if (dx > s.dragDist_ || dy > s.dragDist_) f.set("dragged", true);
  }
  Value dragged = f.get("dragged").truthy();
  event->set("dragged", dragged);
  ObjRef self = s.shared_from_this();
  post("onScrollerTouch", Table::make({{"scroller", Value(self)}, {"event", Value(event)}}));
  for (auto& [k, row] : notify->pairs()) {
    Value touch = row.get("touch");
    if (!touch.isNil() && display::isValid(row)) touch(row, Value(event));
  }
  // Cleared only after the loop, so the rows still receive the final phase.
  if (phase == "ended" || phase == "cancelled") notify->clear();
  if (s.listener_.isNil()) return Value();
  return s.listener_(Value(self), Value(event));
}

// The handler is kept on the object as its touch field, so a second call for the same object
// replaces the first handler.
void addTouch(const ScrollerRef& s, const ObjRef& obj, const Value& onTouch) {
  if (!s || !obj) {
    engine::logLine("vScroller.addTouch: no scroller or no object given");
    return;
  }
  fieldTable(*s, "potentialNotifyObjects")->push(Value(obj));
  obj->set("touch", onTouch);
}

void alignToTop(const ScrollerRef& s, double timeMs) {
  if (s) scrollToY(s, 0, timeMs);
}

void alignToBottom(const ScrollerRef& s, double timeMs) {
  // Offsets are negative going down: content 1000 high in a view of 400 gives -600.
  if (s) scrollToY(s, s->viewHeight() - s->scrollHeight(), timeMs);
}

void alignToY(const ScrollerRef& s, double y, double timeMs) {
  if (!s) return;
  // The larger value stops the scroll at the bottom: with content 1000 high in a view of 400, y
  // 250 gives -250, while y 800 gives -600 rather than -800.
  scrollToY(s, std::max(-y, s->viewHeight() - s->scrollHeight()), timeMs);
}

// Places obj below what is already stacked; stacked_ is the running bottom edge. With stacked_ at
// 100, oy 10 and an object 40 high anchored at 0.5, y becomes 130 and stacked_ becomes 150.
void insertContent(const ScrollerRef& s, const ObjRef& obj, const TableRef& paramsIn) {
  if (!s || !obj || !obj->isValid()) {
    engine::logLine("vScroller.insertContent: no scroller or no live object given");
    return;
  }
  TableRef p = paramsIn ? paramsIn : Table::make();
  double ox = p->num("ox", 0), oy = p->num("oy", 0);
  double cw = obj->contentWidth(), ch = obj->contentHeight();
  bool plainGroup = obj->get("__isGroup").truthy() && !obj->get("__isContainer").truthy();
  double x, y;
  // A plain group is placed by its origin, so no anchor share of its size is added; containers and
  // other objects need it to put their top edge at the stack's bottom.
  if (plainGroup) {
    x = ox;
    y = s->stacked_ + oy;
  } else {
    x = ox + cw * obj->anchorX();
    y = oy + s->stacked_ + ch * obj->anchorY();
  }
  // An explicit x or y moves only this object; the stack below still grows by its height plus oy.
  if (p->get("x").isNumber()) x = p->num("x");
  if (p->get("y").isNumber()) y = p->num("y");
  // Leaves stacked_ and the spacer alone and never scrolls, so the next stacked item starts where
  // this one would have.
  if (p->flag("skipScrollBuffering")) {
    obj->setPosition(x, y);
    s->insert(obj);
    return;
  }
  s->stacked_ += ch + oy;
  // One invisible rectangle, scrollBuffer_ high, is reused for the scroller's life and made again
  // if it was removed. Its top anchor lets setY put it directly under the last stacked item.
  Value spacer = s->fields()->get("_scrollBuffer");
  if (!spacer.isObject() || !spacer.obj()->isValid()) {
    auto r = engine::newRect(nullptr, s->viewW_ / 2, 0, 10, s->scrollBuffer_);
    r->setAnchorY(0);
    r->setVisible(false);
    s->insert(r);
    spacer = Value(ObjRef(r));
    s->fields()->set("_scrollBuffer", spacer);
  }
  spacer.obj()->setY(s->stacked_);
  obj->setPosition(x, y);
  s->insert(obj);
  if (s->autoScroll_ || p->flag("autoScroll")) {
    // With y 500, height 40, a view of 400 and a buffer of 20, over is 160 and the target is -160;
    // zero or less means no scroll.
    double over = obj->y() + obj->contentHeight() - s->viewH_ + s->scrollBuffer_;
    if (over > 0) scrollToY(s, -over, 500);
  }
}

ObjRef insertText(const ScrollerRef& s, const std::string& text, const TableRef& paramsIn) {
  if (!s) return nullptr;
  TableRef p = paramsIn ? paramsIn : Table::make();
  engine::TextOptions o;
  o.text = text;
  // ox counts as a margin on both sides: a content width of 300 with ox 20 leaves 260 for the
  // text. The floor of 0 covers margins wider than the view.
  o.width = std::max(0.0, s->contentWidth() - 2 * p->num("ox", 0));
  o.font = p->str("font", engine::kSystemFont);
  o.fontSize = p->num("fontSize", 22);
  auto t = engine::newText(nullptr, o);
  if (!t) return nullptr;
  auto col = rgba(p->has("fontColor") ? p->get("fontColor") : Value(_W_));
  t->setFillColor({float(col[0]), float(col[1]), float(col[2]), float(col[3])});
  // The same params go on, so ox, oy, x, y, skipScrollBuffering and autoScroll work for text too.
  insertContent(s, t, p);
  return t;
}

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {{"new", bind::fn([](const GroupRef& group, double x, double y, const TableRef& p) {
                    return Value(ObjRef(newScroller(group, x, y, p)));
                  })}});
  // C++ only: relay, the scroll view's listener, and the Scroller's own accessors.
  return t;
}

namespace {
// The constant exists for its initialiser, which registers the module at program start. The kit
// entry and the module's value are the same table.
const bool reg = engine::registerModule("mirn2/extras/vScroller", [] {
  TableRef t = moduleTable();
  kit()->set("vScroller", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::vScroller
