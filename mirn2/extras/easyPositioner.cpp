// The layout positioner.
#include "mirn2/extras/easyPositioner.h"

#include <cctype>

#include "engine/display/dash.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/transition.h"
#include "mirn2/core/extensions/timer.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "mirn2/loadMIRN.h"

namespace mirn::easyPositioner {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
using Weak = std::weak_ptr<engine::DisplayObject>;

namespace {

// Tool::snapMode indexes this list, and placeBeside compares against the same words, so the two
// must change together. kLastSnapMode has to stay the index of the last entry.
const char* const kSnapModes[] = {"off", "leftcenter", "rightcenter", "centertop", "centerbottom", "middle"};
constexpr int kLastSnapMode = 5;

// One instance serves the whole tool. Display objects are held weakly, so the tool never keeps a
// removed object alive; each use has to lock the pointer and test it with live().
struct Tool {
  Weak selected, tray, text;
  bool snapEnabled = false;
  int snapMode = 0;
  bool control = false;
  std::vector<double> steps{0.25, 0.5, 1, 2, 5, 10};
  // Index 2 of the default steps is a step of 1.
  size_t stepIndex = 2;
  double shiftMultiplier = 10;
  double scale = 1;
  double decimals = 2;
  double ox = 0, oy = 0;
  struct Undo {
    Weak obj;
    double x, y;
  };
  // One level only: each record replaces the previous one.
  std::optional<Undo> undo;
  Value keyListener, frameListener;
};

Tool& T() {
  static Tool t;
  return t;
}

bool live(const ObjRef& o) { return o && o->isValid(); }

// Without a live tray the text is dropped silently, so callers need not check for one.
void say(const std::string& text) {
  if (auto t = std::dynamic_pointer_cast<engine::TextObject>(T().text.lock()); live(t)) t->setText(text);
}

// Offset and rounding affect only the text, not the object. With x 100.456, ox 20 and two decimals
// the tray shows 80.46.
void showPosition(const engine::DisplayObject& o) {
  auto& t = T();
  say("< " + engine::numberToText(mirn::round(o.x() - t.ox, t.decimals)) + ", " +
      engine::numberToText(mirn::round(o.y() - t.oy, t.decimals)) + " >");
}

// Must run before the object moves. Snaps and arrow keys record here, but drags do not, so u goes
// back to the place before the last snap or arrow step.
void recordUndo(const ObjRef& o) { T().undo = Tool::Undo{o, o->x(), o->y()}; }

void highlight(const ObjRef& o) {
  // The width is saved before it is changed below, because unhighlight restores it from this
  // field.
  o->set("_origStrokeWidth", o->strokeWidth());
  o->setStrokeColor({1, 1, 1, 1});
  bool ants = o->get("_ants").truthy();
  o->setStrokeWidth(ants ? 4 : 1);
  if (ants) engine::setStrokeDash(o, engine::StrokeDash{});
}

void unhighlight(const ObjRef& o) {
  if (!live(o)) return;
  if (engine::strokeDash(*o)) engine::setStrokeDash(o, std::nullopt);
  Value w = o->get("_origStrokeWidth");
  if (w.isNumber()) o->setStrokeWidth(w.asNumber());
  o->set("_autoFront", Value());
}

void select(const ObjRef& o, bool withHighlight) {
  T().selected = o;
  if (withHighlight) highlight(o);
  if (o->get("_autoFront").truthy()) o->toFront();
}

void makeTray() {
  auto& t = T();
  double s = t.scale;
  // The centre lies half the tray's height plus 2 below the top edge, so the gap stays 2 at any
  // scale: at scale 1 the tray spans top + 2 to top + 22, at scale 2 top + 2 to top + 42.
  auto tray = engine::newRoundedRect(engine::stage(), centerX, top + 2 + 10 * s, 150 * s, 20 * s, 8);
  tray->setFillColor({0.1f, 0.1f, 0.1f, 0.85f});
  tray->setStrokeColor({1, 1, 1, 1});
  tray->setStrokeWidth(2 * s);
  engine::TextOptions o;
  o.font = engine::kSystemFont;
  o.fontSize = 12 * s;
  o.x = tray->x();
  o.y = tray->y();
  auto text = engine::newText(engine::stage(), o);
  t.tray = tray;
  t.text = text;
  misc::addSmartDrag(tray);
  // Both stay in front, the text on the tray wherever it is dragged.
  Weak wt = tray, wx = text;
  t.frameListener = Value(engine::fn([wt, wx] {
    ObjRef tr = wt.lock(), tx = wx.lock();
    if (!live(tr) || !live(tx)) return;
    // The tray is raised before the text; the other way round it would cover its own text.
    tr->toFront();
    tx->setPosition(tr->x(), tr->y());
    tx->toFront();
  }));
  listen("enterFrame", t.frameListener);
}

void removeTray() {
  auto& t = T();
  // The frame listener is dropped before the objects it moves are removed. With no tray up, each
  // step here finds nothing to do, so stop may call this at any time.
  if (!t.frameListener.isNil()) ignore("enterFrame", t.frameListener);
  t.frameListener = Value();
  for (Weak* w : {&t.tray, &t.text})
    if (auto o = w->lock(); live(o)) engine::removeObject(o);
  t.tray.reset();
  t.text.reset();
}

// An object's edges from its position, anchor and on-screen size along one axis.
struct Edges {
  double lo, hi, centre;
};
// For position 100 and size 40, anchor 0 gives edges 100 and 140, anchor 1 gives 60 and 100, and
// any other anchor counts as centred, giving 80 and 120.
Edges edges(double pos, double anchor, double size) {
  if (anchor == 0) return {pos, pos + size, pos + size / 2};
  if (anchor == 1) return {pos - size, pos, pos - size / 2};
  return {pos - size / 2, pos + size / 2, pos};
}

void snap(const ObjRef& s, const engine::DisplayObject& target) {
  recordUndo(s);
  placeBeside(s, target, kSnapModes[T().snapMode]);
  showPosition(*s);
}

// The scales are read before either transition starts, so the second returns to the true
// originals. Growth takes 100 milliseconds, the larger size holds for another 100, and the return
// begins at 200.
void pulse(const ObjRef& o) {
  double sx = o->xScale(), sy = o->yScale();
  engine::transition::to(Value(o), Table::make({{"xScale", sx * 1.05}, {"yScale", sy * 1.05}, {"time", 100}}));
  engine::transition::to(Value(o), Table::make({{"xScale", sx}, {"yScale", sy}, {"time", 100}, {"delay", 200}}));
}

// Every path returns true, so the touch is consumed. A first touch without a tray builds it and
// selects the object at once; after that, selection changes on release, so dragging another object
// moves it before it becomes the selected one.
bool onTouch(const ObjRef& o, const TableRef& ev) {
  auto& t = T();
  if (!live(o) || !ev) return true;
  std::string phase = ev->str("phase");
  int id = static_cast<int>(ev->num("id", 1));
  ObjRef sel = t.selected.lock();
  if (!live(sel)) sel = nullptr;
  if (phase == "began") {
    if (sel && sel != o && t.snapEnabled) {
      // With a snap armed, touching another object moves the selected one beside it. Returning
      // before focus is taken means the rest of this touch fails the isFocus test below and drags
      // nothing.
      snap(sel, *o);
      // Only the arming is cleared. snapMode stays, so after a snap with "leftcenter" the next s
      // arms "rightcenter".
      t.snapEnabled = false;
      return true;
    }
    engine::setFocus(o, id);
    o->set("isFocus", true);
    o->set("_x0", o->x());
    o->set("_y0", o->y());
    if (!live(t.tray.lock())) {
      makeTray();
      select(o, true);
    }
    showPosition(*o);
    return true;
  }
  if (!o->get("isFocus").truthy()) return true;
  // The position is the start plus the finger's whole travel, so no error builds up over many
  // moves. From _x0 50, a finger that went from 200 to 230 puts the object at 80.
  o->setPosition(o->get("_x0").asNumber() + ev->num("x") - ev->num("xStart"),
                 o->get("_y0").asNumber() + ev->num("y") - ev->num("yStart"));
  showPosition(*o);
  if (phase == "ended" || phase == "cancelled") {
    engine::setFocus(nullptr, id);
    o->set("isFocus", false);
    if (!sel) {
      t.selected = o;
    } else if (sel != o) {
      unhighlight(sel);
      select(o, true);
      pulse(o);
    }
  }
  return true;
}

bool onKey(const TableRef& ev) {
  auto& t = T();
  if (!ev) return false;
  std::string key = ev->str("keyName"), phase = ev->str("phase");
  // The desktop's Escape is the phone's back key by name; its descriptor says which key it is.
  std::string descriptor = ev->str("descriptor");
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& c : descriptor) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool escape = key == "escape" || descriptor == "escape";
  if (key.find("Control") != std::string::npos) {
    // Control is tracked before the selection test below, so its state stays right even while
    // nothing is selected.
    t.control = phase == "down";
    if (t.control) engine::logLine("easyPositioner: Control " + std::string(t.control ? "true" : "false") + " " + key);
  }
  Value shiftV = ev->get("isShiftDown");
  bool shift = shiftV == Value(true) || shiftV == Value("true");
  ObjRef sel = t.selected.lock();
  if (phase != "down" || !live(sel)) return false;
  // With a step of 0.25 and shift held, one press moves the object by 2.5.
  double by = t.steps[t.stepIndex] * (shift ? t.shiftMultiplier : 1);
  if (key == "u") {
    if (t.undo) {
      // The recorded object is restored, which need not be the one now selected. The record is
      // used up even if that object is gone, so a second u does nothing.
      if (auto o = t.undo->obj.lock(); live(o)) o->setPosition(t.undo->x, t.undo->y);
      t.undo.reset();
    }
  } else if (key == "s" && t.control) {
    t.snapMode = 0;
    t.snapEnabled = false;
    say("Snap Disabled");
  } else if (key == "s") {
    // The mode runs from 0 to 5 and wraps to 0, which is "off" and disarms the snap.
    t.snapMode = t.snapMode >= kLastSnapMode ? 0 : t.snapMode + 1;
    t.snapEnabled = t.snapMode != 0;
    say(t.snapEnabled ? std::string("Snap Enable: ") + kSnapModes[t.snapMode] : "Snap Disabled");
  } else if (key == "tab") {
    // With the six default steps, tab at index 5 gives 6 % 6 = 0, so 10 is followed by 0.25. The
    // list is never empty, since setMoveBy refuses an empty one.
    t.stepIndex = (t.stepIndex + 1) % t.steps.size();
    say("Move By: " + engine::numberToText(t.steps[t.stepIndex]));
  } else if (key == "up" || key == "down" || key == "left" || key == "right") {
    recordUndo(sel);
    // y grows downwards, so up subtracts.
    if (key == "up") sel->translate(0, -by);
    else if (key == "down") sel->translate(0, by);
    else if (key == "left") sel->translate(-by, 0);
    else sel->translate(by, 0);
    showPosition(*sel);
  } else if (key == "f") {
    sel->toFront();
  } else if (key == "b") {
    sel->toBack();
  } else if (escape) {
    // Claimed: the back key that cleared the selection ends nothing else.
    unhighlight(sel);
    t.selected.reset();
    return true;
  }
  if (sel->get("_autoFront").truthy()) sel->toFront();
  return false;
}

}  // namespace

