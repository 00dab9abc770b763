// The platform-game collision calculator.
#include "scripts/myCC.h"

#include "engine/core/modules.h"
#include "mirn2/core/cc.h"

namespace zv::myCC {

namespace {
engine::TableRef build() {
  mirn::cc::Calculator calc(mirn::cc::newCalculator());
  calc.addNames({"player", "wall", "trigger", "coin", "gate", "platform"});
  // Declared from the player's side only; no pair among the other five is set up.
  calc.collidesWith("player", {"wall", "trigger", "coin", "gate", "platform"});
  return calc.table();
}

const bool registered = engine::registerModule("scripts/myCC", [] { return engine::Value(build()); });
}  // namespace

// Fetched through require, so callers get the module's table; null if the module's value is not a
// table.
engine::TableRef calculator() {
  engine::Value v = engine::require("scripts/myCC");
  return v.isTable() ? v.table() : nullptr;
}

}  // namespace zv::myCC
