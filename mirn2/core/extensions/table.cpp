// Table-library additions and the JSON table files.
#include "mirn2/core/extensions/table.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/math.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::tbl {

using engine::Args;
using engine::Table;

// ---- JSON table files --------------------------------------------------------------------

namespace {

// The path for a table file, or "" (with a diagnostic for a name that climbs out).
std::string tablePath(const std::string& fileName, Dir base, const char* what) {
  if (fileName.empty()) return "";
  if (!engine::nameStaysInside(fileName)) {
    engine::logLine(std::string("table.") + what + ": refused the file name '" + fileName +
                    "': it leaves its folder");
    return "";
  }
  return engine::pathFor(fileName, base);
}

bool writeText(const std::string& text, const std::string& fileName, Dir base, const char* what) {
  std::string path = tablePath(fileName, base, what);
  if (path.empty()) return false;
  std::string err;
  if (!engine::writeFileAtomic(path, text, &err)) {
    engine::logLine(std::string("table.") + what + ": cannot write '" + fileName + "': " + err);
    return false;
  }
  return true;
}

// The JSON text of t for a file, saying what the text could not keep: texts that are not UTF-8
// are written with U+FFFD for their bad bytes (a diagnostic); pairs whose key is neither text
// nor number are left out (a diagnostic, and *lost set).
std::string fileText(const Value& t, bool indent, const std::string& fileName, const char* what, bool* lost) {
  engine::json::Changes changes;
  std::string text = engine::json::encode(t, indent, &changes);
  if (text.empty()) return text;
  std::string where = std::string("table.") + what + ": '" + fileName + "': ";
  if (changes.replacedTexts)
    engine::logLine(where + std::to_string(changes.replacedTexts) +
                    " text(s) not valid UTF-8, written with U+FFFD in place of the bad bytes");
  if (changes.droppedKeys) {
    engine::logLine(where + std::to_string(changes.droppedKeys) +
                    " pair(s) left out: JSON keys are texts, and their keys are neither text nor number");
    *lost = true;
  }
  return text;
}

// Writes what JSON can hold; false when the file was not written, or was written without
// some of t's pairs.
bool saveAs(const Value& t, const std::string& fileName, Dir base, bool indent, const char* what) {
  bool lost = false;
  std::string text = fileText(t, indent, fileName, what, &lost);
  if (text.empty()) return false;
  return writeText(text, fileName, base, what) && !lost;
}

// The substitution encoder's functions, when its module has loaded and it has a key.
struct Encoder {
  Value encode, decode;
};
std::optional<Encoder> encoder() {
  const char* path = "mirn2/extras/security";
  if (!engine::moduleLoaded(path)) return std::nullopt;
  Value sec = engine::require(path);
  Value key = sec.get("getKeyString").call();
  if (key.isNil()) return std::nullopt;
  return Encoder{sec.get("encode"), sec.get("decode")};
}

}  // namespace

bool save(const Value& t, const std::string& fileName, Dir base) { return saveAs(t, fileName, base, false, "save"); }
bool prettySave(const Value& t, const std::string& fileName, Dir base) {
  return saveAs(t, fileName, base, true, "prettySave");
}
bool stripSave(const Value& t, const std::string& fileName, Dir base) {
  Value stripped = t.isTable() ? Value(deepStripCopy(t.table())) : t;
  return saveAs(stripped, fileName, base, false, "stripSave");
}

Value load(const std::string& fileName, Dir base) {
  std::string path = tablePath(fileName, base, "load");
  if (path.empty()) return Value();
  auto text = engine::readFile(path);
  if (!text) return Value();
  return engine::json::decode(*text);
}

