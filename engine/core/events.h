// Listener lists and the global runtime dispatcher. Synchronous and re-entrant; a listener
// removed while an event is being dispatched is not called again, one added is called from
// the next dispatch on.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/value.h"

namespace engine {

// A listener is a function (called with the event) or a table or display object whose field
// named like the event holds a function (called with the listener and the event).
class Dispatcher {
 public:
  // Adding a listener that is already there for the name does nothing.
  void add(std::string_view name, const Value& listener);
  void remove(std::string_view name, const Value& listener);
  bool has(std::string_view name, const Value& listener) const;
  bool hasAny(std::string_view name) const;
  size_t count(std::string_view name) const;
  // Calls the listeners of event.name in order of registration. With stopOnTrue the first
  // truthy answer stops the dispatch and is returned; otherwise the last answer is.
  Value dispatch(const TableRef& event, bool stopOnTrue = false);
  void clear();
  std::vector<std::string> names() const;

 private:
  struct Entry {
    Value listener;
    bool removed = false;
  };
  struct List {
    std::vector<Entry> entries;
    int depth = 0;
    bool dirty = false;
  };
  std::unordered_map<std::string, List> lists_;
};

// Calls one listener for an event, the way a dispatcher would.
Value callListener(const Value& listener, const TableRef& event, std::string_view name);

// The application-wide dispatcher ("Runtime"): enterFrame, system, key, orientation,
// and every named event the kit posts.
Dispatcher& runtime();

}  // namespace engine
