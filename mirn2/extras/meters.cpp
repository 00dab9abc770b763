// The meters. The platform has no collector, so the memory meter's script memory is the
// process's resident memory. Each meter's per-frame listener removes itself once the meter's
// group has been removed.
#include "mirn2/extras/meters.h"

#include <deque>
#include <numeric>

#include "engine/core/events.h"
#include "engine/core/loop.h"
#include "engine/core/memory.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::meters {

using engine::Args;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// A per-frame listener that runs step while the group lives and unregisters itself after. The
// runtime's list holds the listener; it finds itself through a weak handle.
void everyFrame(const GroupRef& group, std::function<void()> step) {
  auto listener = std::make_shared<engine::Function>();
  std::weak_ptr<engine::Group> weak = group;
  listener->call = [weak, step, self = std::weak_ptr<engine::Function>(listener)](const Args&) {
    auto g = weak.lock();
    if (!g || !g->isValid()) {
      if (auto f = self.lock()) engine::runtime().remove("enterFrame", Value(f));
      return Value();
    }
    step();
    return Value();
  };
  engine::runtime().add("enterFrame", Value(engine::FnRef(listener)));
}

// Dragging: the object follows the touch that began on it until that touch ends.
void makeDraggable(const ObjRef& obj) {
  auto start = std::make_shared<std::pair<double, double>>();
  std::weak_ptr<engine::DisplayObject> weak = obj;
  obj->set("touch", Value(engine::fn([weak, start](const Args& a) {
             auto o = weak.lock();
             TableRef ev = engine::arg(a, 1).table();
             if (!o || !ev) return true;
             std::string phase = ev->str("phase");
             int id = static_cast<int>(ev->num("id", 1));
             if (phase == "began") {
               engine::setFocus(o, id);
               *start = {o->x(), o->y()};
               return true;
             }
             if (engine::focusOf(id) != o) return true;
             o->setPosition(start->first + ev->num("x") - ev->num("xStart"), start->second + ev->num("y") - ev->num("yStart"));
             if (phase == "ended") engine::setFocus(nullptr, id);
             return true;
           })));
  obj->addEventListener("touch", Value(obj));
}

std::shared_ptr<engine::TextObject> label(const GroupRef& g, const std::string& text, double size) {
  engine::TextOptions o;
  o.text = text;
  o.font = engine::kSystemFont;
  o.fontSize = size;
  return engine::newText(g, o);
}

}  // namespace

std::string mainMemText(double mb) { return "Main Mem: " + engine::numberToText(mirn::round(mb, 2)) + " MB"; }
std::string textureMemText(double mb) { return "Texture Mem: " + engine::numberToText(mirn::round(mb, 2)) + " MB"; }

GroupRef create_fps(bool allowDrag, double scale) {
  if (!(scale > 0)) scale = 1;
  auto g = engine::newGroup(nullptr);
  auto bg = engine::newRect(g, 0, 0, 100 * scale, 25 * scale);
  bg->setAnchorX(0);
  bg->setAnchorY(0);
  bg->setPosition(mirn::left + 2 * scale, mirn::top + 2 * scale);
  auto text = label(g, "initializing...", 12 * scale);
  text->setFillColor({0, 0, 0, 1});
  auto centre = [bg, text] {
    auto b = bg->contentBounds();
    text->setPosition((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  };
  centre();
  if (allowDrag) makeDraggable(bg);

  struct Window {
    double last = engine::nowMs();
    std::deque<double> samples;
  };
  auto win = std::make_shared<Window>();
  size_t size = static_cast<size_t>(2 * engine::loopConfig().fps);
  std::weak_ptr<engine::Group> weak = g;
  engine::performWithDelay(1000, [weak, win, size, centre, text] {
    auto grp = weak.lock();
    if (!grp || !grp->isValid()) return;
    everyFrame(grp, [weak, win, size, centre, text] {
      if (auto gg = weak.lock()) gg->toFront();
      centre();
      double now = engine::nowMs();
      double dur = now - win->last;
      win->last = now;
      if (dur == 0) return;
      win->samples.push_back(1000 / dur);
      while (win->samples.size() > size) win->samples.pop_front();
      if (win->samples.size() != size) return;
      double mean = std::accumulate(win->samples.begin(), win->samples.end(), 0.0) / static_cast<double>(size);
      text->setText(engine::numberToText(mirn::round(mean)) + " FPS");
    });
  });
  return g;
}

GroupRef create_mem(bool allowDrag, double scale) {
  if (!(scale > 0)) scale = 1;
  auto g = engine::newGroup(nullptr);
  double fw = 240 * scale, fh = 80 * scale, sw = 1;
  auto frame = engine::newRect(g, mirn::right - 5 * scale - (fw + sw) / 2, mirn::top + 5 * scale + (fh + sw) / 2, fw, fh);
  frame->setFillColor({0.2f, 0.2f, 0.2f, 1});
  frame->setStrokeColor({1, 1, 0, 1});
  frame->setStrokeWidth(sw);
  auto mainLabel = label(g, "Main Mem:", 16 * scale);
  mainLabel->setFillColor({1, 0.4f, 0, 1});
  auto texLabel = label(g, "Texture Mem:", 16 * scale);
  texLabel->setFillColor({0.2f, 1, 0, 1});
  auto place = [frame, mainLabel, texLabel, scale](double inset) {
    double l = frame->x() - frame->width() / 2, t = frame->y() - frame->height() / 2, b = t + frame->height();
    mainLabel->setAnchorX(0);
    mainLabel->setAnchorY(0);
    mainLabel->setPosition(l + inset * scale, t + 15 * scale);
    texLabel->setAnchorX(0);
    texLabel->setAnchorY(1);
    texLabel->setPosition(l + inset * scale, b - 15 * scale);
  };
  place(15);
  if (allowDrag) makeDraggable(frame);
  std::weak_ptr<engine::Group> weak = g;
  everyFrame(g, [weak, place, mainLabel, texLabel] {
    if (auto gg = weak.lock()) gg->toFront();
    place(10);
    mainLabel->setText(mainMemText(static_cast<double>(engine::residentMemory()) / 1024 / 1024));
    texLabel->setText(textureMemText(static_cast<double>(engine::textureMemory()) / 1048576));
  });
  return g;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/meters", [] {
  auto t = Table::make();
  // By name they make the meter and give nothing back.
  bind::add(t, {
      {"create_fps", bind::fn([](bool allowDrag, double scale) { create_fps(allowDrag, scale); }, kScale)},
      {"create_mem", bind::fn([](bool allowDrag, double scale) { create_mem(allowDrag, scale); }, kScale)},
      // C++ only: mainMemText and textureMemText, the labels' forms.
  });
  kit()->set("meters", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::meters