bool secure_save(const Value& t, const std::string& fileName, Dir base) {
  auto enc = encoder();
  if (!enc) return false;
  bool lost = false;
  std::string text = fileText(t, false, fileName, "secure_save", &lost);
  if (text.empty()) return false;
  Value coded = enc->encode.call({Value(text)});
  if (!coded.isString()) return false;
  if (enc->decode.call({coded}) != Value(text)) {
    engine::logLine("table.secure_save: the encoding key is not one-to-one; '" + fileName + "' is left as it was");
    return false;
  }
  return writeText(coded.asString(), fileName, base, "secure_save") && !lost;
}

Value secure_load(const std::string& fileName, Dir base, const Value&) {
  auto enc = encoder();
  if (!enc) return Value();
  std::string path = tablePath(fileName, base, "secure_load");
  if (path.empty()) return Value();
  auto text = engine::readFile(path);
  if (!text) return Value();
  Value plain = enc->decode.call({Value(*text)});
  if (!plain.isString()) return Value();
  return engine::json::decode(plain.asString());
}

// ---- copies and sets ---------------------------------------------------------------------

TableRef shallowCopy(const TableRef& src, TableRef dst) {
  if (!dst) dst = Table::make();
  if (src) src->each([&](const Value& k, const Value& v) { dst->set(k, v); });
  return dst;
}

namespace {
using Memo = std::unordered_map<const Table*, TableRef>;

bool stripped(const Value& k, const Value& v) {
  if (v.isFunction() || v.isObject()) return true;
  std::string key = k.isString() ? k.asString() : k.toString();
  return key == "_class" || key == "__index";
}

TableRef copyDeep(const TableRef& src, TableRef dst, Memo& memo, bool strip) {
  if (!dst) dst = Table::make();
  if (!src) return dst;
  memo[src.get()] = dst;
  for (auto& [k, v] : src->pairs()) {
    if (strip && stripped(k, v)) continue;
    if (v.isTable()) {
      auto it = memo.find(v.table().get());
      dst->set(k, it != memo.end() ? Value(it->second) : Value(copyDeep(v.table(), nullptr, memo, strip)));
    } else {
      dst->set(k, v);
    }
  }
  return dst;
}
}  // namespace

TableRef deepCopy(const TableRef& src, TableRef dst) {
  Memo memo;
  return copyDeep(src, std::move(dst), memo, false);
}

TableRef shallowStripCopy(const TableRef& src, TableRef dst) {
  if (!dst) dst = Table::make();
  if (src)
    src->each([&](const Value& k, const Value& v) {
      if (!stripped(k, v)) dst->set(k, v);
    });
  return dst;
}

TableRef deepStripCopy(const TableRef& src, TableRef dst) {
  Memo memo;
  return copyDeep(src, std::move(dst), memo, true);
}

TableRef combineUnique(const std::vector<TableRef>& tables) {
  auto out = Table::make();
  for (auto& t : tables)
    if (t) t->each([&](const Value&, const Value& v) { out->set(v, v); });
  return out;
}

TableRef combineUnique_i(const std::vector<TableRef>& tables) {
  auto set = Table::make();
  auto out = Table::make();
  for (auto& t : tables)
    if (t)
      t->each([&](const Value&, const Value& v) {
        if (set->has(v)) return;
        set->set(v, true);
        out->push(v);
      });
  return out;
}

// ---- counting and picking ----------------------------------------------------------------

size_t count(const TableRef& t) { return t ? t->count() : 0; }

namespace {
size_t countR(const TableRef& t, std::unordered_set<const Table*>& seen) {
  if (!t || !seen.insert(t.get()).second) return 0;
  size_t n = 0;
  t->each([&](const Value&, const Value& v) { n += v.isTable() ? countR(v.table(), seen) : 1; });
  return n;
}
}  // namespace

size_t count_r(const TableRef& t) {
  std::unordered_set<const Table*> seen;
  return countR(t, seen);
}

double maxIndex(const TableRef& t) {
  double best = 0;
  bool any = false;
  if (t)
    t->each([&](const Value& k, const Value&) {
      if (!k.isNumber()) return;
      if (!any || k.asNumber() > best) best = k.asNumber();
      any = true;
    });
  return best;
}

