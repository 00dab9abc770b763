// JSON text written and read directly between text and values (nlohmann's escaping and number
// notation for the few texts and numbers that need them), members in the table's order and the
// text's.
#include "engine/core/json.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine::json {

namespace {

// The length of the well-formed UTF-8 sequence that starts at p (its first byte 0x80 or above),
// or 0: no overlong forms, surrogates or code points past U+10FFFF, nothing cut off at end.
size_t utf8Length(const unsigned char* p, const unsigned char* end) {
  unsigned char c = *p;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;
  else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 3;
  else if (c == 0xED) n = 3, hi = 0x9F;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, hi = 0x8F;
  else return 0;
  if (static_cast<size_t>(end - p) < n || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return n;
}

using J = nlohmann::ordered_json;
constexpr int kMaxDepth = 512;

// Writes JSON text straight from the values, in exactly the form nlohmann's dump gives (compact,
// or two-space indents), without building a tree first: a large table costs its text and little
// more. Number keys are written as their text; one that equals a name written before replaces that
// member in place, as an object keyed by name would.
//
// The tables being written are kept on a stack of their own rather than the call stack, so the
// writing can stop after any value and go on later (Encoder::run with a time budget). The text
// is kept in pieces of about a megabyte: a large text is never copied to grow.
constexpr size_t kPieceBytes = 1 << 20;

struct Writer {
  struct Frame {
    TableRef t;
    bool list = false;
    size_t next = 0;  // the next item or member to write
    // An object's members as (name, value), taken when the writer reaches the table.
    std::vector<std::pair<std::string, Value>> members;
  };

  std::vector<Frame> stack;
  std::unordered_set<const Table*> open;
  std::vector<std::string> pieces;
  std::string error;
  std::string out;
  bool indent = false;
  bool started = false;
  Value root;
  Changes changes;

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
        if (!validUtf8(s)) ++changes.replacedTexts;
        out += J(s).dump(-1, ' ', false, J::error_handler_t::replace);
        return;
      }
    out += '"';
    out += s;
    out += '"';
  }

  // Writes a value at the given depth: a scalar at once, a table by opening its frame.
  void value(const Value& v, int depth) {
    switch (v.type()) {
      case Value::Type::Bool: out += v.asBool() ? "true" : "false"; break;
      case Value::Type::Number: number(v.asNumber()); break;
      case Value::Type::String: string(v.asString()); break;
      case Value::Type::Table: openTable(v.table(), depth); break;
      default: out += "null";  // nil, functions and display objects have no JSON form
    }
  }

  void openTable(TableRef t, int depth) {
    if (depth > kMaxDepth) {
      error = "tables nest deeper than " + std::to_string(kMaxDepth) + " levels";
      return;
    }
    if (!open.insert(t.get()).second) {
      error = "a table holds itself";
      return;
    }
    Frame f;
    if (t->count() == t->length()) {
      if (t->listPart().empty()) {
        out += "[]";
        open.erase(t.get());
        return;
      }
      out += '[';
      f.list = true;
    } else {
      f.members = members(t);
      if (f.members.empty()) {
        out += "{}";
        open.erase(t.get());
        return;
      }
      out += '{';
    }
    f.t = std::move(t);
    stack.push_back(std::move(f));
  }

