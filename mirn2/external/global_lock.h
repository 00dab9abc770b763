// The global lock (module mirn2/external/global_lock): turns the creation of new keys in a
// table, meant for the kit's global table, into an error, so a misspelt or undeclared global
// shows itself at the write. Keys "_" and those beginning with "__" stay allowed.
#pragma once
#include "engine/core/value.h"

namespace mirn::global_lock {

using engine::TableRef;
using engine::Value;

// The table's new-key handler becomes lock_new_index (unlock_new_index); its other handlers stay.
void GLOBAL_lock(const TableRef& t);
void GLOBAL_unlock(const TableRef& t);
// The handlers: store "_" and "__..." keys; any other key unlocks the global table and throws
// std::runtime_error "GLOBALS are locked -- <key> must be declared local or prefix with '__' for globals."
void lock_new_index(const TableRef& t, const Value& key, Value v);
void unlock_new_index(const TableRef& t, const Value& key, Value v);

}  // namespace mirn::global_lock
