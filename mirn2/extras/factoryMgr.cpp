// The factory registry: a table from name to module, in registration order.
#include "mirn2/extras/factoryMgr.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::factoryMgr {

using engine::Args;
using engine::ObjRef;
using engine::Table;

namespace {
// Keeps one process-wide table of factories and forwards calls to the functions their modules
// define, so C++ callers and the script module share the same registrations. init and reset go
// through each(), the three creating calls through make(). A factory must be registered before it
// can be reached by name: for these five calls an unknown name is logged and nothing runs, without
// an exception.
TableRef& registry() {
  static TableRef t = Table::make();
  return t;
}
std::string nameText(const Value& n) { return n.isNil() ? "nil" : n.toString(); }

// Calls field of every factory (no name) or of the named one.
void each(const char* field, const char* op, const Value& name, const TableRef& params) {
  Value p = params ? Value(params) : Value();
  if (name.isNil()) {
    registry()->each([&](const Value&, const Value& f) {
      // A factory without this function is passed over silently, so init and reset stay optional.
      if (Value fn = f.get(field); fn.isFunction()) fn.call({p});
    });
    return;
  }
  Value f = registry()->get(name);
  if (f.isNil()) {
    engine::logLine(std::string("factorMgr.") + op + "() - Unknown factory: " + nameText(name));
    return;
  }
  if (Value fn = f.get(field); fn.isFunction()) fn.call({p});
}

// op is both the function looked up in the factory and the name written to the log. With passName
// the factory's name goes first: newChip runs fn(name, group, x, y, params), new runs fn(group, x,
// y, params).
Value make(const char* op, const Value& name, bool passName, const GroupRef& group, double x, double y,
           const TableRef& params) {
  Value f = name.isNil() ? Value() : registry()->get(name);
  if (f.isNil()) {
    engine::logLine(std::string("factorMgr.") + op + "() - Unknown factory: " + nameText(name));
    return Value();
  }
  Value fn = f.get(op);
  // A known factory that lacks op also gives nil, but without the log line an unknown name gets.
  if (!fn.isFunction()) return Value();
  Value g = Value(ObjRef(group ? group : engine::stage()));
  Value p = params ? Value(params) : Value();
  if (passName) return fn.call({name, g, Value(x), Value(y), p});
  return fn.call({g, Value(x), Value(y), p});
}
}  // namespace

void registerFactory(const std::string& name, const std::string& path) {
  bool ok = true;
  std::string err;
  Value m = engine::require(path, &ok, &err);
  // Throwing before set() leaves a factory already held under this name in place when the new
  // module fails to load.
  if (!ok) throw std::runtime_error(err);
  registry()->set(name, m);
}

void init(const Value& name, const TableRef& params) { each("init", "init", name, params); }
void reset(const Value& name, const TableRef& params) { each("reset", "reset", name, params); }
Value newObject(const Value& name, const GroupRef& group, double x, double y, const TableRef& params) {
  return make("new", name, false, group, x, y, params);
}
Value newChip(const Value& name, const GroupRef& group, double x, double y, const TableRef& params) {
  return make("newChip", name, true, group, x, y, params);
}
Value newPiece(const Value& name, const GroupRef& group, double x, double y, const TableRef& params) {
  return make("newPiece", name, true, group, x, y, params);
}
// Logs nothing for an unknown name, so it can be used to test whether a factory is registered.
Value get(const Value& name) { return name.isNil() ? Value() : registry()->get(name); }

namespace {
const bool reg = engine::registerModule("mirn2/extras/factoryMgr", [] {
  auto t = Table::make();
  // Called on the table or plainly: a leading table argument that is this module is skipped.
  auto self = std::make_shared<std::weak_ptr<Table>>();
  // self is empty at this point and is filled once the functions are added. It is weak because the
  // table holds these functions: a strong reference would close a cycle and the table would never
  // be freed.
  auto onSelf = [self](engine::FnRef typed) {
    return engine::fn([self, typed](const Args& a) {
      // The comparison is by identity, so any other table in first place stays an argument. Both
      // get(module, "coin") and get("coin") reach the typed function as ("coin").
      const bool skip = !a.empty() && a[0].table() && a[0].table() == self->lock();
      return typed->call(skip ? Args(a.begin() + 1, a.end()) : a);
    });
  };
  using bind::Printed;
  bind::add(t, {
      // The name and the path are any value as printed, nil as "nil".
      {"register", onSelf(bind::fn([](const Printed& name, const Printed& path) { registerFactory(name, path); }))},
      {"init", onSelf(bind::fn(init))},
      {"reset", onSelf(bind::fn(reset))},
      {"new", onSelf(bind::fn(newObject))},
      {"newChip", onSelf(bind::fn(newChip))},
      {"newPiece", onSelf(bind::fn(newPiece))},
      {"get", onSelf(bind::fn(get))},
  });
  *self = t;
  kit()->set("factoryMgr", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::factoryMgr
