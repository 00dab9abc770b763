// Event listeners and dispatch: the runtime's named events and each object's own, with
// listeners added or removed during a dispatch taking effect after it.
#include "engine/core/events.h"

#include "engine/core/log.h"

#include <algorithm>

namespace engine {

// Keeps one list of listeners per event name and calls them in order, while letting a listener
// change the lists from inside a call. Each list counts the dispatches running on it in depth;
// while that is above zero, entries are only marked removed and dirty records that a sweep is due.
// The outermost dispatch() does the sweep. reportCallbackError() feeds errors back through the
// shared runtime() dispatcher.
void Dispatcher::add(std::string_view name, const Value& listener) {
  if (listener.isNil()) return;
  auto& l = lists_[std::string(name)];
  for (auto& e : l.entries)
    if (!e.removed && e.listener == listener) return;
  l.entries.push_back({listener, false});
}

void Dispatcher::remove(std::string_view name, const Value& listener) {
  auto it = lists_.find(std::string(name));
  if (it == lists_.end()) return;
  auto& l = it->second;
  for (auto& e : l.entries)
    if (!e.removed && e.listener == listener) {
      e.removed = true;
      l.dirty = true;
    }
  // Erasing during a dispatch would shift the entries under its loop index, so then the marks are
  // left for dispatch() to sweep.
  if (l.depth == 0 && l.dirty) {
    std::erase_if(l.entries, [](const Entry& e) { return e.removed; });
    l.dirty = false;
    // This invalidates l as well as the iterator, so nothing may use the list afterwards.
    if (l.entries.empty()) lists_.erase(it);
  }
}

bool Dispatcher::has(std::string_view name, const Value& listener) const {
  auto it = lists_.find(std::string(name));
  if (it == lists_.end()) return false;
  for (auto& e : it->second.entries)
    if (!e.removed && e.listener == listener) return true;
  return false;
}

bool Dispatcher::hasAny(std::string_view name) const { return count(name) > 0; }

size_t Dispatcher::count(std::string_view name) const {
  auto it = lists_.find(std::string(name));
  if (it == lists_.end()) return 0;
  size_t n = 0;
  for (auto& e : it->second.entries) n += !e.removed;
  return n;
}

Value callListener(const Value& listener, const TableRef& event, std::string_view name) {
  if (listener.isFunction()) return listener.call({Value(event)});
  if (listener.isTable() || listener.isObject()) {
    Value m = listener.get(Value(name));
    // A method-style listener gets itself as first argument. A value that is neither callable nor
    // holds a function under the event's name yields nil.
    if (m.isFunction()) return m.call({listener, Value(event)});
  }
  return Value();
}

Value Dispatcher::dispatch(const TableRef& event, bool stopOnTrue) {
  if (!event) return Value();
  std::string name = event->str("name");
  auto it = lists_.find(name);
  if (it == lists_.end()) return Value();
  // The list stays where it is while listeners run: a rehash keeps elements in place, and
  // remove() and clear() never erase a list that is being dispatched.
  List& l = it->second;
  // Fixing the count here leaves out listeners added during this dispatch. It stays a valid bound
  // because the list cannot shrink while depth is above zero. A listener removed and added again
  // midway gets a new entry past n, so it waits for the next dispatch.
  size_t n = l.entries.size();
  ++l.depth;
  Value last;
  for (size_t i = 0; i < n; ++i) {
    if (l.entries[i].removed) continue;
    Value listener = l.entries[i].listener;  // copy: the list may grow while it runs
    last = callListener(listener, event, name);
    if (stopOnTrue && last.truthy()) break;
  }
  // With a nested dispatch of the same event depth goes 1, 2, 1, 0, and only the last step sweeps,
  // when no loop is indexing the entries.
  if (--l.depth == 0 && l.dirty) {
    std::erase_if(l.entries, [](const Entry& e) { return e.removed; });
    l.dirty = false;
  }
  return last;
}

void Dispatcher::clear() {
  for (auto& [k, l] : lists_) {
    for (auto& e : l.entries) e.removed = true;
    // Lists in use survive the erase below, so they need the marks to silence their remaining
    // listeners and the flag to get swept.
    l.dirty = true;
  }
  std::erase_if(lists_, [](const auto& kv) { return kv.second.depth == 0; });
}

std::vector<std::string> Dispatcher::names() const {
  std::vector<std::string> out;
  for (auto& [k, l] : lists_)
    for (auto& e : l.entries)
      if (!e.removed) {
        out.push_back(k);
        break;
      }
  return out;
}

Dispatcher& runtime() {
  static Dispatcher d;
  return d;
}

void reportCallbackError(std::string_view where, std::string_view what) {
  logLine(std::string("error in ") + std::string(where) + ": " + std::string(what));
  static bool reporting = false;
  // An error reported while an "unhandledError" listener runs is logged but not dispatched again,
  // which stops endless recursion.
  if (reporting || !runtime().hasAny("unhandledError")) return;
  reporting = true;
  struct Reset {
    // The destructor lowers the flag on every way out of the function, so later errors are
    // dispatched again.
    ~Reset() { reporting = false; }
  } reset;
  try {
    runtime().dispatch(Table::make({{"name", "unhandledError"}, {"errorMessage", std::string(what)}, {"where", std::string(where)}}));
  } catch (...) {
    logLine("error in unhandledError listener");
  }
}

}  // namespace engine
