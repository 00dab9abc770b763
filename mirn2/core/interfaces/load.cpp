// Assembly of easyIFC. The empty table is in the kit table before any member module loads, so
// a member that looks for easyIFC while it loads finds it.
#include "mirn2/core/interfaces/load.h"

#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/loadMIRN.h"

namespace mirn::ifc {

using engine::Table;
using engine::TableRef;
using engine::Value;

const std::vector<std::string>& interfaceModules() {
  static const std::vector<std::string> v = {"mirn2/core/interfaces/buttons", "mirn2/core/interfaces/sbc",
                                             "mirn2/core/interfaces/effects", "mirn2/core/interfaces/labels",
                                             "mirn2/core/interfaces/button_utils"};
  return v;
}

namespace {
const char* const kDefaultPresets = "mirn2/core/interfaces/presets/default/presets";

Value build() {
  auto ifc = Table::make();
  kit()->set("easyIFC", Value(ifc));
  for (auto& path : interfaceModules()) {
    Value m;
    std::string err;
    if (!loadModule(plainRequire, path, &err, &m)) throw std::runtime_error(err);
    if (auto t = m.table()) t->each([&](const Value& k, const Value& v) { ifc->set(k, v); });
  }
  bool ok = true;
  std::string err;
  engine::require(kDefaultPresets, &ok, &err);
  if (!ok) throw std::runtime_error(err);
  // A point (a table or an object with x and y) and the object whose bounds it is tested against.
  bind::add(ifc, {{"isInBounds", bind::fn(static_cast<bool (*)(const Value&, const Value&)>(mirn::display::pointInRect))}});
  return Value(ifc);
}

const bool reg = engine::registerModule("mirn2/core/interfaces/load", build);
}  // namespace

TableRef easyIFC() {
  engine::require("mirn2/core/interfaces/load");
  return kit()->sub("easyIFC");
}

}  // namespace mirn::ifc
