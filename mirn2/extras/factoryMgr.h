// A registry of factory modules by name (module "mirn2/extras/factoryMgr"): objects are made,
// initialised and reset through it. A factory module's table has new(group, x, y, params) and
// may have init(params), reset(params), newChip(name, group, x, y, params) and
// newPiece(name, group, x, y, params).
//
//   mirn::factoryMgr::registerFactory("coin", "scripts/factories/coin");
//   auto c = mirn::factoryMgr::newObject("coin", view, 100, 200);
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::factoryMgr {

using engine::GroupRef;
using engine::TableRef;
using engine::Value;

// Loads the module and keeps it under name (replacing an earlier one). A module that cannot be
// loaded raises std::runtime_error with the loading error.
void registerFactory(const std::string& name, const std::string& path);
// Without a name (nil): every registered factory's init, in registration order.
void init(const Value& name, const TableRef& params = nullptr);
void reset(const Value& name, const TableRef& params = nullptr);
// The factory's result; nil (and a diagnostic) for an unknown name. A null group is the stage.
Value newObject(const Value& name, const GroupRef& group = nullptr, double x = 0, double y = 0,
                const TableRef& params = nullptr);
Value newChip(const Value& name, const GroupRef& group = nullptr, double x = 0, double y = 0,
              const TableRef& params = nullptr);
Value newPiece(const Value& name, const GroupRef& group = nullptr, double x = 0, double y = 0,
               const TableRef& params = nullptr);
// The factory module, nil when there is none.
Value get(const Value& name);

}  // namespace mirn::factoryMgr