Value getRandom(const TableRef& t) {
  if (!t || t->empty()) return Value();
  if (t->length() > 0) return t->get(static_cast<int>(math::randomInt(1, static_cast<long long>(t->length()))));
  auto all = t->pairs();
  return all[static_cast<size_t>(math::randomInt(1, static_cast<long long>(all.size()))) - 1].second;
}

TableRef shuffle(const TableRef& t, int iter) {
  if (!t) return t;
  for (int r = 0; r < iter; ++r)
    for (size_t n = t->length(); n >= 2; --n) {
      int k = static_cast<int>(math::randomInt(1, static_cast<long long>(n)));
      Value a = t->get(static_cast<int>(n)), b = t->get(k);
      t->set(static_cast<int>(n), b);
      t->set(k, a);
    }
  return t;
}

std::function<TableRef()> permute_iter(const TableRef& list) {
  struct Frame {
    int m, i;
  };
  struct State {
    TableRef list;
    std::vector<Frame> frames;
  };
  auto s = std::make_shared<State>();
  s->list = list;
  if (list) s->frames.push_back({static_cast<int>(list->length()), 0});
  auto swap = [](const TableRef& t, int a, int b) {
    Value x = t->get(a), y = t->get(b);
    t->set(a, y);
    t->set(b, x);
  };
  // The recursion "for i in 1..m: swap(m, i); permute(m - 1); swap(m, i)" unrolled onto a
  // stack, so each call resumes where the last permutation was given.
  return [s, swap]() -> TableRef {
    while (!s->frames.empty()) {
      Frame& f = s->frames.back();
      if (f.m == 0) {
        s->frames.pop_back();
        return s->list;
      }
      if (f.i > 0) swap(s->list, f.m, f.i);
      if (++f.i > f.m) {
        s->frames.pop_back();
        continue;
      }
      int m = f.m;
      swap(s->list, m, f.i);
      s->frames.push_back({m - 1, 0});
    }
    return nullptr;
  };
}

TableRef permute_table(const TableRef& list) {
  auto out = Table::make();
  auto next = permute_iter(list);
  while (auto p = next()) out->push(Value(deepCopy(p)));
  return out;
}

void removeByRef(const TableRef& list, const Value& obj) {
  if (!list) return;
  auto& items = list->listPart();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == obj) {
      list->remove(i + 1);
      return;
    }
}

namespace {
void repair(const TableRef& t, std::unordered_set<const Table*>& seen) {
  if (!t || !seen.insert(t.get()).second) return;
  auto textKeys = std::make_shared<std::vector<std::string>>();
  for (auto& [k, v] : t->pairs()) {
    double n;
    if (k.isString() && engine::textToNumber(k.asString(), n)) {
      t->set(n, v);
      textKeys->push_back(k.asString());
    }
    if (v.isTable()) repair(v.table(), seen);
  }
  if (textKeys->empty()) return;
  std::weak_ptr<Table> weak = t;
  mirn::timer::performWithDelay(1, std::function<void()>([weak, textKeys] {
                             if (auto tt = weak.lock())
                               for (auto& k : *textKeys) tt->set(k, Value());
                           }),
                           1);
}
}  // namespace

void repairIndicies(const TableRef& t) {
  std::unordered_set<const Table*> seen;
  repair(t, seen);
}

void forEach(const TableRef& t, const std::function<void(const Value&, const Value&)>& f) {
  if (t)
    for (auto& [k, v] : t->pairs()) f(v, k);
}

void forEachi(const TableRef& list, const std::function<void(const Value&, const Value&)>& f) {
  if (!list) return;
  for (size_t i = 1; i <= list->length(); ++i) f(list->get(static_cast<int>(i)), Value(static_cast<double>(i)));
}

Value tokenize(const TableRef& list, const std::string& sep) {
  if (!list || list->length() == 0) return Value();
  std::string out;
  for (size_t i = 0; i < list->length(); ++i) {
    if (i) out += sep;
    const Value& v = list->listPart()[i];
    out += v.isString() ? v.asString() : v.toString();
  }
  return Value(out);
}

