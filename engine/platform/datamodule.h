// Data modules: tables kept as table text (engine/core/tabletext.h) in the resource folder and
// loaded by a dotted path, once per run. "levels.world1.one" is the file
// "levels/world1/one.lua" of the resource folder (the map editor's export names its files so).
// The text is read as data, never run.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace engine {

// The module's table, shared by every caller (treat it as read-only; copy before changing).
// Dots and slashes both separate the path's parts; an empty part (so "..", a leading or
// trailing separator, an absolute path) or a backslash is refused. A missing file or a
// reading error gives nil, a diagnostic and err; failures are not kept, successes are.
Value requireData(const std::string& dottedPath, std::string* err = nullptr);
// The file a dotted path names, relative to the resource folder; "" when refused.
std::string dataModuleFile(const std::string& dottedPath);
// Forgets every loaded data module (tests).
void clearDataModules();

}  // namespace engine
