// The nine-piece dialog body and the shadow pieces that can show beside it.
#include "mirn2/extras/dialogs/basic.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/extras/dialogs/dialogs.h"

namespace mirn::dialogs::basic {

using engine::Table;
using engine::Value;

// Picks the shadow pieces that a shift can bring out from behind the body. Edge columns are 10
// wide and edge rows 24 high, so a sideways shift above 10 also exposes top, bottom and center,
// and a vertical one above 24 exposes left, right and center. The default offset (2, 2) gives
// bottom, right, ur, ll and lr.
std::set<std::string> shadowPieces(double ox, double oy) {
  std::set<std::string> s;
  double ax = std::fabs(ox), ay = std::fabs(oy);
  auto add = [&](bool on, const char* n) {
    if (on) s.insert(n);
  };
  add(oy < 0 || ax > 10, "top");
  add(oy > 0 || ax > 10, "bottom");
  add(ox < 0 || ay > 24, "left");
  add(ox > 0 || ay > 24, "right");
  add(ax > 10 || ay > 24, "center");
  add(oy < 0 || ox < 0, "ul");
  add(oy < 0 || ox > 0, "ur");
  add(oy > 0 || ox < 0, "ll");
  add(oy > 0 || ox > 0, "lr");
  return s;
}

GroupRef create(const GroupRef& group, std::optional<double> x, std::optional<double> y, const TableRef& paramsIn) {
  TableRef p = paramsIn ? paramsIn : Table::make();
  // Plain names, not a structured binding: the lambda below captures them.
  const double w = bodySize(p).first, h = bodySize(p).second;
  std::string style = p->get("style").isNil() ? "1" : p->get("style").toString();
  // createFrame reads the same keys with the same defaults to place the shadow; if they differ,
  // the pieces chosen here no longer match its position.
  double ox = p->num("softShadowOX", 2), oy = p->num("softShadowOY", 2);
  return createFrame(group, x, y, p, [=](const GroupRef& into, bool shadow, const engine::Color& fill) {
    std::set<std::string> only = shadow ? shadowPieces(ox, oy) : std::set<std::string>{};
    struct Piece {
      const char* field;
      const char* name;
      const char* image;
      double x, y, w, h, sx, sy;
    };
    // Piece centres, measured from the body's middle: a 200 by 148 body gives l = -95, r = 95, t =
    // -62, b = 62 and a 180 by 100 center.
    const double cw = 10, ch = 24, l = -w / 2 + cw / 2, r = w / 2 - cw / 2, t = -h / 2 + ch / 2, b = h / 2 - ch / 2;
    // Four images make nine pieces: a scale of -1 mirrors them for the opposite sides and corners.
    const Piece pieces[] = {
        {"_center", "center", "center", 0, 0, w - 20, h - 48, 1, 1},
        {"_top", "top", "top", 0, t, w - 20, ch, 1, 1},
        {"_bot", "bottom", "top", 0, b, w - 20, ch, 1, -1},
        {"_left", "left", "left", l, 0, cw, h - 48, 1, 1},
        {"_right", "right", "left", r, 0, cw, h - 48, -1, 1},
        {"_ul", "ul", "ul", l, t, cw, ch, 1, 1},
        {"_ur", "ur", "ul", r, t, cw, ch, -1, 1},
        {"_ll", "ll", "ul", l, b, cw, ch, 1, -1},
        {"_lr", "lr", "ul", r, b, cw, ch, -1, -1},
    };
    for (const Piece& pc : pieces) {
      // Names must match the strings shadowPieces inserts, or a piece drops out of the shadow.
      if (shadow && !only.count(pc.name)) continue;
      std::string file = std::string("mirn2/dialogs/images/") + pc.image + style + ".png";
      auto img = engine::newImageRect(into, file, engine::Dir::Resource, std::max(0.0, pc.w), std::max(0.0, pc.h));
      // On false createFrame removes the whole frame, including pieces already drawn.
      if (!img) return false;
      img->setPosition(pc.x, pc.y);
      img->setXScale(pc.sx);
      img->setYScale(pc.sy);
      img->setFillColor(fill);
      // Only body pieces become fields of the dialog group.
      if (!shadow) into->set(pc.field, Value(ObjRef(img)));
    }
    return true;
  });
}

TableRef moduleTable() { return dialogTable(create); }

namespace {
const bool reg = registerDialogModule("basic", create);
}  // namespace

}  // namespace mirn::dialogs::basic