// ---- text forms --------------------------------------------------------------------------

namespace {
std::string textOf(const Value& v) { return v.isString() ? v.asString() : v.toString(); }
}  // namespace

void dump(const TableRef& t, double padding, const std::optional<std::string>& marker) {
  auto entries = t ? t->pairs() : std::vector<std::pair<Value, Value>>{};
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return textOf(a.first) < textOf(b.first); });
  engine::logLine("Table Dump:");
  engine::logLine("-----");
  for (auto& [k, v] : entries)
    engine::logLine(str::rpad(textOf(k) + " (" + k.typeName() + ")", padding) + " == " +
                    str::rpad(textOf(v) + " (" + v.typeName() + ")", padding));
  if (entries.empty()) engine::logLine("empty");
  if (marker) engine::logLine("-----\n" + *marker + "\n-----");
  else engine::logLine("-----");
}

namespace {
void printBody(const TableRef& t, const std::string& indent, std::unordered_set<const Table*>& shown) {
  std::string id = Value(t).toString();
  if (!shown.insert(t.get()).second) {
    engine::logLine(indent + "*" + id);
    return;
  }
  for (auto& [k, v] : t->pairs()) {
    std::string head = indent + "[" + textOf(k) + "] => ";
    if (v.isTable()) {
      engine::logLine(head + id);
      engine::logLine(indent + "{");
      printBody(v.table(), indent + "   ", shown);
      engine::logLine(indent + "}");
    } else if (v.isString()) {
      engine::logLine(head + "\"" + v.asString() + "\"");
    } else {
      engine::logLine(head + v.toString());
    }
  }
}

void textBody(const TableRef& t, const std::string& indent, bool flat, std::unordered_set<const Table*>& shown,
              std::vector<std::string>& out, size_t depth) {
  if (!printEntriesOf(t, indent, shown, depth, out)) return;
  for (auto& [k, v] : t->pairs()) {
    std::string key = textOf(k);
    if (v.isTable()) {
      std::string id = v.toString();
      out.push_back(flat ? indent + id + " {" : indent + "[" + key + "] => " + id + " {");
      textBody(v.table(), indent + std::string(key.size() + 8, ' '), flat, shown, out, depth + 1);
      out.push_back(indent + std::string(key.size() + 6, ' ') + "}");
    } else if (v.isString()) {
      out.push_back(flat ? indent + v.asString() : indent + "[" + key + "] => \"" + v.asString() + "\"");
    } else {
      out.push_back(flat ? indent + v.toString() : indent + "[" + key + "] => " + v.toString());
    }
  }
}

std::string serializeValue(const Value& o, std::unordered_set<const Table*>& open) {
  switch (o.type()) {
    case Value::Type::Number:
    case Value::Type::Bool: return o.toString();
    case Value::Type::String: {
      std::string out = "\"";
      for (char c : o.asString()) {
        if (c == '"' || c == '\\') out += std::string("\\") + c;
        else if (c == '\n') out += "\\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\0') out += "\\000";
        else out += c;
      }
      return out + "\"";
    }
    case Value::Type::Table: {
      const TableRef& t = o.table();
      if (!open.insert(t.get()).second) throw std::runtime_error("cannot serialize a table that holds itself");
      std::string out = "{\n";
      for (auto& [k, v] : t->pairs()) out += " " + textOf(k) + " = " + serializeValue(v, open) + ",\n";
      open.erase(t.get());
      return out + "}\n";
    }
    default: throw std::runtime_error(std::string("cannot serialize a ") + o.typeName());
  }
}
}  // namespace

std::string print_r(const Value& t) {
  if (t.isTable()) {
    std::unordered_set<const Table*> shown;
    engine::logLine(t.toString() + " {");
    printBody(t.table(), " ", shown);
    engine::logLine("}");
  } else {
    engine::logLine(" " + textOf(t));
  }
  return "";
}

