// The behaviour registry (module mirn2/extras/behaviors): attaches behaviours (small modules
// giving an object listeners for its own and for global events) to display objects through one
// dispatcher per event name, and keeps on the object a record, `_behaviors`, whose `alive` flag
// silences every dispatcher once the object is gone. Loading it replaces the engine's removal
// function for the whole app by one that removes the object and then marks its record dead.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::behaviors {

using engine::TableRef;
using engine::Value;

// The folder behaviour modules are looked up in ("scripts/behaviors" at load; "scripts" when
// none is given).
inline constexpr const char* kDefaultPath = "scripts";
void setPath(const std::string& path = kDefaultPath);
const std::string& path();

// Attaches the behaviour `name` (module path()/name) with its settings (a table, or text
// "speed = 10, loop = false"). obj, or false when the behaviour cannot be made. A name holding
// "/" or ".." is refused: behaviours come from their own folder only.
Value add(const Value& obj, const std::string& name, const Value& settings = Value());
void addEventListener(const Value& obj, const std::string& name, const Value& listener);
void addRuntimeEventListener(const Value& obj, const std::string& name, const Value& listener);

// Settings text to a table: pieces split at commas or line feeds, each "key = value" with true,
// false and numbers converted; pieces without "=" are skipped.
TableRef parseSettings(const std::string& text);

// The removal that loading the module installs.
void remove(const engine::ObjRef& obj);

}  // namespace mirn::behaviors
