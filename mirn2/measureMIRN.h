// Load measurement: loads a module like the plain requirer and prints the memory it added and
// the kit globals it defined; summary() prints the total since this module loaded.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::measure {

engine::Value measure_require(const std::string& path, bool* ok = nullptr, std::string* err = nullptr);
void summary();

// The report lines, exposed so their layout can be checked.
std::string moduleLine(const std::string& path, double growthKB, long long newGlobals);
std::string totalLine(double growthKB);

}  // namespace mirn::measure
