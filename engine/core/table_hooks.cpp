// Table hooks: where they are kept, their set-up, and the raw read and write the handlers use
// to pass them by.
//
// A table with hooks has its TableHooks in a map keyed by the table, so plain tables carry
// nothing for them but two flags in their padding. The map is shared by every thread that makes
// tables, so it is guarded; only tables with hooks ever reach it.
//
// This code lives apart from value.cpp on purpose. There, the raw read's extra copies of a
// Value tipped the compiler's inlining budget: it stopped inlining the Value copy into the list
// read, Table::get(int), and every list hit became a call (about 10% on
// bench/table_timer_bench.cpp). The two handler calls, missing() and newKeyHandled(), stay in
// value.cpp beside get and set: seeing their bodies lets the compiler know they leave the key
// alone, which keeps the plain paths around those calls as short as before.
#include <mutex>
#include <unordered_map>

#include "engine/core/value.h"

namespace engine {

namespace {

struct HookStore {
  std::mutex mutex;
  std::unordered_map<const Table*, std::unique_ptr<TableHooks>> byTable;
};

// Never destroyed, so tables that outlive static destruction can still drop their hooks.
HookStore& store() {
  static HookStore* s = new HookStore;
  return *s;
}

}  // namespace

TableHooks* Table::hooksOf() const {
  HookStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.byTable.find(this);
  return it == s.byTable.end() ? nullptr : it->second.get();
}

void Table::dropHooks() noexcept {
  std::unique_ptr<TableHooks> gone;
  {
    HookStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.byTable.find(this);
    if (it == s.byTable.end()) return;
    gone = std::move(it->second);
    s.byTable.erase(it);
  }
  // Freed outside the lock: the handlers may hold the last reference to other tables with hooks.
}

TableHooks& Table::ensureHooks() {
  HookStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& slot = s.byTable[this];
  if (!slot) slot = std::make_unique<TableHooks>();
  hooksKept_ = true;
  hooked_ = true;
  return *slot;
}

Value Table::rawGet(const Value& key) const {
  const Value* v = slot(key);
  return v ? *v : Value();
}

void Table::rawSet(const Value& key, Value v) {
  // The plain set with the hooks put aside: nothing the set does can reach a handler. They are
  // back afterwards even when the set throws.
  struct PutAside {
    Table& t;
    bool was;
    ~PutAside() { t.hooked_ = was; }
  } aside{*this, hooked_};
  hooked_ = false;
  set(key, std::move(v));
}

}  // namespace engine
