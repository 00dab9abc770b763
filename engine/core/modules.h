// The module registry: each module path ("mirn2/core/functions", "scripts/game") has a load
// function; require() runs it once and keeps its value, so what loads when is observable.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace engine {

using ModuleLoader = std::function<Value()>;

// Registers (or replaces) the loader of a path. Returns true so it can initialise a static.
bool registerModule(const std::string& path, ModuleLoader loader);
bool moduleKnown(const std::string& path);
bool moduleLoaded(const std::string& path);
// Loads a module once. An unknown path, or a loader that throws, is a load error:
// ok is false, err holds the reason, and nothing is kept.
Value require(const std::string& path, bool* ok = nullptr, std::string* err = nullptr);
// Forgets a loaded module's value, so the next require() runs its loader again.
void unrequire(const std::string& path);
// Registered paths that start with prefix, in byte order.
std::vector<std::string> modulesUnder(const std::string& prefix);
// The order in which modules finished loading (for tests and the load measurement).
const std::vector<std::string>& loadOrder();
// The module whose loader is running now (the innermost one), or the empty text.
const std::string& loadingModule();

}  // namespace engine
