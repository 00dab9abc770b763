// JSON through nlohmann's ordered_json, so object members keep the order of the table (and
// of the text when decoding).
#include "engine/json.h"

#include <charconv>
#include <cmath>
#include <vector>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace engine::json {

namespace {

using J = nlohmann::ordered_json;
constexpr int kMaxDepth = 512;

// Writes JSON text straight from the values, in exactly the form nlohmann's dump gives (compact,
// or two-space indents), without building a tree first: a large table costs its text and little
// more. Number keys are written as their text; one that equals a name written before replaces that
// member in place, as an object keyed by name would.
struct Writer {
  std::unordered_set<const Table*> open;
  std::string error;
  std::string out;
  bool indent = false;

  void newline(int depth) {
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
  }

  void number(double d) {
    if (!std::isfinite(d)) {
      out += "null";
    } else if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
      out.append(buf, r.ptr);
    } else {
      out += J(d).dump();  // the shortest text that reads back as d, in nlohmann's notation
    }
  }

  void string(const std::string& s) {
    // Plain printable ASCII needs no escapes; anything else goes through nlohmann's own escaping
    // (control characters, quotes, and invalid UTF-8 replaced by U+FFFD).
    for (unsigned char c : s)
      if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
        out += J(s).dump(-1, ' ', false, J::error_handler_t::replace);
        return;
      }
    out += '"';
    out += s;
    out += '"';
  }

  void value(const Value& v, int depth) {
    switch (v.type()) {
      case Value::Type::Bool: out += v.asBool() ? "true" : "false"; break;
      case Value::Type::Number: number(v.asNumber()); break;
      case Value::Type::String: string(v.asString()); break;
      case Value::Type::Table: table(v.table(), depth); break;
      default: out += "null";  // nil, functions and display objects have no JSON form
    }
  }

  void table(const TableRef& t, int depth) {
    if (!error.empty()) return;
    if (depth > kMaxDepth) {
      error = "tables nest deeper than " + std::to_string(kMaxDepth) + " levels";
      return;
    }
    if (!open.insert(t.get()).second) {
      error = "a table holds itself";
      return;
    }
    if (t->count() == t->length()) {
      const auto& items = t->listPart();
      if (items.empty()) {
        out += "[]";
      } else {
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
          if (i) out += ',';
          if (indent) newline(depth + 1);
          value(items[i], depth + 1);
        }
        if (indent) newline(depth);
        out += ']';
      }
    } else {
      members(t, depth);
    }
    open.erase(t.get());
  }

  void members(const TableRef& t, int depth) {
    // Members as (name, value); a name seen twice (a number key and a text key of the same
    // text) keeps its first place and its last value.
    std::vector<std::pair<std::string, Value>> list;
    std::unordered_map<std::string, size_t> at;
    bool numberKeys = false;
    list.reserve(t->count());
    t->each([&](const Value& k, const Value& v) {
      if (k.isString()) {
        list.emplace_back(k.asString(), v);
      } else if (k.isNumber()) {
        numberKeys = true;
        list.emplace_back(numberToText(k.asNumber()), v);
      }
    });
    if (numberKeys) {
      std::vector<std::pair<std::string, Value>> merged;
      merged.reserve(list.size());
      for (auto& m : list) {
        auto [it, fresh] = at.emplace(m.first, merged.size());
        if (fresh) merged.push_back(std::move(m));
        else merged[it->second].second = std::move(m.second);
      }
      list.swap(merged);
    }
    if (list.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      if (indent) newline(depth + 1);
      string(list[i].first);
      out += indent ? ": " : ":";
      value(list[i].second, depth + 1);
      if (!error.empty()) return;
    }
    if (indent) newline(depth);
    out += '}';
  }
};

Value fromJson(const J& j) {
  switch (j.type()) {
    case J::value_t::null: return Value();
    case J::value_t::boolean: return Value(j.get<bool>());
    case J::value_t::number_integer: return Value(static_cast<double>(j.get<int64_t>()));
    case J::value_t::number_unsigned: return Value(static_cast<double>(j.get<uint64_t>()));
    case J::value_t::number_float: return Value(j.get<double>());
    case J::value_t::string: return Value(j.get<std::string>());
    case J::value_t::array: {
      auto t = Table::make();
      int i = 0;
      for (auto& e : j) t->set(++i, fromJson(e));
      return Value(t);
    }
    case J::value_t::object: {
      auto t = Table::make();
      for (auto& [k, e] : j.items()) t->set(k, fromJson(e));
      return Value(t);
    }
    default: return Value();
  }
}

// Nesting depth outside string literals; parsing and converting stay bounded by it.
int nesting(const std::string& s) {
  int depth = 0, most = 0;
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

}  // namespace

std::string encode(const Value& v, bool indent) {
  Writer w;
  w.indent = indent;
  w.value(v, 0);
  if (!w.error.empty()) {
    logLine("json: cannot encode: " + w.error);
    return "";
  }
  return std::move(w.out);
}

Value decode(const std::string& text) {
  if (nesting(text) > kMaxDepth) {
    logLine("json: text nests deeper than " + std::to_string(kMaxDepth) + " levels");
    return Value();
  }
  J j = J::parse(text, nullptr, false);
  if (j.is_discarded()) {
    logLine("json: not JSON text");
    return Value();
  }
  return fromJson(j);
}

}  // namespace engine::json
