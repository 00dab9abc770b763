// Dialog frames: blocker, soft shadow, dialog group, closing.
#include "mirn2/extras/dialogs/frame.h"

#include "mirn2/core/bind.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/display/snapshot.h"
#include "engine/platform/system.h"
#include "engine/ui/transition.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"

namespace mirn::dialogs {

using engine::Args;
using engine::Table;
using engine::Value;

namespace {
engine::Color colorOf(const Value& v, const TableRef& def) {
  engine::Color c;
  if (!engine::colorFromValue(v, c)) engine::colorFromValue(Value(def), c);
  return c;
}

// A shadow shows only over its body and as far beyond it as the blur reaches, so its snapshot
// covers only that, cut from the full-screen size by whole device pixels on each side: it
// lies on the same pixel grid, and blurs to the same pixels where it shows, for a fraction of
// the work. `blurSize` is in content units, as the snapshot's blur is.
void fitShadow(engine::SnapshotObject& snap, int blurSize) {
  const double k = engine::screen().scaleFactor;
  const engine::Bounds b = snap.group()->localBounds();  // the body, drawn around the centre
  const double reach = std::max(0L, std::lround(blurSize * k)) + 2.0;  // and a pixel of slack each way
  auto fit = [&](double full, double lo, double hi) {
    const long pixels = std::max(1L, std::lround(full * k));
    const double half = std::max(std::fabs(lo), std::fabs(hi)) * k + reach;
    const long cut = std::max(0L, static_cast<long>(std::floor((pixels - 2 * half) / 2)));
    return static_cast<double>(pixels - 2 * cut) * full / static_cast<double>(pixels);
  };
  snap.setWidth(fit(fullw, b.xMin, b.xMax));
  snap.setHeight(fit(fullh, b.yMin, b.yMax));
}
}  // namespace

std::pair<double, double> bodySize(const TableRef& p) { return {p->num("width", fullw / 2), p->num("height", fullh / 2)}; }

void close(const GroupRef& frame) {
  if (!frame || !frame->isValid()) return;
  ObjRef blocker = frame->get("blocker").obj();
  double fade = frame->get("_fadeTime").asNumber(0);
  if (fade <= 0 || !blocker || !blocker->isValid()) return engine::removeObject(frame);
  if (blocker->get("closing").truthy()) return;
  blocker->set("closing", true);
  engine::transition::cancel(Value(ObjRef(frame)));
  engine::transition::cancel(Value(blocker));
  std::weak_ptr<engine::Group> weak = frame;
  auto done = engine::fn([weak] {
    if (auto f = weak.lock()) engine::removeObject(f);
  });
  engine::transition::to(Value(blocker), Table::make({{"alpha", 0.0}, {"time", fade}, {"onComplete", Value(done)}}));
}

GroupRef createFrame(const GroupRef& group, std::optional<double> x, std::optional<double> y, const TableRef& paramsIn,
                     const BodyDrawer& body) {
  TableRef p = paramsIn ? paramsIn : Table::make();
  auto frame = engine::newGroup(group);
  auto dialog = engine::newGroup(frame);
  dialog->setPosition(x.value_or(centerX), y.value_or(centerY));
  dialog->set("frame", Value(ObjRef(frame)));
  std::weak_ptr<engine::Group> weakFrame = frame, weakDialog = dialog;
  frame->set("close", bind::fn([weakFrame] { close(weakFrame.lock()); }));

  // The blocker, faded in when a fade time is given.
  double fade = p->num("blockerAlphaTime", 0), alpha = p->num("blockerAlpha", 0.5);
  frame->set("_fadeTime", fade);
  ObjRef blocker = display::newImageRect(frame, centerX, centerY, "mirn2/dialogs/images/fillW.png",
                                         Table::make({{"w", fullw}, {"h", fullh}}));
  if (!blocker) {
    engine::logLine("dialogs: the blocker image is missing; no dialog made");
    engine::removeObject(frame);
    return nullptr;
  }
  blocker->setFillColor(colorOf(p->get("blockerFill"), _K_));
  blocker->setAlpha(fade > 0 ? 0 : alpha);
  if (fade > 0) engine::transition::to(Value(blocker), Table::make({{"alpha", alpha}, {"time", fade}}));
  frame->set("blocker", Value(blocker));
  Value action = p->get("blockerAction"), onClose = p->get("onClose");
  bool closeOnTouch = p->get("closeOnTouchBlocker").truthy();
  std::weak_ptr<engine::DisplayObject> weakBlocker = blocker;
  blocker->addEventListener("touch", Value(engine::fn([=](const Args& a) {
                              auto b = weakBlocker.lock();
                              TableRef ev = engine::arg(a, 0).table();
                              if (!b || !ev || b->get("closing").truthy() || ev->str("phase") != "ended") return Value(true);
                              auto d = weakDialog.lock();
                              if (action.isFunction()) action.call({d ? Value(ObjRef(d)) : Value()});
                              if (!closeOnTouch) return Value(true);
                              nextFrame([weakFrame, weakDialog, onClose] {
                                auto f = weakFrame.lock();
                                if (!f || !f->isValid()) return;
                                if (!onClose.isFunction()) return close(f);
                                auto closer = engine::fn([weakFrame] { close(weakFrame.lock()); });
                                auto dl = weakDialog.lock();
                                onClose.call({dl ? Value(ObjRef(dl)) : Value(), Value(closer)});
                              });
                              return Value(true);
                            })));

  // The soft shadow: the body's outline in the shadow colour, drawn once and blurred.
  if (p->get("softShadow").truthy()) {
    auto snap = engine::newSnapshot(dialog, fullw, fullh);
    if (!snap || !body(snap->group(), true, colorOf(p->get("softShadowFill"), _K_))) {
      engine::logLine("dialogs: the shadow cannot be drawn; no dialog made");
      engine::removeObject(frame);
      return nullptr;
    }
    double blur = p->num("softShadowBlur", 4), sigma = p->num("softShadowSigma", 140);
    snap->setBlur(engine::BlurParams{static_cast<int>(blur), static_cast<int>(blur), sigma, sigma});
    fitShadow(*snap, static_cast<int>(blur));
    snap->invalidate();
    snap->setAlpha(p->num("softShadowAlpha", 0.5));
    snap->setPosition(p->num("softShadowOX", 2), p->num("softShadowOY", 2));
    frame->set("shadow", Value(ObjRef(snap)));
  }
  if (!body(dialog, false, colorOf(p->get("fill"), _W_))) {
    engine::logLine("dialogs: a body image is missing; no dialog made");
    engine::removeObject(frame);
    return nullptr;
  }
  dialog->toFront();
  return dialog;
}

}  // namespace mirn::dialogs

// ---- the table forms ---------------------------------------------------------------------------
#include "mirn2/extras/dialogs/dialogs.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"

namespace mirn::dialogs {

TableRef dialogsTable() {
  TableRef k = kit();
  TableRef d = k->get("dialogs").table();
  if (!d) {
    d = Table::make();
    k->set("dialogs", Value(d));
  }
  return d;
}

TableRef dialogTable(Creator make) {
  auto t = Table::make();
  // create(group, x, y, params) by name: x and y only as numbers (anything else centres the
  // dialog); nil when nothing was made.
  bind::add(t, {
      {"create", bind::fn([make](const GroupRef& g, const bind::NumberOnly& x, const bind::NumberOnly& y,
                                 const TableRef& params) { return make(g, x, y, params); })},
  });
  return t;
}

bool registerDialogModule(const char* name, Creator make) {
  std::string field = name;
  return engine::registerModule("mirn2/extras/dialogs/" + field, [field, make] {
    TableRef t = dialogTable(make);
    dialogsTable()->set(field, Value(t));
    return Value(t);
  });
}

}  // namespace mirn::dialogs
