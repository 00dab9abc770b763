// Value, Table and the number/text rules shared by everything above the engine.
#include "engine/core/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/core/log.h"

namespace engine {

namespace detail {
// While these are null, reading a field of a display object gives nil and writing one does
// nothing.
Value (*objectGetHook)(const DisplayObject&, const Value&) = nullptr;
void (*objectSetHook)(DisplayObject&, const Value&, Value) = nullptr;
}  // namespace detail

// A target that is neither table nor object swallows the write without a word. For a table this is
// the hooked set, so a new-key handler may run.
void setField(const Value& target, const Value& key, Value v) {
  if (target.isTable()) target.table()->set(key, std::move(v));
  else if (target.isObject() && detail::objectSetHook) detail::objectSetHook(*target.obj(), key, std::move(v));
}

// ---------------------------------------------------------------------------------------------
// Number and text

std::string numberToText(double n) {
  // NaN has to go first: it fails the comparisons below and would lose its fixed spelling.
  if (std::isnan(n)) return std::signbit(n) ? "-nan" : "nan";
  if (std::isinf(n)) return n > 0 ? "inf" : "-inf";
  // Whole numbers below 1e15 are written without exponent or fraction, so 3.0 gives "3", while
  // 1e15 falls through and gives "1e+15".
  if (n == std::floor(n) && std::fabs(n) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", n);
    return buf;
  }
  char buf[40];
  // Fourteen digits hide rounding noise, as 0.1 + 0.2 gives "0.3", but the text need not read back
  // as the same double.
  std::snprintf(buf, sizeof buf, "%.14g", n);
  return buf;
}

static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The whole text apart from blanks at its ends must be one number; blank text is none. out is
// written only on success.
bool textToNumber(std::string_view s, double& out) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  if (b == e) return false;
  // Text holding a NUL is not a number: strtod would stop at it and read only the head.
  if (s.substr(b, e - b).find('\0') != std::string_view::npos) return false;
  std::string t(s.substr(b, e - b));
  const char* p = t.c_str();
  bool neg = false;
  const char* q = p;
  // The sign is taken off by hand for the hex branch alone: "-0x10" is read as 16 and negated. The
  // decimal branch gives strtod the text with its sign.
  if (*q == '-' || *q == '+') { neg = *q == '-'; ++q; }
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
    // Hex integers (and hex fractions as strtod reads them).
    char* end = nullptr;
    double v = std::strtod(q, &end);
    // Leftover text means no number, so "0x" and "0x1G" are refused.
    if (end == q + 2 || *end != '\0') return false;
    out = neg ? -v : v;
    return true;
  }
  // Reject forms strtod accepts that the script layer does not ("inf", "nan").
  for (const char* c = q; *c; ++c)
    if (!(std::isdigit(static_cast<unsigned char>(*c)) || *c == '.' || *c == 'e' || *c == 'E' || *c == '+' || *c == '-'))
      return false;
  char* end = nullptr;
  double v = std::strtod(p, &end);
  // The letters let through above can still form nonsense: "1e" leaves the 'e' unread and "."
  // converts nothing, and both are refused.
  if (end == p || *end != '\0') return false;
  out = v;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Value

Value::Value(TableRef t) { if (t) v_ = std::move(t); }
// A null reference makes a nil value instead of an empty function, so type() answers whether there
// is something to use.
Value::Value(FnRef f) { if (f) v_ = std::move(f); }
Value::Value(ObjRef o) { if (o) v_ = std::move(o); }

// Writes one to four bytes, the lead byte telling how many: 0x20AC becomes E2 82 AC. There is no
// range check here; the table-text reader refuses anything above 0x10FFFF before it calls.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Looks at strings only: a value that already holds a number gets def here too, so that case has
// to be handled before.
double Value::textAsNumber(double def) const {
  if (isString()) {
    double d;
    if (textToNumber(std::get<std::string>(v_), d)) return d;
  }
  return def;
}

// Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives def, and numbers
// outside the range of int stop at its limits, because casting them would be undefined.
int Value::asInt(int def) const {
  double d = asNumber(static_cast<double>(def));
  if (std::isnan(d)) return def;
  if (d >= 2147483647.0) return 2147483647;
  // Written as a subtraction because 2147483648 itself does not fit an int.
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

// Does not convert: a number gives the empty string, unlike toString(). The reference points into
// this value and holds only while the value is alive and unchanged.
const std::string& Value::asString() const {
  static const std::string empty;
  return isString() ? std::get<std::string>(v_) : empty;
}

std::string Value::toString() const {
  char buf[48];
  switch (type()) {
    case Type::Nil: return "nil";
    case Type::Bool: return std::get<bool>(v_) ? "true" : "false";
    case Type::Number: return numberToText(std::get<double>(v_));
    case Type::String: return std::get<std::string>(v_);
    // The address stands for identity: two tables with equal contents print differently.
    case Type::Table: std::snprintf(buf, sizeof buf, "table: %p", static_cast<void*>(std::get<TableRef>(v_).get())); return buf;
    case Type::Function: std::snprintf(buf, sizeof buf, "function: %p", static_cast<void*>(std::get<FnRef>(v_).get())); return buf;
    case Type::Object: std::snprintf(buf, sizeof buf, "displayobject: %p", static_cast<void*>(std::get<ObjRef>(v_).get())); return buf;
  }
  return "?";
}

// Returns a reference to avoid touching the reference count; any other type gets a shared null, so
// callers can test the result instead of the type.
const TableRef& Value::table() const {
  static const TableRef none;
  return isTable() ? std::get<TableRef>(v_) : none;
}
const FnRef& Value::fn() const {
  static const FnRef none;
  return isFunction() ? std::get<FnRef>(v_) : none;
}
const ObjRef& Value::obj() const {
  static const ObjRef none;
  return isObject() ? std::get<ObjRef>(v_) : none;
}

// Anything that cannot be indexed gives nil, so a chain of reads through a missing table ends in
// nil without an error.
Value Value::get(const Value& key) const {
  if (isTable()) return std::get<TableRef>(v_)->get(key);
  if (isObject() && detail::objectGetHook) return detail::objectGetHook(*std::get<ObjRef>(v_), key);
  return Value();
}

// Errors stop here: a value that is not callable gives nil, and an exception is reported and also
// gives nil. The table handlers are called directly, without this net.
Value Value::call(const Args& args) const {
  if (!isFunction()) return Value();
  auto f = std::get<FnRef>(v_);  // keep the function alive while it runs
  if (!f->call) return Value();
  try {
    // FiberUnwind must get through to whoever unwinds the fiber. Its handler stands first, as the
    // catch-all below would otherwise report it as an error and end the unwinding.
    return f->call(args);
  } catch (const detail::FiberUnwind&) {
    throw;
  } catch (const std::exception& e) {
    reportCallbackError("callback", e.what());
  } catch (...) {
    reportCallbackError("callback", "unknown exception");
  }
  return Value();
}

// Types are never converted, so 1 and "1" differ. Tables, functions and objects are equal only
// when they are the same one, and NaN is not equal even to itself.
bool operator==(const Value& a, const Value& b) {
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.type()) {
    case Value::Type::Nil: return true;
    case Value::Type::Bool: return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    case Value::Type::Number: return std::get<double>(a.v_) == std::get<double>(b.v_);
    case Value::Type::String: return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
    case Value::Type::Table: return std::get<TableRef>(a.v_) == std::get<TableRef>(b.v_);
    case Value::Type::Function: return std::get<FnRef>(a.v_) == std::get<FnRef>(b.v_);
    case Value::Type::Object: return std::get<ObjRef>(a.v_) == std::get<ObjRef>(b.v_);
  }
  return false;
}

// Must agree with operator==: values that compare equal need the same hash, or the index would
// miss keys. Different types may collide, which equality then sorts out.
size_t Value::hash() const {
  switch (type()) {
    case Type::Nil: return 0;
    case Type::Bool: return std::get<bool>(v_) ? 1 : 2;
    case Type::Number: {
      double d = std::get<double>(v_);
      if (d == 0) d = 0;  // -0 and 0 are one key
      return std::hash<double>()(d);
    }
    case Type::String: return std::hash<std::string>()(std::get<std::string>(v_));
    case Type::Table: return std::hash<const void*>()(std::get<TableRef>(v_).get());
    case Type::Function: return std::hash<const void*>()(std::get<FnRef>(v_).get());
    case Type::Object: return std::hash<const void*>()(std::get<ObjRef>(v_).get());
  }
  return 0;
}

