// The dynamic data model the kit and the app speak: Value, Table, Function.
// Tables, functions and display objects are shared by reference; nil and false differ.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Table;
class DisplayObject;
struct Function;
class Value;

using TableRef = std::shared_ptr<Table>;
using FnRef = std::shared_ptr<Function>;
using ObjRef = std::shared_ptr<DisplayObject>;
using Args = std::vector<Value>;

// Number to text the way the script layer prints numbers: whole numbers without ".0",
// otherwise 14 significant digits; "inf", "-inf", "nan" for the specials.
std::string numberToText(double n);
// Text to number: surrounding blanks, sign, fraction, exponent and "0x" hex allowed;
// anything else (including the empty text) is not a number.
bool textToNumber(std::string_view s, double& out);
// Appends a code point (up to U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint);

class Value {
 public:
  enum class Type : uint8_t { Nil, Bool, Number, String, Table, Function, Object };

  Value() = default;
  // Numbers, what most fields hold, are copied, and stored over numbers, without the general
  // dispatch on the kinds involved.
  Value(const Value& o) : v_(o.isNumber() ? Variant(*std::get_if<double>(&o.v_)) : o.v_) {}
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&& o) noexcept {
    if (auto* d = std::get_if<double>(&v_))
      if (auto* od = std::get_if<double>(&o.v_)) {
        *d = *od;
        return *this;
      }
    v_ = std::move(o.v_);
    return *this;
  }
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(static_cast<double>(i)) {}
  Value(long i) : v_(static_cast<double>(i)) {}
  Value(long long i) : v_(static_cast<double>(i)) {}
  Value(unsigned i) : v_(static_cast<double>(i)) {}
  Value(unsigned long i) : v_(static_cast<double>(i)) {}
  Value(unsigned long long i) : v_(static_cast<double>(i)) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(TableRef t);
  Value(FnRef f);
  Value(ObjRef o);
  // Handles of display-object subclasses (groups, images...). The completeness test comes
  // first so handles of other, still incomplete types simply don't match.
  template <class T>
    requires(requires { sizeof(T); } && std::is_base_of_v<DisplayObject, T> && !std::is_same_v<T, DisplayObject>)
  Value(std::shared_ptr<T> o) : Value(ObjRef(std::move(o))) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNil() const { return v_.index() == 0; }
  bool isBool() const { return v_.index() == 1; }
  bool isNumber() const { return v_.index() == 2; }
  bool isString() const { return v_.index() == 3; }
  bool isTable() const { return v_.index() == 4; }
  bool isFunction() const { return v_.index() == 5; }
  bool isObject() const { return v_.index() == 6; }
  // Whether this is the string value of the text t.
  bool isText(std::string_view t) const;
  // The script rule: everything but nil and false counts as true.
  bool truthy() const { return !(isNil() || (isBool() && !std::get<bool>(v_))); }
  explicit operator bool() const = delete;  // say truthy() or isNil(): the two differ

  bool asBool() const { return isBool() ? std::get<bool>(v_) : false; }
  // Numbers as they are; numeric text converted; anything else gives `def`.
  double asNumber(double def = 0) const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    return textAsNumber(def);
  }
  int asInt(int def = 0) const;
  // The raw text of a string value, or the empty text for every other kind.
  const std::string& asString() const;
  // Text as the script layer's tostring would give it.
  std::string toString() const;
  const TableRef& table() const;
  const FnRef& fn() const;
  const ObjRef& obj() const;

  // Field access on a table or display object value (nil for anything else).
  Value get(const Value& key) const;
  Value operator[](const Value& key) const { return get(key); }

  // Calls a function value; anything else returns nil. Never throws: an exception from the
  // callee is reported and turned into nil, so one bad callback cannot unwind the loop.
  Value call(const Args& args = {}) const;
  template <class... A>
  Value operator()(A&&... a) const { return call(Args{Value(std::forward<A>(a))...}); }

  // Raw equality: scalars by value, references by identity.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }
  size_t hash() const;
  const char* typeName() const;

 private:
  friend class Table;  // its searches read names in place
  double textAsNumber(double def) const;  // asNumber of anything but a number
  using Variant = std::variant<std::monostate, bool, double, std::string, TableRef, FnRef, ObjRef>;
  Variant v_;
};