// The computed point is where the centre of s should be, so s must be anchored at its centre to
// touch the edge. A centred target at x 100, 40 wide, has its left edge at 80; an s 20 wide then
// goes to x 70 for "leftcenter".
void placeBeside(const ObjRef& s, const engine::DisplayObject& target, const std::string& mode) {
  Edges x = edges(target.x(), target.anchorX(), target.contentWidth());
  Edges y = edges(target.y(), target.anchorY(), target.contentHeight());
  double hw = s->contentWidth() / 2, hh = s->contentHeight() / 2;
  if (mode == "leftcenter") s->setPosition(x.lo - hw, y.centre);
  else if (mode == "rightcenter") s->setPosition(x.hi + hw, y.centre);
  else if (mode == "centertop") s->setPosition(x.centre, y.lo - hh);
  else if (mode == "centerbottom") s->setPosition(x.centre, y.hi + hh);
  else if (mode == "middle") s->setPosition(x.centre, y.centre);
}

void start(const StartParams& p) {
  auto& t = T();
  // The scale is read when a tray is made, so a tray already on screen keeps its size.
  if (p.scale) t.scale = *p.scale;
  if (p.roundTo) t.decimals = *p.roundTo;
  t.ox = p.ox;
  t.oy = p.oy;
  // The listener is created once and kept, because stop must hand the same value to ignore.
  if (t.keyListener.isNil())
    t.keyListener = Value(engine::fn([](const Args& a) { return onKey(engine::arg(a, 0).table()); }));
  listen("key", t.keyListener);
}

