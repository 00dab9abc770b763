// Table hooks: their set-up, and the raw read and write the handlers use to pass them by.
// These live apart from value.cpp on purpose. There, the raw read's extra copies of a Value
// tipped the compiler's inlining budget: it stopped inlining the Value copy into the list read,
// Table::get(int), and every list hit became a call (about 10% on bench/table_timer_bench.cpp).
// The two handler calls, missing() and newKeyHandled(), stay in value.cpp beside get and set:
// seeing their bodies lets the compiler know they leave the key alone, which keeps the plain
// paths around those calls as short as before.
#include "engine/value.h"

namespace engine {

Value Table::rawGet(const Value& key) const {
  const Value* v = slot(key);
  return v ? *v : Value();
}

TableHooks& Table::ensureHooks() {
  if (!hooks_) hooks_ = std::make_unique<TableHooks>();
  return *hooks_;
}

void Table::rawSet(const Value& key, Value v) {
  // The plain set with the hooks put aside: nothing the set does can reach a handler.
  auto hooks = std::move(hooks_);
  set(key, std::move(v));
  hooks_ = std::move(hooks);
}

}  // namespace engine