  // Whether s is well-formed UTF-8, which is what the escaping keeps as it is.
  static bool validUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
      size_t n = *p < 0x80 ? 1 : utf8Length(p, end);
      if (n == 0) return false;
      p += n;
    }
    return true;
  }

  std::vector<std::pair<std::string, Value>> members(const TableRef& t) {
    // A name seen twice (a number key and a text key of the same text) keeps its first place
    // and its last value.
    std::vector<std::pair<std::string, Value>> list;
    bool numberKeys = false;
    list.reserve(t->count());
    t->each([&](const Value& k, const Value& v) {
      if (k.isString()) {
        list.emplace_back(k.asString(), v);
      } else if (k.isNumber()) {
        numberKeys = true;
        list.emplace_back(numberToText(k.asNumber()), v);
      } else {
        ++changes.droppedKeys;  // a boolean, table, function or object key has no JSON form
      }
    });
    if (numberKeys) {
      std::unordered_map<std::string, size_t> at;
      std::vector<std::pair<std::string, Value>> merged;
      merged.reserve(list.size());
      for (auto& m : list) {
        auto [it, fresh] = at.emplace(m.first, merged.size());
        if (fresh) merged.push_back(std::move(m));
        else merged[it->second].second = std::move(m.second);
      }
      list.swap(merged);
    }
    return list;
  }

  // One item or member of the innermost open table, or its close.
  void step() {
    Frame& f = stack.back();
    const int depth = static_cast<int>(stack.size()) - 1;
    if (f.list) {
      // The list is read as it is now: a table changed between two runs is written as it
      // stands when the writer reaches each item.
      const auto& items = f.t->listPart();
      if (f.next < items.size()) {
        if (f.next) out += ',';
        if (indent) newline(depth + 1);
        value(items[f.next++], depth + 1);  // may open a frame: f is not used after this
        return;
      }
    } else if (f.next < f.members.size()) {
      if (f.next) out += ',';
      if (indent) newline(depth + 1);
      auto& m = f.members[f.next++];
      string(m.first);
      out += indent ? ": " : ":";
      Value v = std::move(m.second);
      value(v, depth + 1);
      return;
    }
    if (indent) newline(depth);
    out += f.list ? ']' : '}';
    open.erase(f.t.get());
    stack.pop_back();
  }

  void cutPiece() {
    pieces.push_back(std::move(out));
    out = std::string();
    out.reserve(kPieceBytes + 4096);
  }

  // True once the text is complete or the writing failed.
  bool run(double budgetMs) {
    using Clock = std::chrono::steady_clock;
    const auto until = std::isfinite(budgetMs) ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                                    std::chrono::duration<double, std::milli>(budgetMs))
                                               : Clock::time_point::max();
    if (!started) {
      started = true;
      value(root, 0);
      root = Value();
    }
    for (unsigned n = 1; error.empty() && !stack.empty(); ++n) {
      step();
      if (out.size() >= kPieceBytes) cutPiece();
      if (n % 256 == 0 && Clock::now() >= until) return false;
    }
    if (!error.empty()) {
      logLine("json: cannot encode: " + error);
      stack.clear();
      open.clear();
      pieces.clear();
      out.clear();
    }
    return true;
  }
};