// Steps, snap mode, undo record and display settings survive for the next start. Attached objects
// also keep their touch handlers.
void stop() {
  auto& t = T();
  if (!t.keyListener.isNil()) ignore("key", t.keyListener);
  removeTray();
  t.selected.reset();
  t.snapEnabled = false;
  t.control = false;
}

void attach(const ObjRef& obj, const AttachParams& p) {
  if (!live(obj)) {
    engine::logLine("easyPositioner.attach: no live object");
    return;
  }
  engine::logLine("easyPositioner.attach: " + Value(obj).toString());
  engine::logLine(std::string("ants: ") + (p.ants ? "true" : "false") + ", autoFront: " + (p.autoFront ? "true" : "false"));
  obj->set("_autoFront", p.autoFront);
  obj->set("_ants", p.ants);
  if (Value d = obj->get("disable"); d.isFunction()) d.call({Value(obj)});
  // The handler is stored on the object, so it must not own it.
  Weak w = obj;
  obj->addEventListener("touch", Value(engine::fn([w](const Args& a) {
                          TableRef ev;
                          // The event is found by type, not by position, so the handler works with
                          // or without the object as first argument; if several arguments are
                          // tables, the last counts.
                          for (const Value& v : a)
                            if (v.isTable()) ev = v.table();
                          return onTouch(w.lock(), ev);
                        })));
}