std::string xinspect(const Value& t) {
  try {
    print_r(t);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Tables nested deeper than kMaxPrintDepth print as "..." (a JSON reply can nest without end).
bool printEntriesOf(const TableRef& t, const std::string& indent, std::unordered_set<const Table*>& shown, size_t depth,
                    std::vector<std::string>& out) {
  if (!shown.insert(t.get()).second) {
    out.push_back(indent + "*" + Value(t).toString());
    return false;
  }
  if (depth > kMaxPrintDepth) {
    out.push_back(indent + "...");
    return false;
  }
  return true;
}

TableRef member(const TableRef& t, std::string_view name) {
  TableRef m = t->sub(name);
  if (!m) {
    m = Table::make();
    t->set(name, Value(m));
  }
  return m;
}

std::vector<std::string> toStringLines(const Value& t, bool flat) {
  if (!t.isTable()) return {"  " + textOf(t)};
  std::vector<std::string> out;
  std::unordered_set<const Table*> shown;
  textBody(t.table(), "  ", flat, shown, out, 0);
  return out;
}

std::string toString(const Value& t, bool flat) {
  std::string out;
  for (auto& l : toStringLines(t, flat)) out += l;
  return out;
}

std::string serialize(const Value& o) {
  std::unordered_set<const Table*> open;
  return serializeValue(o, open);
}

// ---- the dynamic library form -------------------------------------------------------------

namespace {
// Any number of tables, as the by-name combiners take them.
TableRef combineArgs(TableRef (*combine)(const std::vector<TableRef>&), const Args& a) {
  std::vector<TableRef> ts;
  for (const Value& v : a) ts.push_back(v.table());
  return combine(ts);
}

const bool reg = engine::registerModule("mirn2/core/extensions/table", [] {
  auto lib = library("table");
  bind::add(lib, {
      {"save", bind::fn(save)},
      {"prettySave", bind::fn(prettySave)},
      {"stripSave", bind::fn(stripSave)},
      {"load", bind::fn(load)},
      {"secure_save", bind::fn(secure_save)},
      {"secure_load", bind::fn(secure_load)},
      {"shallowCopy", bind::fn(shallowCopy)},
      {"deepCopy", bind::fn(deepCopy)},
      {"shallowStripCopy", bind::fn(shallowStripCopy)},
      {"deepStripCopy", bind::fn(deepStripCopy)},
      {"count", bind::fn(count)},
      {"count_r", bind::fn(count_r)},
      {"maxIndex", bind::fn(maxIndex)},
      {"getRandom", bind::fn(getRandom)},
      {"shuffle", bind::fn(shuffle, kShuffleRounds)},
      {"permute_table", bind::fn(permute_table)},
      {"combineUnique", bind::fn([](const Args& a) { return combineArgs(combineUnique, a); })},
      {"combineUnique_i", bind::fn([](const Args& a) { return combineArgs(combineUnique_i, a); })},
      {"permute_iter", bind::fn(permute_iter)},
      {"forEach", bind::fn(forEach)},
      {"forEachi", bind::fn(forEachi)},
      {"removeByRef", bind::fn(removeByRef)},
      {"repairIndicies", bind::fn(repairIndicies)},
      {"tokenize", bind::fn(tokenize, kTokenSeparator)},
      // dump(t, marker) and dump(t, padding, marker) by name: a text second argument is the marker.
      {"dump", bind::fn([](const TableRef& t, const Value& pad, const std::optional<std::string>& marker) {
         if (!marker && pad.isString()) dump(t, pad.asString());
         else dump(t, pad.asNumber(kDumpPadding), marker);
       })},
      {"print_r", bind::fn(print_r)},
      {"xinspect", bind::fn(xinspect)},
      {"toString", bind::fn(toString)},
      {"serialize", bind::fn(serialize)},
  });
  return Value(lib);
});
}  // namespace

}  // namespace mirn::tbl
