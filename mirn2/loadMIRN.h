// The kit's entry point: the kit table, init (core, extras, external and logic modules in their
// fixed orders), the frame clock and orientation tracking.
//
// C++ conventions of the kit (every header of mirn2/core follows them):
//  - Everything lives in namespace mirn; kit globals (w, h, _W_, onSimulator, ...) are variables
//    there, never in the global namespace.
//  - A script library extended by the kit is a sub-namespace: string -> mirn::str,
//    table -> mirn::tbl, io -> mirn::io, math -> mirn::math. So string.split is mirn::str::split,
//    table.save is mirn::tbl::save. Typed C++ callers call those directly.
//  - The dynamic form of each library is a table of function values, library("string") etc.;
//    the extension modules install their functions there, so code that reaches functions by
//    name (and the measurement, and html5 mode) sees what is installed.
//  - Each module registers itself with engine::registerModule under its path and stores its
//    table in the kit table (kit()) under the field name it is known by.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace mirn {

// Loads a module by path, the way engine::require does (ok false and err set on failure).
using Requirer = std::function<engine::Value(const std::string& path, bool* ok, std::string* err)>;
// The plain requirer: engine::require.
engine::Value plainRequire(const std::string& path, bool* ok = nullptr, std::string* err = nullptr);
// Loads one module through r. One of the kit's own paths that this build does not have yet is
// skipped with a diagnostic (true, out untouched); any other unknown path, and a failed load,
// give false with the load error in err. out receives the module's value.
bool loadModule(const Requirer& r, const std::string& path, std::string* err = nullptr,
                engine::Value* out = nullptr);

// The kit table "mirn": created empty on first use, by whichever kit module comes first;
// loading mirn2/loadMIRN adds getVersion and init to it and keeps what modules put there.
engine::TableRef kit();
// The kit's globals by name (HTML5_MODE, w, _W_, ...): counted by the load measurement and
// cleared by unrequire; the typed variables in namespace mirn are what C++ code reads.
engine::TableRef globals();
void setGlobal(const std::string& name, engine::Value v);
// A script library the kit extends ("string", "table", "io", "math", "display", "transition").
engine::TableRef library(std::string_view name);

// Set by init: true only when the parameter html5 is exactly true.
extern bool HTML5_MODE;

std::string getVersion();  // "2020.06.29"
// The kit start (first call only; later calls return at once). Fills the defaults into params
// (nullptr counts as an empty table). Returns true when the kit is initialised; false when a
// module failed to load (the load error is logged; the kit stays not initialised). Module
// paths that this build does not contain are skipped with a diagnostic.
bool init(const engine::TableRef& params = nullptr);
bool initialised();

std::string gameFont();
int debugLevel();
double getDT();
long long getFrame();
std::string orientation();

// The system font name used when init is given no gameFont.
inline constexpr const char* kSystemFont = "native.systemFont";

}  // namespace mirn
