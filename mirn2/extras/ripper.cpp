// The break-apart effects: strips and cells cut from one image, and the strips' tweens.
#include "mirn2/extras/ripper.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/transition.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/loadMIRN.h"

namespace mirn::ripper {

using engine::Args;
using engine::Table;
using engine::Value;

std::shared_ptr<engine::Container> cutPiece(const GroupRef& parent, const std::string& file, engine::Dir dir,
                                            double w, double h, double pw, double ph, double cx, double cy) {
  auto clip = engine::newContainer(parent, pw, ph);
  clip->setPosition(cx, cy);
  auto img = engine::newImageRect(clip, file, dir, w, h);
  if (!img) {
    engine::removeObject(clip);
    return nullptr;
  }
  img->setPosition(-cx, -cy);
  clip->set("img", Value(ObjRef(img)));
  return clip;
}

namespace {
enum class Cut { Horizontal, Vertical, Grid };

void announce(const char* name, const GroupRef& group, double x, double y, const std::string& file, const TableRef& p) {
  engine::logLine(std::string("ripper.") + name + " " + (group ? "group" : "nil") + " " + engine::numberToText(x) + " " +
                  engine::numberToText(y) + " " + file + " " + (p ? "params" : "nil"));
}

int countOf(const TableRef& p, const char* key, double def) {
  double n = p->num(key, def);
  return std::isfinite(n) && n >= 1 ? static_cast<int>(std::floor(n)) : 0;
}

GroupRef cut(Cut kind, const GroupRef& group, double x, double y, const std::string& file, const TableRef& paramsIn) {
  TableRef p = paramsIn ? paramsIn : Table::make();
  double w = p->num("w", 100), h = p->num("h", 100);
  engine::Dir dir = io::dirFromValue(p->get("baseDir"), engine::Dir::Resource);
  int rows = 1, cols = 1;
  const char* countKey = kind == Cut::Grid ? "rows and cols" : "numSlices";
  if (kind == Cut::Horizontal) rows = countOf(p, "numSlices", 3);
  if (kind == Cut::Vertical) cols = countOf(p, "numSlices", 3);
  if (kind == Cut::Grid) rows = countOf(p, "rows", 2), cols = countOf(p, "cols", 2);
  if (rows < 1 || cols < 1 || !(w > 0 && h > 0)) {
    engine::logLine(std::string("ripper: ") + countKey + " must be 1 or more, w and h above 0");
    return nullptr;
  }
  auto g = engine::newGroup(group);
  g->setPosition(x, y);
  auto slices = Table::make();
  g->set("slices", Value(slices));
  double pw = w / cols, ph = h / rows;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      double cx = -w / 2 + (c - 0.5) * pw, cy = -h / 2 + (r - 0.5) * ph;
      auto piece = cutPiece(g, file, dir, w, h, pw, ph, cx, cy);
      if (!piece) {
        engine::logLine("ripper: cannot load '" + file + "'");
        engine::removeObject(g);
        return nullptr;
      }
      slices->push(Value(ObjRef(piece)));
      if (kind == Cut::Grid) {
        piece->set("row", r), piece->set("col", c);
        piece->get("img").obj()->setStrokeWidth(3);
        engine::logLine("ripper.grid piece " + std::to_string(r) + " " + std::to_string(c) + " " +
                        engine::numberToText(cx) + " " + engine::numberToText(cy));
      }
    }
  if (kind == Cut::Grid) return g;

  // The strips slide out one after another; the last one's end removes the group and reports.
  int n = slices->length();
  double delay = p->num("delay", 500), sliceDelay = p->num("sliceDelay", 150);
  double time = p->num("time", 1000), sliceTime = p->num("sliceTime", 0);
  Value easing = p->get("sliceEasing"), onComplete = p->get("onComplete");
  bool autoDestroy = p->get("autoDestroy").isNil() || p->get("autoDestroy").truthy();
  std::weak_ptr<engine::Group> weak = g;
  for (int i = 1; i <= n; ++i) {
    ObjRef img = slices->get(i).obj()->get("img").obj();
    bool odd = i % 2 == 1;
    auto t = Table::make({{"delay", delay + i * sliceDelay}, {"time", time + i * sliceTime}, {"transition", easing}});
    if (kind == Cut::Horizontal) t->set("x", img->x() + (odd ? w : -w));
    else t->set("y", img->y() + (odd ? h : -h));
    if (i == n)
      t->set("onComplete", Value(engine::fn([weak, autoDestroy, onComplete] {
               if (auto grp = weak.lock(); grp && autoDestroy) engine::removeObject(grp);
               if (onComplete.isFunction()) onComplete.call({});
             })));
    engine::transition::to(Value(img), t);
  }
  return g;
}
}  // namespace

GroupRef horizontal(const GroupRef& group, double x, double y, const std::string& file, const TableRef& p) {
  announce("horizontal", group, x, y, file, p);
  return cut(Cut::Horizontal, group, x, y, file, p);
}
GroupRef vertical(const GroupRef& group, double x, double y, const std::string& file, const TableRef& p) {
  announce("vertical", group, x, y, file, p);
  return cut(Cut::Vertical, group, x, y, file, p);
}
GroupRef grid(const GroupRef& group, double x, double y, const std::string& file, const TableRef& p) {
  announce("grid", group, x, y, file, p);
  return cut(Cut::Grid, group, x, y, file, p);
}

TableRef moduleTable() {
  auto t = Table::make();
  // The file name is any value as printed, nil as "nil"; no pieces cut: nil.
  using Fn = GroupRef (*)(const GroupRef&, double, double, const std::string&, const TableRef&);
  auto cutter = [](Fn f) {
    return bind::fn([f](const GroupRef& g, double x, double y, const bind::Printed& file, const TableRef& p) {
      GroupRef out = f(g, x, y, file, p);
      return out ? Value(ObjRef(out)) : Value();
    });
  };
  bind::add(t, {{"horizontal", cutter(horizontal)}, {"vertical", cutter(vertical)}, {"grid", cutter(grid)}});
  // C++ only: cutPiece, one piece of the three cuts.
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/ripper", [] {
  TableRef t = moduleTable();
  kit()->set("ripper", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::ripper
