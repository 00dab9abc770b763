// The interface object easyIFC: one table holding the members of the button, slider/table-bound,
// effects, label and button-utility libraries (by reference, so the preset catalogues are the
// libraries' own), the default presets, and isInBounds. Module "mirn2/core/interfaces/load",
// the core loader's last step.
#pragma once
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace mirn::ifc {

// The member modules in copy order.
const std::vector<std::string>& interfaceModules();
// The kit's easyIFC table (built by loading this module; loads it when needed).
engine::TableRef easyIFC();

}  // namespace mirn::ifc
