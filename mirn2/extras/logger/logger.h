// The standalone logger (module mirn2/extras/logger/logger): the kit's logger set up as soon as
// the module loads, with no `activate`. The module's value is its table, which stays out of the
// kit table. It places its viewer by layout values of its own, computed from the engine's content
// size when it loads, draws the viewer's lines at size 14, and leaves the global print alone:
// only its own lines (dump, print_r, unhandled errors) and what callers hand to its print are
// logged. Nothing in the kit loads it; a caller names it.
#pragma once
#include "mirn2/extras/logger.h"

namespace mirn::logger {

inline constexpr double kStandaloneTextSize = 14;

// The standalone logger; set up when its module loads.
Logger& standalone();

}  // namespace mirn::logger
