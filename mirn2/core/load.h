// The core loader: loads the kit's core modules in their one fixed order and assembles the
// kit's display table. Later modules capture what they need at their own load, so the order
// here is part of the kit's contract.
#pragma once
#include <string>
#include <vector>

#include "mirn2/loadMIRN.h"

namespace mirn {

// The core modules in load order (the io additions only outside html5 mode; the four display
// modules are separate, below).
std::vector<std::string> coreOrder(bool html5);
// Modules whose public fields make up the kit's display table, in copy order.
const std::vector<std::string>& displayModules();

// Loads the core with r. Paths this build does not contain are skipped with a diagnostic;
// a module that fails to load stops the core with false and the error in *err.
bool loadCore(const Requirer& r, std::string* err = nullptr);

}  // namespace mirn
