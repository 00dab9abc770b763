// Button conveniences (module "mirn2/core/interfaces/button_utils", copied into easyIFC): a
// developer tool that scans a folder of button images and writes a preset file registering one
// preset per image set, the reader that registers a written file's presets again, and a row
// layout for buttons.
//
//   mirn::ifc::generateButtonPresets(Table::make({{"images", "images/buttons/"}, {"prefix", "ui"}}));
//   mirn::ifc::loadButtonPresets("scripts/presets_gen");    // later, in the app
//   mirn::ifc::positionButtons({play, options, quit});
#pragma once
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::ifc {

using engine::GroupRef;
using engine::TableRef;

// Keys of params: base, mgr ("mirn2.core.interfaces.buttons"), images ("images/buttons/"),
// prefix, saveFile ("scripts/presets_gen"); both paths relative to the resource directory.
// A folder or file that climbs out of the resource directory is refused (false), as are image
// names holding a line break (skipped). The file is written whole and atomically.
bool generateButtonPresets(const TableRef& params = nullptr, bool debugEn = false);

// Reads a generated preset file (relative to the resource directory unless absolute) as data
// and registers its presets. Only the statements the generator writes are accepted; anything
// else refuses the whole file (false, a diagnostic naming the line, nothing registered).
bool loadButtonPresets(const std::string& file);

// One row across the screen: gap = floor((fullw - n * bw) / (n + 1)) unless tween is given (a
// negative tween means "compute it"); with params the buttons move there animated (time 500,
// out-back, unless given; the caller's record keeps the keys written into it).
inline constexpr double kEvenGaps = -1;  // the gaps computed
void positionButtons(const std::vector<GroupRef>& buttons, double tween = kEvenGaps, const TableRef& params = nullptr);

}  // namespace mirn::ifc