// The names the script layer's type rules use, so an object is "userdata" here although toString()
// writes "displayobject".
const char* Value::typeName() const {
  switch (type()) {
    case Type::Nil: return "nil";
    case Type::Bool: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Table: return "table";
    case Type::Function: return "function";
    case Type::Object: return "userdata";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------------
// Table

// The list index a key stands for, or 0 when it is not a positive whole number.
static size_t listIndex(const Value& key) {
  if (!key.isNumber()) return 0;
  double d = key.asNumber();
  // 3.0 gives 3, while 2.5, 0 and -1 give 0. NaN passes the first two tests and is caught by the
  // last, as it differs from itself. The upper bound keeps the cast in range where size_t has 32
  // bits.
  if (d < 1 || d > 4294967295.0 || d != std::floor(d)) return 0;
  return static_cast<size_t>(d);
}

TableRef Table::make(std::initializer_list<std::pair<Value, Value>> kv) {
  auto t = make();
  // Goes through set(), so a later duplicate key wins and a nil value leaves no entry.
  for (auto& [k, v] : kv) t->set(k, v);
  return t;
}

TableRef Table::list(std::initializer_list<Value> items) {
  auto t = make();
  for (auto& v : items) t->push(v);
  return t;
}

// The search of a small record's hash part, kept out of line so the indexed lookup inlines
// into the read and write paths.
size_t Table::scanHash(std::string_view k) const {
  // Names are what small records are read by: length and last letter turn most others away
  // before the letters are compared.
  const size_t n = k.size();
  // A linear search that does not use index_. Entries with a nil value are erased ones whose key
  // is still there; they must be passed over, since the same key may have been appended again
  // further on.
  const std::pair<Value, Value>* const first = hash_.data();
  const std::pair<Value, Value>* const end = first + hash_.size();
  for (const auto* e = first; e != end; ++e) {
    const std::string* h = std::get_if<std::string>(&e->first.v_);
    if (h && h->size() == n && (n == 0 || ((*h)[n - 1] == k[n - 1] && detail::sameText(h->data(), k.data(), n - 1))) &&
        !e->second.isNil())
      return static_cast<size_t>(e - first);
  }
  return npos;
}

size_t Table::scanHash(const Value& key) const {
  // Names take the quicker text comparison; other keys go through operator==.
  if (key.isString()) return scanHash(std::string_view(key.asString()));
  for (size_t i = 0; i < hash_.size(); ++i)
    if (!hash_[i].second.isNil() && hash_[i].first == key) return i;
  return npos;
}

// Builds the index, key to position in hash_, from scratch; needed whenever positions have
// shifted. Up to kUnindexed entries there is none, and scanning has to do.
void Table::reindex() {
  if (hash_.size() <= kUnindexed) {
    index_.reset();
    return;
  }
  if (!index_) index_ = std::make_unique<std::unordered_map<Value, size_t, ValueHash, ValueEq>>();
  index_->clear();
  index_->reserve(hashLive_);
  for (size_t i = 0; i < hash_.size(); ++i)
    if (!hash_[i].second.isNil()) (*index_)[hash_[i].first] = i;
}

// The key must not be live in the hash part already and v must not be nil; otherwise there would
// be two entries for one key or hashLive_ would be wrong.
void Table::appendHash(const Value& key, Value v) {
  hash_.emplace_back(key, std::move(v));
  ++hashLive_;
  // With an index only the new position is added. Without one, passing kUnindexed makes reindex()
  // build it, this entry included.
  if (index_) (*index_)[key] = hash_.size() - 1;
  else if (hash_.size() > kUnindexed) reindex();
}

Value Table::get(const Value& key) const {
  // The list part answers first, then the hash part, and only a key found in neither reaches the
  // handler.
  if (size_t i = listIndex(key); i && i <= list_.size()) return list_[i - 1];
  if (hashLive_ != 0) {
    size_t at = findHash(key);
    if (at != npos) return hash_[at].second;
  }
  if (hooked_) [[unlikely]]
    return missing(key);
  return Value();
}

// Text is not a list index, even "1", so the list part is skipped. A Value of the key is made only
// when a handler has to see it.
Value Table::get(std::string_view key) const {
  if (hashLive_ != 0) {
    size_t at = findHash(key);
    if (at != npos) return hash_[at].second;
  }
  if (hooked_) [[unlikely]]
    return missing(Value(key));
  return Value();
}

Value Table::get(int index) const {
  if (index >= 1 && static_cast<size_t>(index) <= list_.size()) return list_[index - 1];
  // Off the list, the general path is worth its cost only when the hash part or a handler could
  // answer.
  return hashLive_ == 0 && !hooked_ ? Value() : get(Value(index));
}

// Looks without running handlers. The pointer leads into the table's own storage, so a later
// change to the table may leave it dangling; rawGet() copies the value at once.
const Value* Table::slot(const Value& key) const {
  if (size_t i = listIndex(key); i && i <= list_.size()) return &list_[i - 1];
  size_t at = findHash(key);
  return at == npos ? nullptr : &hash_[at].second;
}

// Kept out of line and cold, so the read path of plain tables stays as short as it was.
[[gnu::cold, gnu::noinline]] Value Table::missing(const Value& key) const {
  const TableHooks* hooks = hooksOf();
  // hooked_ says only that hooks exist; this particular handler may still be absent, and the key
  // then reads as nil.
  if (!hooks || !hooks->index || !hooks->index->call) return Value();
  FnRef h = hooks->index;  // the handler may replace the hooks
  // The handler is given the table itself and may change it, although reading is const. The cast
  // is needed because a const method gets only a pointer to const.
  auto self = std::const_pointer_cast<Table>(weak_from_this().lock());
  return h->call(Args{Value(self), key});
}

// Takes a Value or a plain name, so erasing by name needs no temporary Value. A key that is absent
// is no error.
template <class Key>
void Table::eraseHash(const Key& key) {
  if (hashLive_ == 0) return;
  size_t at = findHash(key);
  if (at != npos) eraseAt(at);
}

void Table::eraseAt(size_t at) {
  // The entry stays as a tombstone, its key in place and its value nil. The other entries keep
  // their positions, so index_ stays right without a rebuild.
  hash_[at].second = Value();
  if (index_) index_->erase(hash_[at].first);
  --hashLive_;
  // Compact when tombstones dominate, keeping insertion order.
  if (visiting_ == 0 && hash_.size() > 16 && hashLive_ * 2 < hash_.size()) {
    // With 17 entries, compaction starts once 8 are live, as 8 * 2 < 17. It moves entries, so it
    // waits while visiting_ is not 0, and the index is rebuilt afterwards.
    std::vector<std::pair<Value, Value>> kept;
    kept.reserve(hashLive_);
    for (auto& e : hash_)
      if (!e.second.isNil()) kept.push_back(std::move(e));
    hash_ = std::move(kept);
    reindex();
  }
}

// Keeps consecutive numbers in the list part. With a list of 2 and key 4 in the hash part, setting
// 3 makes the list 3 long, and this then moves 4 over as well.
void Table::migrateFromHash() {
  while (hashLive_ > 0) {
    Value k(static_cast<double>(list_.size() + 1));
    size_t at = findHash(k);
    if (at == npos) break;
    // Copied out first, because erasing the entry sets its value to nil and may compact the
    // storage under it.
    Value v = hash_[at].second;
    eraseHash(k);
    list_.push_back(std::move(v));
  }
}

// False means that nothing was called and v is untouched, so set() stores it. True means v was
// handed over, and the table holds the key only if the handler stored it.
[[gnu::cold, gnu::noinline]] bool Table::newKeyHandled(const Value& key, Value& v) {
  const TableHooks* hooks = hooksOf();
  if (!hooks || !hooks->newIndex || !hooks->newIndex->call) return false;
  FnRef h = hooks->newIndex;  // the handler may replace the hooks
  h->call(Args{Value(weak_from_this().lock()), key, std::move(v)});
  return true;
}

void Table::set(const Value& key, Value v) {
  // NaN equals nothing, so an entry stored under it could never be found again.
  if (key.isNil() || (key.isNumber() && std::isnan(key.asNumber()))) {
    logLine("table: ignored a nil or NaN key");
    return;
  }
  size_t i = listIndex(key);
  // An index the list already holds is replaced or removed without asking the new-key handler.
  if (i && i <= list_.size()) {
    if (!v.isNil()) {
      list_[i - 1] = std::move(v);
      return;
    }
    // A hole: the entries after it leave the list part, so the length stays "before the gap".
    for (size_t j = i; j < list_.size(); ++j) appendHash(Value(static_cast<double>(j + 1)), std::move(list_[j]));
    // Setting 3 to nil in a list of 5 moves 4 and 5 to the hash part and leaves a list of 2. For
    // the last index the loop moves nothing and the list just gets shorter.
    list_.resize(i - 1);
    return;
  }
  // A key the table does not hold yet goes to the new-key handler when there is one.
  if (i == list_.size() + 1 && !v.isNil()) {
    if (hooked_ && newKeyHandled(key, v)) return;
    // Clears a hash entry under the same number, so that the key cannot live in both parts.
    eraseHash(key);
    list_.push_back(std::move(v));
    // The list has grown by one, so the number after it may be waiting in the hash part.
    migrateFromHash();
    return;
  }
  // Removing a key never calls a handler, whether the table holds it or not.
  if (v.isNil()) {
    eraseHash(key);
    return;
  }
  size_t at = findHash(key);
  if (at != npos) {
    // Overwriting in place keeps the key's position in the insertion order.
    hash_[at].second = std::move(v);
    return;
  }
  if (hooked_ && newKeyHandled(key, v)) return;
  appendHash(key, std::move(v));
}

// A name is never a list index, so only the hash part is searched, by the text itself; a Value
// of the name is made only for a key the table does not hold yet.
void Table::set(std::string_view key, Value v) {
  if (v.isNil()) {
    eraseHash(key);
    return;
  }
  size_t at = findHash(key);
  if (at != npos) {
    hash_[at].second = std::move(v);
    return;
  }
  Value k(key);
  if (hooked_ && newKeyHandled(k, v)) return;
  appendHash(k, std::move(v));
}

void Table::set(int index, Value v) { set(Value(index), std::move(v)); }

double Table::num(std::string_view key, double def) const { return get(key).asNumber(def); }

// A number is given as text, so 3 reads as "3"; any other type that is not a string gives def.
std::string Table::str(std::string_view key, std::string_view def) const {
  Value v = get(key);
  if (v.isString()) return v.asString();
  if (v.isNumber()) return v.toString();
  return std::string(def);
}

// def stands in only for a key that reads as nil; a stored false is not replaced by it.
bool Table::flag(std::string_view key, bool def) const {
  Value v = get(key);
  return v.isNil() ? def : v.truthy();
}

// Null when the field is missing or not a table. The reference is copied out before the temporary
// value dies.
TableRef Table::sub(std::string_view key) const { return get(key).table(); }

void Table::insert(size_t pos, Value v) {
  // The list part holds no nils, since its length has to stay the count up to the first gap.
  if (v.isNil()) return;
  if (pos < 1) pos = 1;
  // A position past the end appends: inserting at 10 into a list of 3 makes it the fourth entry.
  // Position 0 means the front.
  if (pos > list_.size()) {
    push(std::move(v));
    return;
  }
  list_.insert(list_.begin() + static_cast<ptrdiff_t>(pos - 1), std::move(v));
  migrateFromHash();
}

// Closes the gap by moving later entries down, unlike setting nil, which cuts the list there.
// Numbers kept in the hash part do not shift. Out of range gives nil.
Value Table::remove(size_t pos) {
  if (pos < 1 || pos > list_.size()) return Value();
  Value out = std::move(list_[pos - 1]);
  list_.erase(list_.begin() + static_cast<ptrdiff_t>(pos - 1));
  return out;
}

// Empties the contents only; the hooks and their flags stay.
void Table::clear() {
  list_.clear();
  hash_.clear();
  index_.reset();
  hashLive_ = 0;
}

// A copy, so the caller may change the table while going through the result.
std::vector<std::pair<Value, Value>> Table::pairs() const {
  std::vector<std::pair<Value, Value>> out;
  out.reserve(count());
  each([&](const Value& k, const Value& v) { out.emplace_back(k, v); });
  return out;
}

std::vector<Value> Table::keys() const {
  std::vector<Value> out;
  // Covers the hash part only, in insertion order and without erased entries; list indices are not
  // included.
  for (auto& e : hash_)
    if (!e.second.isNil()) out.push_back(e.first);
  return out;
}

}  // namespace engine
