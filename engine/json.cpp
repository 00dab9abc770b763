// JSON through nlohmann's ordered_json, so object members keep the order of the table (and
// of the text when decoding).
#include "engine/json.h"

#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace engine::json {

namespace {

using J = nlohmann::ordered_json;
constexpr int kMaxDepth = 512;

struct Encoder {
  std::unordered_set<const Table*> open;
  std::string error;

  J number(double d) {
    if (!std::isfinite(d)) return nullptr;
    if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0) return static_cast<int64_t>(d);
    return d;
  }

  J value(const Value& v, int depth) {
    switch (v.type()) {
      case Value::Type::Nil: return nullptr;
      case Value::Type::Bool: return v.asBool();
      case Value::Type::Number: return number(v.asNumber());
      case Value::Type::String: return v.asString();
      case Value::Type::Table: return table(v.table(), depth);
      default: return nullptr;  // functions and display objects have no JSON form
    }
  }

  J table(const TableRef& t, int depth) {
    if (!error.empty()) return nullptr;
    if (depth > kMaxDepth) {
      error = "tables nest deeper than " + std::to_string(kMaxDepth) + " levels";
      return nullptr;
    }
    if (!open.insert(t.get()).second) {
      error = "a table holds itself";
      return nullptr;
    }
    J out;
    if (t->count() == t->length()) {
      out = J::array();
      for (auto& v : t->listPart()) out.push_back(value(v, depth + 1));
    } else {
      out = J::object();
      // The object keeps its members in a vector and finds a name by walking it, so members are
      // appended directly and their names indexed here: encoding stays linear in the members.
      // A number key whose text equals a name already written replaces that member in place.
      auto& members = out.get_ref<J::object_t&>();
      using Members = std::remove_reference_t<decltype(members)>;
      std::unordered_map<std::string, size_t> at;
      members.reserve(t->count());  // members' names are const, so growing would copy them all
      at.reserve(t->count());
      t->each([&](const Value& k, const Value& v) {
        std::string key;
        if (k.isString()) key = k.asString();
        else if (k.isNumber()) key = numberToText(k.asNumber());
        else return;  // a boolean or reference key has no member name
        J member = value(v, depth + 1);
        if (auto it = at.find(key); it != at.end()) {
          (members.begin() + static_cast<std::ptrdiff_t>(it->second))->second = std::move(member);
          return;
        }
        at.emplace(key, members.size());
        members.Members::Container::emplace_back(std::move(key), std::move(member));
      });
    }
    open.erase(t.get());
    return out;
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
  Encoder e;
  J j = e.value(v, 0);
  if (!e.error.empty()) {
    logLine("json: cannot encode: " + e.error);
    return "";
  }
  return j.dump(indent ? 2 : -1, ' ', false, J::error_handler_t::replace);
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
