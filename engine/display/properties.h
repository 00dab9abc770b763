// A display class's by-name face: one table of {name, getter, setter} per class.
//
//   const PropertyTable<CircleObject>& circleProperties() {
//     static const PropertyTable<CircleObject> t{{
//         {"radius", [](const CircleObject& o, Value& out) { return out = o.radius(), true; },
//                    [](CircleObject& o, const Value& v) { if (v.isNumber()) o.setRadius(v.asNumber()); return true; }},
//     }};
//     return t;
//   }
//
// A getter answers true with the value, or false to let the key fall through (to the base
// class's table, then to the object's own fields); a missing getter means the name cannot be
// read by name. A setter answers true when the name is the object's own, whether or not the
// value could be used (a wrong kind is ignored, a read-only name swallows the write); a missing
// setter means a write goes on to the base class and then to the fields. Lookups go by the
// first letter, then by the whole name, so a read costs what a hand-written switch did.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace engine {

template <class T>
struct Property {
  std::string_view name;
  bool (*get)(const T& obj, Value& out) = nullptr;
  bool (*set)(T& obj, const Value& v) = nullptr;
};

// A setter for a name that cannot be written by name: the write is swallowed.
template <class T>
bool readOnly(T&, const Value&) {
  return true;
}

// A number property's setter: a value of another kind is ignored, but the name stays the object's.
template <class T, void (T::*Setter)(double)>
bool numberSetter(T& o, const Value& v) {
  if (v.isNumber()) (o.*Setter)(v.asNumber());
  return true;
}

// A method by name: a function bound to the object (weakly: a freed object makes the call do
// nothing, and so does a removed one where liveOnly), called as obj:m(...), so its arguments
// start after the object.
template <class T, class F>
Value methodOf(const T& o, F body, bool liveOnly = false) {
  std::weak_ptr<T> w = std::static_pointer_cast<T>(const_cast<T&>(o).weak_from_this().lock());
  return Value(fn([w, body, liveOnly](const Args& a) -> Value {
    auto s = w.lock();
    if (!s || (liveOnly && !s->isValid())) return Value();
    if constexpr (std::is_void_v<std::invoke_result_t<F, T&, const Args&>>) {
      body(*s, a);
      return Value();
    } else {
      return Value(body(*s, a));
    }
  }));
}

template <class T>
class PropertyTable {
 public:
  PropertyTable(std::initializer_list<Property<T>> props) : props_(props) {
    std::stable_sort(props_.begin(), props_.end(),
                     [](const Property<T>& a, const Property<T>& b) { return first(a.name) < first(b.name); });
    size_t i = 0;
    for (size_t c = 0; c <= 256; ++c) {
      start_[c] = static_cast<uint16_t>(i);
      while (i < props_.size() && first(props_[i].name) == c) ++i;
    }
  }

  bool get(const T& obj, std::string_view k, Value& out) const {
    const Property<T>* p = find(k);
    return p && p->get && p->get(obj, out);
  }
  bool set(T& obj, std::string_view k, const Value& v) const {
    const Property<T>* p = find(k);
    return p && p->set && p->set(obj, v);
  }
  // Every name the table holds, for tests and tools that list an object's face.
  std::vector<std::string_view> names() const {
    std::vector<std::string_view> out;
    for (const auto& p : props_) out.push_back(p.name);
    return out;
  }

 private:
  static size_t first(std::string_view k) { return k.empty() ? 256 : static_cast<unsigned char>(k[0]); }
  const Property<T>* find(std::string_view k) const {
    if (k.empty()) return nullptr;
    size_t c = first(k);
    for (size_t i = start_[c]; i < start_[c + 1]; ++i)
      if (props_[i].name == k) return &props_[i];
    return nullptr;
  }

  std::vector<Property<T>> props_;
  std::array<uint16_t, 258> start_{};
};

}  // namespace engine