// Reads JSON text straight into values, accepting exactly what nlohmann's strict parser
// accepts (an optional UTF-8 byte-order mark, well-formed UTF-8 in strings, no comments, nothing
// after the value but a NUL) and giving the values its tree would convert to: integers as their number
// (so "-0" is 0), member order kept, a name given twice keeping its first place and its last
// value, null members and items left out. No tree is built, so a large reply costs its values.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Tables nested deeper than kMaxDepth are refused (tooDeep() then says so), so converting and
  // freeing what was read stay bounded.
  bool read(Value& out) {
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF) {
      if (static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF) return false;
      p_ += 3;
    }
    Value v;
    for (;;) {
      // A value: a scalar, or the start of a table (then its first item or member).
      space();
      if (p_ == end_) return false;
      char c = *p_;
      if (c == '{' || c == '[') {
        if (depth_ >= static_cast<size_t>(kMaxDepth)) {
          tooDeep_ = true;
          return false;
        }
        ++p_;
        Level& l = push(c == '{');
        space();
        if (p_ < end_ && *p_ == (l.object ? '}' : ']')) {
          ++p_;
          v = close();
        } else {
          if (l.object && !key(l.key)) return false;
          continue;
        }
      } else if (!scalar(v)) {
        return false;
      }
      // A value is complete: it joins its table, which may be complete in turn.
      for (;;) {
        if (depth_ == 0) {
          // As for the library, a NUL ends the text.
          space();
          if (p_ != end_ && *p_ != '\0') return false;
          out = std::move(v);
          return true;
        }
        Level& l = levels_[depth_ - 1];
        if (l.object) {
          if (v.isNil()) l.sawNull = true;
          l.members.emplace_back(std::move(l.key), std::move(v));
        } else {
          l.t->set(static_cast<double>(++l.index), std::move(v));
        }
        v = Value();
        space();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          if (l.object) {
            space();
            if (!key(l.key)) return false;
          }
          break;  // the next value
        }
        if (*p_ != (l.object ? '}' : ']')) return false;
        ++p_;
        v = close();
      }
    }
  }

 private:
  struct Level {
    bool object = false;
    bool sawNull = false;
    TableRef t;
    size_t index = 0;
    std::string key;
    std::vector<std::pair<std::string, Value>> members;
  };

  Level& push(bool object) {
    if (depth_ == levels_.size()) levels_.emplace_back();
    Level& l = levels_[depth_++];
    l.object = object;
    l.sawNull = false;
    l.t = Table::make();
    l.index = 0;
    l.members.clear();
    return l;
  }

  // Ends the innermost table and hands it out.
  Value close() {
    Level& l = levels_[--depth_];
    TableRef t = std::move(l.t);
    if (l.object) {
      if (l.sawNull) {
        // A null member still holds its name's place, which a later value of that name takes.
        std::unordered_map<std::string_view, size_t> at;
        std::vector<std::pair<std::string, Value>*> order;
        for (auto& m : l.members) {
          auto [it, fresh] = at.emplace(m.first, order.size());
          if (fresh) order.push_back(&m);
          else order[it->second]->second = std::move(m.second);
        }
        for (auto* m : order)
          if (!m->second.isNil()) t->set(Value(std::move(m->first)), std::move(m->second));
      } else {
        t->reserveHash(l.members.size());
        for (auto& m : l.members) t->set(Value(std::move(m.first)), std::move(m.second));
      }
      l.members.clear();
    }
    return Value(std::move(t));
  }

  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // A member's name and its colon.
  bool key(std::string& out) {
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    out.clear();
    if (!string(out)) return false;
    space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  bool scalar(Value& out) {
    switch (*p_) {
      case '"': {
        ++p_;
        std::string s;
        if (!string(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case 't': return literal("true") && (out = Value(true), true);
      case 'f': return literal("false") && (out = Value(false), true);
      case 'n': return literal("null") && (out = Value(), true);
      default: return number(out);
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool number(Value& out) {
    const char* b = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return false;
    }
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    // A whole number is an integer to the library: "-0" is 0. Every other text reads as the
    // nearest double, which is also what the library's integer gives once made a number.
    if (whole && p_ - b == 2 && b[0] == '-' && b[1] == '0') {
      out = Value(0.0);
      return true;
    }
    double d = 0;
    auto r = std::from_chars(b, p_, d);
    if (r.ec == std::errc::result_out_of_range) {
      std::string t(b, p_);
      d = std::strtod(t.c_str(), nullptr);  // beyond the range of doubles: infinity or zero
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return false;
    }
    if (!std::isfinite(d)) return false;  // a number too large for a double is not read
    out = Value(d);
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(uint32_t& cp) {
    if (end_ - p_ < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex(p_[i]);
      if (h < 0) return false;
      cp = cp * 16 + static_cast<uint32_t>(h);
    }
    p_ += 4;
    return true;
  }

  // The rest of a string after its opening quote.
  bool string(std::string& out) {
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) ++p_;
        else if (!utf8()) return false;
      }
      out.append(run, p_);
      if (p_ == end_) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\') return false;  // a control character
      ++p_;  // a backslash
      if (p_ == end_) return false;
      char e = *p_++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          appendUtf8(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  // One well-formed UTF-8 sequence at p_ (its first byte is 0x80 or above); p_ moves past it.
  bool utf8() {
    size_t n = utf8Length(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
    p_ += n;
    return n != 0;
  }

  const char* p_;
  const char* end_;
  std::vector<Level> levels_;
  size_t depth_ = 0;
  bool tooDeep_ = false;

 public:
  bool tooDeep() const { return tooDeep_; }
};

}  // namespace

std::string encode(const Value& v, bool indent, Changes* changes) {
  Encoder e(v, indent);
  e.run();
  if (changes) *changes = e.changes();
  return e.takeText();
}

struct Encoder::Impl : Writer {};

Encoder::Encoder(const Value& v, bool indent) : impl_(std::make_unique<Impl>()) {
  impl_->root = v;
  impl_->indent = indent;
}
Encoder::~Encoder() = default;
Encoder::Encoder(Encoder&&) noexcept = default;
Encoder& Encoder::operator=(Encoder&&) noexcept = default;

bool Encoder::run(double budgetMs) {
  if (finished_) return true;
  finished_ = impl_->run(budgetMs);
  return finished_;
}

bool Encoder::failed() const { return !impl_->error.empty(); }
const Changes& Encoder::changes() const { return impl_->changes; }

std::vector<std::string> Encoder::takePieces() {
  std::vector<std::string> out = std::move(impl_->pieces);
  impl_->pieces.clear();
  if (finished_) {
    if (!impl_->out.empty()) out.push_back(std::move(impl_->out));
    impl_->out.clear();
  }
  return out;
}

std::string Encoder::takeText() {
  std::vector<std::string> parts = takePieces();
  if (parts.size() == 1) return std::move(parts[0]);
  size_t total = 0;
  for (auto& p : parts) total += p.size();
  std::string text;
  text.reserve(total);
  for (auto& p : parts) text += p;
  return text;
}

Value decode(const std::string& text, std::string* error) {
  Value v;
  Reader reader(text);
  if (!reader.read(v)) {
    std::string why = reader.tooDeep() ? "json: text nests deeper than " + std::to_string(kMaxDepth) + " levels"
                                       : std::string("json: not JSON text");
    if (error) *error = std::move(why);
    else logLine(why);
    return Value();
  }
  return v;
}

Value decode(const std::string& text) { return decode(text, nullptr); }

}  // namespace engine::json
