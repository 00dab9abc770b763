// The by-name face of a kit module, made from its typed face.
//
// Each module lists its functions once; the binder reads each argument as the typed
// parameter it lands on, the way the kit's by-name calls always have: a missing or nil
// argument takes the parameter's default, a number is read from numeric text, text is made of
// any value as the script layer prints it, a table or an object parameter of another kind is
// null. The result goes back as a value (nothing, an empty optional: nil; a pair: a list of the
// two; a list of texts: a list).
//
//   mirn::bind::add(lib, {
//       {"trim", bind::fn(trim)},
//       {"lpad", bind::fn(lpad, 0.0, kPadText)},   // defaults for the last parameters
//       {"sum", bind::fn([](double a, double b) { return a + b; })},
//   });
//
// Defaults stand for the trailing parameters, as in C++; the earlier ones default to an empty
// value of their type (0, false, "", null). A last parameter of type `const Args&` takes the
// rest of the arguments as they came. A `std::function` parameter calls the value passed.
// Another parameter type is read by a `mirn::bind::Read<T>` of the module's own.
#pragma once

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/modules.h"
#include "engine/core/value.h"

namespace mirn::bind {

using engine::Args;
using engine::Value;

// How one by-name argument becomes a typed parameter. `get(v, def)` is called with nil for a
// missing argument.
template <class T, class = void>
struct Read;

template <>
struct Read<Value> {
  static Value get(const Value& v, const Value& def) { return v.isNil() ? def : v; }
};
template <>
struct Read<bool> {
  static bool get(const Value& v, bool def) { return v.isNil() ? def : v.truthy(); }
};
template <>
struct Read<double> {
  static double get(const Value& v, double def) { return v.isNil() ? def : v.asNumber(def); }
};
template <>
struct Read<float> {
  static float get(const Value& v, float def) { return static_cast<float>(Read<double>::get(v, def)); }
};
// Whole numbers saturate, and what is not a number takes the default.
template <class T>
struct Read<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T get(const Value& v, T def) {
    if (v.isNil()) return def;
    double d = v.asNumber(static_cast<double>(def));
    if (std::isnan(d)) return def;
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (d <= lo) return std::numeric_limits<T>::lowest();
    if (d >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
  }
};
template <>
struct Read<std::string> {
  static std::string get(const Value& v, std::string def) {
    if (v.isNil()) return def;
    return v.isString() ? v.asString() : v.toString();
  }
};
template <>
struct Read<engine::TableRef> {
  static engine::TableRef get(const Value& v, const engine::TableRef& def) { return v.isTable() ? v.table() : def; }
};
template <>
struct Read<engine::ObjRef> {
  static engine::ObjRef get(const Value& v, const engine::ObjRef& def) { return v.isObject() ? v.obj() : def; }
};
template <>
struct Read<engine::FnRef> {
  static engine::FnRef get(const Value& v, const engine::FnRef& def) { return v.isFunction() ? v.fn() : def; }
};
// A display object of a kind (a group, an image...): null for other values and other kinds.
template <class T>
struct Read<std::shared_ptr<T>, std::enable_if_t<!std::is_same_v<T, engine::Table> && !std::is_same_v<T, engine::Function> &&
                                                 !std::is_same_v<T, engine::DisplayObject>>> {
  static std::shared_ptr<T> get(const Value& v, const std::shared_ptr<T>& def) {
    if (!v.isObject()) return def;
    auto o = std::dynamic_pointer_cast<T>(v.obj());
    return o ? o : def;
  }
};
// A text as the script layer prints any value, nil as "nil": for the by-name faces that have
// always read a text so (a file or level name given as nil names "nil").
struct Printed : std::string {};
template <>
struct Read<Printed> {
  static Printed get(const Value& v, const Printed&) { return Printed{v.toString()}; }
};
// A list of texts: the list part of a table, each entry as text; empty for other values.
template <>
struct Read<std::vector<std::string>> {
  static std::vector<std::string> get(const Value& v, std::vector<std::string> def) {
    if (!v.isTable()) return def;
    std::vector<std::string> out;
    for (const Value& e : v.table()->listPart()) out.push_back(e.toString());
    return out;
  }
};
template <class T>
struct Read<std::optional<T>> {
  static std::optional<T> get(const Value& v, const std::optional<T>& def) {
    if (v.isNil()) return def;
    return Read<T>::get(v, T{});
  }
};

// A module's parameter struct given by name as a table of named fields: the module declares
// `void readParams(const engine::TableRef& p, T& out)` beside T (found by argument-dependent
// lookup), which fills what the table holds over T's own defaults; p is null for a value that
// is not a table.
template <class T>
struct Read<T, std::void_t<decltype(readParams(std::declval<const engine::TableRef&>(), std::declval<T&>()))>> {
  static T get(const Value& v, const T&) {
    T out{};
    readParams(v.table(), out);
    return out;
  }
};

// What a parameter is held as while the call is made: views and references are held as
// their values, so a text view points into text that lives until the call returns.
template <class P>
struct Held {
  using type = std::remove_cvref_t<P>;
};
template <>
struct Held<std::string_view> {
  using type = std::string;
};
template <class P>
using HeldT = typename Held<std::remove_cvref_t<P>>::type;

template <class T>
inline constexpr bool isRest = std::is_same_v<std::remove_cvref_t<T>, Args>;

// A callback parameter: calls the value passed, whatever it is (calling what is not a function
// gives nil), so a callee may call it without asking; a default is taken for nil.
template <class R, class... A>
struct Read<std::function<R(A...)>> {
  static std::function<R(A...)> get(const Value& v, const std::function<R(A...)>& def) {
    if (v.isNil() && def) return def;
    return [f = v](A... a) -> R {
      Value r = f.call(Args{Value(a)...});
      if constexpr (!std::is_void_v<R>) return Read<HeldT<R>>::get(r, HeldT<R>{});
    };
  }
};

template <class F, class... D>
engine::FnRef fn(F&& f, D&&... defaults);

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// A result as a value: an empty optional is nil, a C++ function becomes a function value, two
// results come as a list of both, a list of texts as a list.
template <class T>
Value toValue(T&& r) {
  using U = std::remove_cvref_t<T>;
  if constexpr (IsPair<U>::value) {
    return Value(engine::Table::list({toValue(std::forward<T>(r).first), toValue(std::forward<T>(r).second)}));
  } else if constexpr (IsStdFunction<U>::value) {
    return r ? Value(bind::fn(std::forward<T>(r))) : Value();
  } else if constexpr (std::is_same_v<U, std::vector<std::string>>) {
    auto t = engine::Table::make();
    for (const std::string& s : r) t->push(Value(s));
    return Value(t);
  } else if constexpr (requires { typename U::value_type; r.has_value(); }) {
    return r ? toValue(*std::forward<T>(r)) : Value();
  } else {
    return Value(std::forward<T>(r));
  }
}

template <class F>
struct Sig : Sig<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class R, class... P>
struct Sig<R (*)(P...)> {
  using result = R;
  using params = std::tuple<P...>;
};
template <class R, class... P>
struct Sig<R(P...)> : Sig<R (*)(P...)> {};
// A lambda's call operator: its own parameters.
template <class C, class R, class... P>
struct Sig<R (C::*)(P...) const> : Sig<R (*)(P...)> {};
template <class C, class R, class... P>
struct Sig<R (C::*)(P...)> : Sig<R (*)(P...)> {};

// A method of a handle class: the object comes first, read by Read<C> (a colon call's self).
template <class M>
struct MethodSig;
template <class C, class R, class... P>
struct MethodSig<R (C::*)(P...) const> {
  using result = R;
  using params = std::tuple<C, P...>;
};
template <class C, class R, class... P>
struct MethodSig<R (C::*)(P...)> {
  using result = R;
  using params = std::tuple<C, P...>;
};
template <class F>
using SigOf = std::conditional_t<std::is_member_function_pointer_v<std::decay_t<F>>, MethodSig<std::decay_t<F>>, Sig<std::decay_t<F>>>;
template <class R, class... P>
struct Sig<std::function<R(P...)>> : Sig<R (*)(P...)> {};

template <class Params, size_t... I, class Defaults>
auto readAll(const Args& a, std::index_sequence<I...>, const Defaults& defs) {
  constexpr size_t n = sizeof...(I);
  constexpr size_t nd = std::tuple_size_v<Defaults>;
  static_assert(nd <= n, "more defaults than parameters");
  [[maybe_unused]] auto one = [&]<size_t K>(std::integral_constant<size_t, K>) {
    using P = std::tuple_element_t<K, Params>;
    using H = HeldT<P>;
    if constexpr (isRest<P>) {
      static_assert(K + 1 == n, "the rest of the arguments come last");
      return K < a.size() ? Args(a.begin() + K, a.end()) : Args{};
    } else {
      const Value& v = K < a.size() ? a[K] : engine::kNil;
      if constexpr (K + nd >= n) return Read<H>::get(v, H(std::get<K + nd - n>(defs)));
      else return Read<H>::get(v, H{});
    }
  };
  return std::tuple<HeldT<std::tuple_element_t<I, Params>>...>{one(std::integral_constant<size_t, I>{})...};
}

// A function value made of a typed callable (a function, a lambda that is not generic, or a
// method of a handle class, whose object comes first) and the defaults of its last parameters.
template <class F, class... D>
engine::FnRef fn(F&& f, D&&... defaults) {
  using S = SigOf<F>;
  using Params = typename S::params;
  using R = typename S::result;
  return engine::fn([f = std::forward<F>(f), defs = std::make_tuple(std::forward<D>(defaults)...)](const Args& a) -> Value {
    auto held = readAll<Params>(a, std::make_index_sequence<std::tuple_size_v<Params>>{}, defs);
    auto call = [&](auto&... p) -> decltype(auto) { return std::invoke(f, p...); };
    if constexpr (std::is_void_v<R>) {
      std::apply(call, held);
      return Value();
    } else {
      return toValue(std::apply(call, held));
    }
  });
}

// A function of a library called on its table (lib:f(...)): the table that comes first is
// passed over and the rest go to the typed function.
template <class F, class... D>
engine::FnRef onTable(F&& f, D&&... defaults) {
  engine::FnRef typed = bind::fn(std::forward<F>(f), std::forward<D>(defaults)...);
  return engine::fn([typed](const Args& a) { return typed->call(a.empty() ? a : Args(a.begin() + 1, a.end())); });
}

// A function of a library called either on its table (lib:f(...)) or plainly (lib.f(...)): a
// leading table argument is taken for the library and passed over, so the typed function's
// first parameter is never a table.
template <class F, class... D>
engine::FnRef onTableOrPlain(F&& f, D&&... defaults) {
  engine::FnRef typed = bind::fn(std::forward<F>(f), std::forward<D>(defaults)...);
  return engine::fn([typed](const Args& a) {
    return typed->call(!a.empty() && a[0].isTable() ? Args(a.begin() + 1, a.end()) : a);
  });
}

// A method put on one display object: called as obj:m(...) or obj.m(...), the typed function
// gets the object first and the arguments after it; nil once the object is removed.
template <class T>
engine::FnRef method(const std::shared_ptr<T>& obj, engine::FnRef typed) {
  std::weak_ptr<T> weak = obj;
  return engine::fn([weak, typed](const Args& a) -> Value {
    auto self = weak.lock();
    if (!self || !self->isValid()) return Value();
    const bool colon = !a.empty() && a[0].isObject() && a[0].obj() == self;
    Args call{Value(engine::ObjRef(self))};
    call.insert(call.end(), a.begin() + (colon ? 1 : 0), a.end());
    return typed->call(call);
  });
}

// One entry of a module's list: a name and its function value (or any other value).
struct Entry {
  const char* name;
  Value value;
};

namespace detail {
inline std::map<std::string, std::set<std::string>, std::less<>>& boundByModule() {
  static std::map<std::string, std::set<std::string>, std::less<>> m;
  return m;
}
}  // namespace detail

// Puts a module's list into its table (or onto an object, by its own set). Names put into a
// table while a module loads are kept as that module's by-name face (boundNames); methods put
// on display objects are not.
template <class T>
void add(const std::shared_ptr<T>& t, std::initializer_list<Entry> entries) {
  std::set<std::string>* names = nullptr;
  if constexpr (std::is_same_v<T, engine::Table>) {
    const std::string& module = engine::loadingModule();
    if (!module.empty()) names = &detail::boundByModule()[module];
  }
  for (const Entry& e : entries) {
    t->set(e.name, e.value);
    if (names) names->insert(e.name);
  }
}

// The names a module's lists put by name while it loaded: its by-name face, to check against
// what the module should offer.
inline std::set<std::string> boundNames(std::string_view module) {
  auto& m = detail::boundByModule();
  auto it = m.find(module);
  return it == m.end() ? std::set<std::string>{} : it->second;
}

// ---- Numbers taken only as numbers -----------------------------------------------------------
// Some by-name faces have always taken a parameter only when it is a number: nil, text (even
// numeric text) and every other kind leave it absent, and the typed function's own fallback
// applies (a position left out is the screen's centre, say). Such a parameter is a
// `bind::NumberOnly`, which converts to the `std::optional<double>` of the typed face.
struct NumberOnly : std::optional<double> {
  using std::optional<double>::optional;
};
template <>
struct Read<NumberOnly> {
  static NumberOnly get(const Value& v, const NumberOnly& def) { return v.isNumber() ? NumberOnly(v.asNumber()) : def; }
};

}  // namespace mirn::bind