bool setMoveBy(const std::vector<double>& steps) {
  auto& t = T();
  if (steps.empty()) {
    engine::logLine("easyPositioner.setMoveBy: an empty step list is refused");
    return false;
  }
  t.steps = steps;
  // With index 4 and a new list of three steps the index becomes 2, which keeps step() and the
  // arrow keys within the list.
  if (t.stepIndex >= t.steps.size()) t.stepIndex = t.steps.size() - 1;
  return true;
}

ObjRef selected() {
  auto o = T().selected.lock();
  return live(o) ? o : nullptr;
}
ObjRef tray() {
  auto o = T().tray.lock();
  return live(o) ? o : nullptr;
}
std::string trayText() {
  auto t = std::dynamic_pointer_cast<engine::TextObject>(T().text.lock());
  return live(t) ? t->text() : std::string();
}
double step() { return T().steps[T().stepIndex]; }

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"start", bind::fn(start)},
      {"stop", bind::fn(stop)},
      {"attach", bind::fn(attach)},
      // By name the steps are a list of numbers (an entry that is none counts 0; no list: none).
      {"setMoveBy", bind::fn([](const TableRef& list) {
         std::vector<double> steps;
         if (list)
           for (auto& v : list->listPart()) steps.push_back(v.asNumber());
         // A missing list arrives here as an empty vector, so setMoveBy refuses it and returns
         // false.
         return setMoveBy(steps);
       })},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/easyPositioner", [] {
  TableRef t = moduleTable();
  kit()->set("easyPositioner", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::easyPositioner

namespace mirn::bind {

using easyPositioner::AttachParams;
using easyPositioner::StartParams;

// scale and roundTo stay unset unless given, which tells start to keep its earlier values; ox and
// oy have no such state and fall back to 0.
StartParams Read<StartParams>::get(const Value& v, const StartParams&) {
  StartParams p;
  engine::TableRef q = v.table();
  if (!q) return p;
  if (q->get("scale").isNumber()) p.scale = q->num("scale");
  if (q->get("roundTo").isNumber()) p.roundTo = q->num("roundTo");
  p.ox = q->num("ox");
  p.oy = q->num("oy");
  return p;
}

AttachParams Read<AttachParams>::get(const Value& v, const AttachParams&) {
  engine::TableRef q = v.table();
  return {q ? q->flag("ants", true) : true, q ? q->flag("autoFront", true) : true};
}

}  // namespace mirn::bind
