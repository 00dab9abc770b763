// The app's older copy of the layout positioner.
#include "scripts/easyPositioner.h"

#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/modules.h"
#include "engine/ui/transition.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyPositioner.h"
#include "mirn2/loadMIRN.h"

namespace zv::easyPositioner {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
using Weak = std::weak_ptr<engine::DisplayObject>;

namespace {

// Lets a developer drag display objects and nudge them by key, with a small tray that shows the
// result. attach gives an object the touch handler; a drag ends by making that object the
// selection, and onKey then moves, rounds, snaps or restores. Both paths work on the one Tool and
// report through say. The tool holds display objects weakly, so it does not keep them alive, and a
// reference has to be locked and tested with live before use.
struct Tool {
  Weak selected, tray, text;
  bool snapEnabled = false;
  bool control = false;
  std::vector<double> steps{0.25, 0.5, 1, 2, 5, 10};
  size_t stepIndex = 2;
  struct Undo {
    Weak obj;
    double x, y;
  };
  std::optional<Undo> undo;
};

Tool& T() {
  static Tool t;
  return t;
}

// A removed object can still be held by a pointer, so a null test alone is not enough.
bool live(const ObjRef& o) { return o && o->isValid(); }

void say(const std::string& s) {
  if (auto t = std::dynamic_pointer_cast<engine::TextObject>(T().text.lock()); live(t)) t->setText(s);
}

void showPosition(const engine::DisplayObject& o) {
  say("< " + engine::numberToText(o.x()) + ", " + engine::numberToText(o.y()) + " >");
}

// One step deep: a new record replaces the last one.
void recordUndo(const ObjRef& o) { T().undo = Tool::Undo{o, o->x(), o->y()}; }

// The undo record and the step size outlive the tray; the selection does not, so the keys move
// nothing until an object is selected again.
void closeTray() {
  auto& t = T();
  for (Weak* w : {&t.tray, &t.text})
    if (auto o = w->lock(); live(o)) engine::removeObject(o);
  t.tray.reset();
  t.text.reset();
  t.selected.reset();
  t.snapEnabled = false;
  t.control = false;
}

void makeTray() {
  auto& t = T();
  auto tray = engine::newRoundedRect(engine::stage(), mirn::centerX, mirn::top + 12, 150, 20, 8);
  tray->setFillColor({0.1f, 0.1f, 0.1f, 0.85f});
  tray->setStrokeColor({1, 1, 1, 1});
  tray->setStrokeWidth(2);
  engine::TextOptions o;
  o.font = engine::kSystemFont;
  o.fontSize = 12;
  o.x = tray->x();
  o.y = tray->y();
  auto text = engine::newText(engine::stage(), o);
  t.tray = tray;
  t.text = text;
  tray->addEventListener("touch", Value(engine::fn([] {
                           closeTray();
                           return true;
                         })));
}

void onTouch(const ObjRef& o, const TableRef& ev) {
  auto& t = T();
  if (!live(o) || !ev) return;
  std::string phase = ev->str("phase");
  int id = static_cast<int>(ev->num("id", 1));
  ObjRef sel = t.selected.lock();
  if (!live(sel)) sel = nullptr;
  if (phase == "began") {
    // With snap on, touching a second object moves the selection beside it instead of starting a
    // drag. No focus is given, so the rest of this touch is ignored by the isFocus test, and snap
    // turns itself off after the one use.
    if (sel && sel != o && t.snapEnabled) {
      recordUndo(sel);
      mirn::easyPositioner::placeBeside(sel, *o, "rightcenter");
      showPosition(*sel);
      t.snapEnabled = false;
      return;
    }
    recordUndo(o);
    engine::setFocus(o, id);
    o->set("isFocus", true);
    o->set("_x0", o->x());
    o->set("_y0", o->y());
    if (!live(t.tray.lock())) makeTray();
    showPosition(*o);
    return;
  }
  if (!o->get("isFocus").truthy()) return;
  // Start position plus the touch's whole travel, so no error builds up: from x 100, a touch begun
  // at 40 and now at 55 puts the object at 115.
  o->setPosition(o->get("_x0").asNumber() + ev->num("x") - ev->num("xStart"),
                 o->get("_y0").asNumber() + ev->num("y") - ev->num("yStart"));
  showPosition(*o);
  if (phase == "ended" || phase == "cancelled") {
    engine::setFocus(nullptr, id);
    o->set("isFocus", false);
    if (sel != o) {
      t.selected = o;
      if (sel) {
        // The scales are read before the first transition starts, so the second one brings the
        // object back to its own size.
        double sx = o->xScale(), sy = o->yScale();
        engine::transition::to(Value(o), Table::make({{"xScale", sx * 1.05}, {"yScale", sy * 1.05}, {"time", 100}}));
        engine::transition::to(Value(o), Table::make({{"xScale", sx}, {"yScale", sy}, {"time", 100}, {"delay", 200}}));
      }
    }
  }
}

bool onKey(const TableRef& ev) {
  auto& t = T();
  if (!ev) return false;
  std::string key = ev->str("keyName"), phase = ev->str("phase");
  if (key.find("Control") != std::string::npos) t.control = phase == "down";
  // The flag is accepted as a boolean or as the text "true".
  Value shiftV = ev->get("isShiftDown");
  bool shift = shiftV == Value(true) || shiftV == Value("true");
  ObjRef sel = t.selected.lock();
  if (phase != "down" || !live(sel)) return false;
  // Shift makes the step ten times larger: 0.25 becomes 2.5.
  double by = t.steps[t.stepIndex] * (shift ? 10 : 1);
  if (key == "u") {
    // Restores the recorded object, which need not be the selected one, and then forgets the
    // record, so a second press does nothing.
    if (t.undo) {
      if (auto o = t.undo->obj.lock(); live(o)) o->setPosition(t.undo->x, t.undo->y);
      t.undo.reset();
    }
  } else if (key == "s") {
    t.snapEnabled = !t.snapEnabled;
    say(t.snapEnabled ? "Snap Enable: rightcenter" : "Snap Disabled");
  } else if (key == "c") {
    recordUndo(sel);
    sel->setPosition(mirn::round(sel->x()), mirn::round(sel->y()));
    showPosition(*sel);
  } else if (key == "tab") {
    // Wraps from 10 back to 0.25.
    t.stepIndex = (t.stepIndex + 1) % t.steps.size();
    say("Move By: " + engine::numberToText(t.steps[t.stepIndex]));
  } else if (key == "up" || key == "down" || key == "left" || key == "right") {
    recordUndo(sel);
    if (key == "up") sel->translate(0, -by);
    else if (key == "down") sel->translate(0, by);
    else if (key == "left") sel->translate(-by, 0);
    else sel->translate(by, 0);
    showPosition(*sel);
  }
  return false;
}

}  // namespace

void attach(const ObjRef& obj) {
  if (!live(obj)) return;
  Weak w = obj;
  // The listener belongs to the object, so it holds it weakly; a strong pointer would form a
  // cycle.
  obj->addEventListener("touch", Value(engine::fn([w](const Args& a) {
                          TableRef ev;
                          for (const Value& v : a)
                            if (v.isTable()) ev = v.table();
                          onTouch(w.lock(), ev);
                          return false;  // passed on
                        })));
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

TableRef moduleTable() {
  auto t = Table::make();
  t->set("attach", engine::fn([](const Args& a) {
           Value o = engine::arg(a, 0);
           attach(o.isObject() ? o.obj() : nullptr);
         }));
  return t;
}

namespace {
const bool registered = engine::registerModule("scripts/easyPositioner", [] {
  TableRef t = moduleTable();
  mirn::kit()->set("easyPositioner", Value(t));
  mirn::listen("key", Value(engine::fn([](const Args& a) { return onKey(engine::arg(a, 0).table()); })));
  return Value(t);
});
}  // namespace

}  // namespace zv::easyPositioner
