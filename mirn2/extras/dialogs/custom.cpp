// The one-image dialog body.
#include "mirn2/extras/dialogs/custom.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/extras/dialogs/dialogs.h"

namespace mirn::dialogs::custom {

using engine::Table;
using engine::Value;

// Checks the image names first, then leaves the frame to createFrame, which calls the lambda for
// the shadow, if wanted, and then for the body.
GroupRef create(const GroupRef& group, std::optional<double> x, std::optional<double> y, const TableRef& paramsIn) {
  TableRef p = paramsIn ? paramsIn : Table::make();
  // Plain names, not a structured binding: the lambda below captures them.
  const double w = bodySize(p).first, h = bodySize(p).second;
  // A value that is not a string counts as missing.
  std::string tray = p->get("trayImage").isString() ? p->str("trayImage") : "";
  std::string shadowImg = p->get("shadowImage").isString() ? p->str("shadowImage") : "";
  // Returning before createFrame means no group exists yet to clean up. shadowImage matters only
  // when softShadow is set.
  if (tray.empty() || (p->get("softShadow").truthy() && shadowImg.empty())) {
    engine::logLine("dialogs.custom: trayImage (and shadowImage with softShadow) required; no dialog made");
    return nullptr;
  }
  return createFrame(group, x, y, p, [=](const GroupRef& into, bool shadow, const engine::Color& fill) {
    // Shadow and body share one size, so the shadow keeps the body's outline whatever the image's
    // own dimensions.
    auto img = engine::newImageRect(into, shadow ? shadowImg : tray, engine::Dir::Resource, w, h);
    if (!img) return false;
    img->setFillColor(fill);
    if (!shadow) into->set("_img", Value(ObjRef(img)));
    return true;
  });
}

TableRef moduleTable() { return dialogTable(create); }

namespace {
const bool reg = registerDialogModule("custom", create);
}  // namespace

}  // namespace mirn::dialogs::custom
