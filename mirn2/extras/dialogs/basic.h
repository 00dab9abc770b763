// Dialog frames with a nine-piece body from the kit's images (module
// mirn2/extras/dialogs/basic, `dialogs.basic` of the kit table): a dimmed blocker that
// swallows touches, an optional soft blurred shadow, and an empty dialog group at x, y for
// the caller's content.
//
//   auto d = mirn::dialogs::basic::create(nullptr, std::nullopt, std::nullopt,
//                                          Table::make({{"softShadow", true}, {"closeOnTouchBlocker", true}}));
//   engine::newText(d, ...);                    // content goes into the dialog group
//   mirn::dialogs::close(d->get("frame"));      // or frame.close() in the table form
//
// params: width, height (half the visible area), fill (white), blockerFill (black),
// blockerAlpha (0.5), blockerAlphaTime (0 ms: no fades), blockerAction(dialog),
// closeOnTouchBlocker, onClose(dialog, close), softShadow, softShadowFill (black),
// softShadowOX/OY (2, 2), softShadowBlur (4), softShadowSigma (140), softShadowAlpha (0.5),
// style (1).
#pragma once
#include <optional>
#include <set>
#include <string>

#include "mirn2/extras/dialogs/frame.h"

namespace mirn::dialogs::basic {

// The dialog group, or nullptr (with a diagnostic) when a frame image is missing.
GroupRef create(const GroupRef& group = nullptr, std::optional<double> x = std::nullopt,
                std::optional<double> y = std::nullopt, const TableRef& params = nullptr);
// The pieces a shadow at offset (ox, oy) needs: those that can show beside the body
// ("top", "bottom", "left", "right", "center", "ul", "ur", "ll", "lr").
std::set<std::string> shadowPieces(double ox, double oy);

TableRef moduleTable();

}  // namespace mirn::dialogs::basic
