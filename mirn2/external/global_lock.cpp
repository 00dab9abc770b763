// The global lock, on the engine tables' new-key handler.
#include "mirn2/external/global_lock.h"

#include <stdexcept>

#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::global_lock {

using engine::Args;
using engine::Table;

namespace {
// Switches a table between refusing and accepting new keys by replacing its new-key handler. Each
// handler is wrapped once, on first use, and that one function object serves every table as well
// as the published global names.
const engine::FnRef& lockHandler() {
  static const engine::FnRef h = bind::fn(lock_new_index);
  return h;
}
const engine::FnRef& unlockHandler() {
  static const engine::FnRef h = bind::fn(unlock_new_index);
  return h;
}
}  // namespace

void GLOBAL_lock(const TableRef& t) {
  // A null table is ignored. Existing keys are untouched, since the handler concerns new ones.
  if (t) t->ensureHooks().newIndex = lockHandler();
}

void GLOBAL_unlock(const TableRef& t) {
  if (t) t->ensureHooks().newIndex = unlockHandler();
}

void lock_new_index(const TableRef& t, const Value& key, Value v) {
  const std::string& k = key.asString();  // a number key counts as one without "__"
  if (key.isString() && (k == "_" || k.starts_with("__"))) {
    // rawSet stores without consulting the handler, which a normal write of a new key would enter
    // again.
    if (t) t->rawSet(key, std::move(v));
    return;
  }
  // This acts on globals(), which need not be t. After one refusal new globals are accepted until
  // GLOBAL_lock is called again.
  GLOBAL_unlock(globals());
  throw std::runtime_error("GLOBALS are locked -- " + key.toString() +
                           " must be declared local or prefix with '__' for globals.");
}

void unlock_new_index(const TableRef& t, const Value& key, Value v) {
  if (t) t->rawSet(key, std::move(v));
}

namespace {
const bool reg = engine::registerModule("mirn2/external/global_lock", [] {
  const Value lock(bind::fn(GLOBAL_lock)), unlock(bind::fn(GLOBAL_unlock));
  setGlobal("GLOBAL_lock", lock);
  setGlobal("GLOBAL_unlock", unlock);
  setGlobal("lock_new_index", Value(lockHandler()));
  setGlobal("unlock_new_index", Value(unlockHandler()));
  auto t = Table::make();
  bind::add(t, {{"lock", lock}, {"unlock", unlock}});
  kit()->set("globals", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::global_lock
