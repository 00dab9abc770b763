// A collision calculator for platform-style games (module scripts/myCC): colliders player,
// wall, trigger, coin, gate and platform, the player colliding with the five others.
#pragma once
#include "engine/core/value.h"

namespace zv::myCC {

// The calculator table (as mirn::cc::newCalculator makes it), built once at the module's load.
engine::TableRef calculator();

}  // namespace zv::myCC