// Hashing and equality that also take a name as text, so a table's index finds a string key
// from the text itself, without making a Value of it. A text hashes as the string value of
// the same letters does.
struct ValueHash {
  using is_transparent = void;
  size_t operator()(const Value& v) const { return v.hash(); }
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
namespace detail {
// Whether two texts of n bytes are the same: names are short, and comparing them in place
// costs less than a call to memcmp.
inline bool sameText(const char* a, const char* b, size_t n) {
  if (n > 16) return std::char_traits<char>::compare(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace detail
struct ValueEq {
  using is_transparent = void;
  bool operator()(const Value& a, const Value& b) const { return a == b; }
  bool operator()(const Value& a, std::string_view b) const { return a.isText(b); }
  bool operator()(std::string_view a, const Value& b) const { return b.isText(a); }
};

inline bool Value::isText(std::string_view t) const {
  const std::string* s = std::get_if<std::string>(&v_);
  return s && s->size() == t.size() && detail::sameText(s->data(), t.data(), t.size());
}

inline const Value kNil{};

struct Function {
  std::function<Value(const Args&)> call;
};

// The i-th argument (from 0) of a call, nil past the end: callers may pass fewer than asked.
inline Value arg(const Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

// Wraps any callable as a function value. Callables taking `const Args&` get the arguments
// as they are; callables taking nothing ignore them.
template <class F>
FnRef fn(F&& f) {
  auto out = std::make_shared<Function>();
  if constexpr (std::is_invocable_v<F, const Args&>) {
    using R = std::invoke_result_t<F, const Args&>;
    if constexpr (std::is_void_v<R>)
      out->call = [g = std::forward<F>(f)](const Args& a) mutable { g(a); return Value(); };
    else
      out->call = [g = std::forward<F>(f)](const Args& a) mutable { return Value(g(a)); };
  } else {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>)
      out->call = [g = std::forward<F>(f)](const Args&) mutable { g(); return Value(); };
    else
      out->call = [g = std::forward<F>(f)](const Args&) mutable { return Value(g()); };
  }
  return out;
}

// Handlers a table may carry, as the script layer's metatables do. `newIndex` is called with
// (table, key, value) instead of storing a key the table does not hold yet; it stores with
// rawSet when it wants the key. `index` is called with (table, key) when a read finds no value,
// and its result is the read's. Both may throw: the error reaches the reader or writer.
struct TableHooks {
  FnRef newIndex;
  FnRef index;
};

// A table with a list part (keys 1..n) and a hash part kept in insertion order.
// The length is the last index before the first gap, counted from 1.
class Table : public std::enable_shared_from_this<Table> {
 public:
  Table() = default;
  // Shared by reference only: a copy would have no say over the original's hooks.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() {
    if (hooksKept_) [[unlikely]]
      dropHooks();
  }
  static TableRef make() { return std::make_shared<Table>(); }
  // make({{"x", 1}, {"y", 2}}) builds a record; list({1, 2, 3}) builds a list.
  static TableRef make(std::initializer_list<std::pair<Value, Value>> kv);
  static TableRef list(std::initializer_list<Value> items);

  Value get(const Value& key) const;
  // By name: the same as with a string value of the name, found from the text itself.
  Value get(std::string_view key) const;
  Value get(const char* key) const { return get(std::string_view(key)); }
  Value get(const std::string& key) const { return get(std::string_view(key)); }
  Value get(int index) const;
  Value get(double key) const { return get(Value(key)); }
  // Setting nil removes the key. A nil or NaN key is ignored with a diagnostic.
  void set(const Value& key, Value v);
  void set(std::string_view key, Value v);
  void set(const char* key, Value v) { set(std::string_view(key), std::move(v)); }
  void set(const std::string& key, Value v) { set(std::string_view(key), std::move(v)); }
  void set(int index, Value v);
  void set(double key, Value v) { set(Value(key), std::move(v)); }
  bool has(const Value& key) const { return !get(key).isNil(); }
  // Reads and writes that pass by the hooks.
  Value rawGet(const Value& key) const;
  void rawSet(const Value& key, Value v);
  // The table's hooks, made empty on first use; nullptr from hooks() while it has none.
  TableHooks& ensureHooks();
  const TableHooks* hooks() const { return hooked_ ? hooksOf() : nullptr; }

  // Typed reads with a default for a missing or mistyped field.
  double num(std::string_view key, double def = 0) const;
  std::string str(std::string_view key, std::string_view def = {}) const;
  bool flag(std::string_view key, bool def = false) const;  // truthiness; def when missing
  TableRef sub(std::string_view key) const;                  // nullptr when not a table

  size_t length() const { return list_.size(); }
  void push(Value v) { set(static_cast<int>(list_.size()) + 1, std::move(v)); }
  // table.insert(t, pos, v) and table.remove(t, pos) with the list shifted.
  void insert(size_t pos, Value v);
  Value remove(size_t pos);
  Value removeLast() { return list_.empty() ? Value() : remove(list_.size()); }
  const std::vector<Value>& listPart() const { return list_; }

  // Number of non-nil entries, list and hash.
  size_t count() const { return list_.size() + hashLive_; }
  bool empty() const { return count() == 0; }
  void clear();
  // Room for this many more named (hash) entries, for a record about to be filled.
  void reserveHash(size_t more) { hash_.reserve(hash_.size() + more); }

  // Visits every entry: the list part in index order, then the rest in insertion order.
  // Entries added during the visit may or may not be seen; removal during it is safe.
  template <class F>
  void each(F&& f) const {
    // While a visit runs, removals leave tombstones in place instead of compacting, so the
    // entries after the current one keep their positions. Each entry is handed over as a
    // copy: a change to the table inside f may move or drop the stored one.
    struct Visit {
      const Table& t;
      explicit Visit(const Table& t) : t(t) { ++t.visiting_; }
      ~Visit() { --t.visiting_; }
    } visit(*this);
    for (size_t i = 0; i < list_.size(); ++i) {
      Value v = list_[i];
      f(Value(static_cast<double>(i + 1)), v);
    }
    for (size_t i = 0; i < hash_.size(); ++i)
      if (!hash_[i].second.isNil()) {
        auto e = hash_[i];
        f(e.first, e.second);
      }
  }
  // A snapshot of the entries, in the same order as each().
  std::vector<std::pair<Value, Value>> pairs() const;
  // The non-list keys in insertion order.
  std::vector<Value> keys() const;

 private:
  void migrateFromHash();
  template <class Key>
  void eraseHash(const Key& key);
  void eraseAt(size_t at);
  bool newKeyHandled(const Value& key, Value& v);  // hooks present: hands a new key to newIndex
  Value missing(const Value& key) const;  // a read that found nothing, with hooks present
  const Value* slot(const Value& key) const;  // the stored value, nullptr when absent
  TableHooks* hooksOf() const;                 // the hooks kept aside for this table
  void dropHooks() noexcept;
  // The position in hash_ of a live key (a value, or a name as text), or npos: through the
  // index when there is one.
  template <class Key>
  size_t findHash(const Key& key) const {
    if (index_) {
      auto it = index_->find(key);
      return it == index_->end() ? npos : it->second;
    }
    return scanHash(key);
  }
  size_t scanHash(const Value& key) const;
  size_t scanHash(std::string_view name) const;
  void appendHash(const Value& key, Value v);
  void reindex();
  static constexpr size_t npos = static_cast<size_t>(-1);
  // Up to this many hash entries (tombstones included) are searched in order; a larger hash
  // part has an index. Most tables are small records (a song from the service has fourteen
  // fields), and an index would cost more memory than such a record itself.
  static constexpr size_t kUnindexed = 16;

  std::vector<Value> list_;
  std::vector<std::pair<Value, Value>> hash_;  // tombstones hold nil values
  std::unique_ptr<std::unordered_map<Value, size_t, ValueHash, ValueEq>> index_;  // live keys; see kUnindexed
  uint32_t hashLive_ = 0;
  mutable int visiting_ = 0;  // each() calls in progress
  // Whether the table has hooks (hooksKept_), and whether they act now (hooked_: not while a raw
  // write runs). Both sit in what was padding, and the hooks themselves are kept aside
  // (engine/core/table_hooks.cpp), so plain tables, nearly all of them, are no bigger for them.
  bool hooked_ = false;
  bool hooksKept_ = false;
};

// Writes a field of a table, or a property of a display object (native first, then its own
// fields); anything else is ignored.
void setField(const Value& target, const Value& key, Value v);

namespace detail {
// Thrown through a suspended fiber's stack to unwind it when the fiber is dropped
// (engine/core/fiber.h); Value::call lets it pass.
struct FiberUnwind {};
// Installed by the display layer so values can reach display-object properties by name.
extern Value (*objectGetHook)(const DisplayObject&, const Value&);
extern void (*objectSetHook)(DisplayObject&, const Value&, Value);
}  // namespace detail

// Report a caught exception from a callback without letting it escape the loop: one diagnostic
// line, then the runtime's "unhandledError" event {name, errorMessage, where}. An error raised
// while that event is being dispatched is only logged, so a failing listener cannot recurse.
void reportCallbackError(std::string_view where, std::string_view what);

}  // namespace engine
