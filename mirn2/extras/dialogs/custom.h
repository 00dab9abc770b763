// Dialog frames whose body is one image given by the caller (module
// mirn2/extras/dialogs/custom, `dialogs.custom` of the kit table). The parameters are those
// of basic (without style), plus trayImage (required: the body, sized width by height) and
// shadowImage (required with softShadow: the shadow's shape, sized likewise).
#pragma once
#include <optional>

#include "mirn2/extras/dialogs/frame.h"

namespace mirn::dialogs::custom {

// The dialog group; nullptr (with a diagnostic, nothing left behind) without its images.
GroupRef create(const GroupRef& group = nullptr, std::optional<double> x = std::nullopt,
                std::optional<double> y = std::nullopt, const TableRef& params = nullptr);

TableRef moduleTable();

}  // namespace mirn::dialogs::custom
