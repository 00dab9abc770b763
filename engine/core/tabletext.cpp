// The table-text reader: a hand-written scanner and recursive descent over table
// constructors. Nothing in the text is evaluated; only literal data is accepted.
#include "engine/core/tabletext.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

// Carries a refusal from any depth of the descent to readTableText(), which catches it; pos is a
// byte offset into the text and becomes a line and column only there.
struct Failure {
  std::string what;
  size_t pos;
};

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }
// The caller checks isHex() first. Setting bit 0x20 folds capitals to small letters, so 'F' (0x46)
// becomes 'f' (0x66) and gives 15.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// field() uses this to keep keywords from serving as bare names: `end = 1` is not read as a field,
// goes to value() and is refused there.
bool isKeyword(std::string_view w) {
  static const char* const kWords[] = {"and",   "break", "do",     "else", "elseif", "end",   "false", "for",
                                       "function", "goto", "if",    "in",   "local",  "nil",   "not",   "or",
                                       "repeat", "return", "then",  "true", "until",  "while"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  Value document() {
    skipSpace();
    // word() takes the whole name, so `return{}` is accepted while `returned {}` is refused at its
    // first letter.
    if (word() == "return") {
      pos_ += 6;
      skipSpace();
    }
    if (peek() != '{') fail(atEnd() ? "a table was expected, the text ended" : "a table was expected");
    // The outermost table counts as level 1, so kMaxTableDepth levels are accepted and the next
    // one fails. The limit also bounds the recursion and with it the stack.
    Value v = table(1);
    skipSpace();
    if (!atEnd()) fail("nothing may follow the table");
    return v;
  }

 private:
  [[noreturn]] void fail(std::string what) { failAt(std::move(what), pos_); }
  [[noreturn]] void failAt(std::string what, size_t pos) { throw Failure{std::move(what), pos}; }

  bool atEnd() const { return pos_ >= s_.size(); }
  // Looking past the end gives '\0' instead of reading out of bounds. A NUL in the text looks the
  // same, so code that must tell the two apart asks atEnd().
  char peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }

  // The name (or keyword) starting here, empty when none.
  std::string_view word() const {
    if (!isNameStart(peek())) return {};
    size_t e = pos_;
    while (e < s_.size() && isNameChar(s_[e])) ++e;
    return s_.substr(pos_, e - pos_);
  }

  // The level of a long bracket "[==[" starting at p (its number of '='), or -1.
  int longBracketLevel(size_t p) const {
    if (p >= s_.size() || s_[p] != '[') return -1;
    size_t q = p + 1;
    while (q < s_.size() && s_[q] == '=') ++q;
    // For "[==[" q stops 3 past p, which gives level 2; "[[" gives 0. A lone '[' or "[=x" gives
    // -1, and field() then takes the bracket for a computed key.
    return q < s_.size() && s_[q] == '[' ? static_cast<int>(q - p - 1) : -1;
  }

  // Reads a long bracket's content from pos_ (which is on its first '[').
  std::string longBracket(int level, const char* kind) {
    size_t start = pos_;
    // Skips both brackets and the '=' signs between them.
    pos_ += static_cast<size_t>(level) + 2;
    // A newline right after the opening bracket is not part of the content.
    if (peek() == '\r') {
      ++pos_;
      if (peek() == '\n') ++pos_;
    } else if (peek() == '\n') {
      ++pos_;
      if (peek() == '\r') ++pos_;
    }
    // Only a closing bracket of the same level ends the content, so "]]" inside "[=[ ... ]=]" is
    // plain text. Backslashes have no meaning here either.
    std::string close = "]" + std::string(static_cast<size_t>(level), '=') + "]";
    size_t end = s_.find(close, pos_);
    // Reported at the opening bracket, since the place where the text ran out would say little.
    if (end == std::string_view::npos) failAt(std::string("unfinished long ") + kind, start);
    std::string out(s_.substr(pos_, end - pos_));
    pos_ = end + close.size();
    return out;
  }

  void skipSpace() {
    for (;;) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '-' && peek(1) == '-') {
        pos_ += 2;
        // Looked for directly after the two dashes: `--[[` opens a block comment, but `-- [[` is a
        // comment to the end of the line.
        int level = longBracketLevel(pos_);
        if (level >= 0) {
          longBracket(level, "comment");
        } else {
          while (!atEnd() && peek() != '\n' && peek() != '\r') ++pos_;
        }
      } else {
        return;
      }
    }
  }

  // Called with pos_ on '{'; returns with pos_ just past the matching '}'.
  Value table(int depth) {
    if (depth > kMaxTableDepth) fail("tables nest deeper than " + std::to_string(kMaxTableDepth) + " levels");
    ++pos_;  // '{'
    auto t = Table::make();
    // Counts only the values without a key: in `{10, x = 1, 20}` the 20 gets index 2.
    int next = 1;
    for (;;) {
      skipSpace();
      // Tested before each field, which lets `{}` and a trailing separator as in `{1,}` through.
      // `{,}` still fails, because field() finds no value at the comma.
      if (peek() == '}') {
        ++pos_;
        return Value(t);
      }
      if (atEnd()) fail("the table is not closed");
      field(*t, next, depth);
      skipSpace();
      char c = peek();
      if (c == ',' || c == ';') {
        ++pos_;
      } else if (c != '}') {
        separatorExpected();
      }
    }
  }

  // Only chooses the message; every path throws. The order of the tests matters: a long bracket
  // must be seen before the plain '[' test, and ".." before the single '.'.
  [[noreturn]] void separatorExpected() {
    if (atEnd()) fail("the table is not closed");
    char c = peek();
    if (c == '(' || c == '"' || c == '\'' || c == '{' || longBracketLevel(pos_) >= 0) fail("calls are not allowed");
    if (c == ':') fail("calls are not allowed");
    if (c == '.' && peek(1) == '.') fail("operators are not allowed");
    if (c == '.' || c == '[') fail("names and indexing are not allowed");
    if (std::string_view("+-*/%^#<>=~&|").find(c) != std::string_view::npos) fail("operators are not allowed");
    std::string_view w = word();
    if (w == "and" || w == "or" || w == "not") fail("operators are not allowed");
    fail("',' or '}' was expected");
  }

  // Reads one of three shapes: `[key] = value`, `name = value` or a bare value. depth is passed on
  // unchanged, as value() adds the level when it meets a nested table.
  void field(Table& t, int& next, int depth) {
    size_t start = pos_;
    // `[[text]]` also starts with '[' but is a string, so it must not be taken for a computed key.
    if (peek() == '[' && longBracketLevel(pos_) < 0) {
      ++pos_;
      skipSpace();
      Value key = value(depth);
      skipSpace();
      if (peek() != ']') separatorOrClose(']');
      ++pos_;
      skipSpace();
      if (peek() != '=') fail("'=' was expected");
      ++pos_;
      skipSpace();
      Value v = value(depth);
      // Table::set() would only log a nil key and drop the entry; here the whole text is refused,
      // pointing at the '['.
      if (key.isNil()) failAt("a key may not be nil", start);
      if (key.isNumber() && std::isnan(key.asNumber())) failAt("a key may not be NaN", start);
      t.set(key, std::move(v));
      return;
    }
    std::string_view w = word();
    if (!w.empty() && !isKeyword(w)) {
      size_t after = pos_ + w.size();
      size_t save = pos_;
      pos_ = after;
      skipSpace();
      // Only a single '=' makes a field, so in `{a == 1}` the a is handed to value() and refused
      // as a name.
      if (peek() == '=' && peek(1) != '=') {
        ++pos_;
        skipSpace();
        Value v = value(depth);
        t.set(std::string(w), std::move(v));
        return;
      }
      // Steps back to the start of the name, so that value() reads it afresh and reports an error
      // where the name stands.
      pos_ = save;
    }
    Value v = value(depth);
    // The index moves on even for nil: `{1, nil, 3}` stores 3 under key 3, outside the list part.
    // Fields are stored in source order, so in `{[1] = 'a', 'b'}` the 'b' replaces the 'a'.
    t.set(next++, std::move(v));
  }

  [[noreturn]] void separatorOrClose(char want) {
    // '=' is left out so that `[1 = 2` is told that ']' is missing, not that an operator was used.
    if (std::string_view("+-*/%^#<>=~&|").find(peek()) != std::string_view::npos && peek() != '=')
      fail("operators are not allowed");
    fail(std::string("'") + want + "' was expected");
  }

  // Callers have skipped the space before it, and depth is the level of the table around the
  // value. A '[' that opens no long bracket falls through to the last message.
  Value value(int depth) {
    char c = peek();
    if (atEnd()) fail("a value was expected, the text ended");
    if (c == '{') return table(depth + 1);
    if (c == '"' || c == '\'') return Value(shortString());
    int level = longBracketLevel(pos_);
    if (level >= 0) return Value(longBracket(level, "string"));
    if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return Value(number(false));
    // Minus is accepted only as the sign of a number, with space or comments allowed between them:
    // `- 5` is -5. `-x` and `- -5` are refused at the first minus.
    if (c == '-' && peek(1) != '-') {
      size_t save = pos_;
      ++pos_;
      skipSpace();
      if (isDigit(peek()) || (peek() == '.' && isDigit(peek(1)))) return Value(number(true));
      failAt("operators are not allowed", save);
    }
    std::string_view w = word();
    // w is the complete name, so `trueish` does not match and ends up refused as a name.
    if (w == "true") return pos_ += 4, Value(true);
    if (w == "false") return pos_ += 5, Value(false);
    if (w == "nil") return pos_ += 3, Value();
    if (w == "function") fail("functions are not allowed");
    if (w == "not") fail("operators are not allowed");
    if (!w.empty()) {
      size_t start = pos_;
      pos_ += w.size();
      skipSpace();
      char n = peek();
      // What follows the name decides the message: `f(1)`, `f "x"` and `f:g()` are reported as
      // calls, a bare `f` as a name.
      if (n == '(' || n == '"' || n == '\'' || n == '{' || n == ':' || longBracketLevel(pos_) >= 0)
        failAt("calls are not allowed", start);
      failAt("names are not allowed as values ('" + std::string(w) + "')", start);
    }
    if (c == '(') fail("parentheses are not allowed");
    if (std::string_view("+*/%^#<>=~&|").find(c) != std::string_view::npos) fail("operators are not allowed");
    fail(std::string("unexpected character '") + c + "'");
  }

  // A minus has already been consumed by value(), so start is on the first digit or the dot, and
  // so is the reported position.
  double number(bool negative) {
    size_t start = pos_;
    double v = 0;
    // Digits gather in a double, so a long hex number loses low digits instead of wrapping around.
    // 0x1F gives 1 * 16 + 15 = 31.
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      pos_ += 2;
      if (!isHex(peek())) failAt("a malformed number", start);
      while (isHex(peek())) v = v * 16 + hexValue(s_[pos_++]);
    } else {
      while (isDigit(peek())) ++pos_;
      if (peek() == '.') {
        ++pos_;
        while (isDigit(peek())) ++pos_;
      }
      if (peek() == 'e' || peek() == 'E') {
        ++pos_;
        if (peek() == '+' || peek() == '-') ++pos_;
        if (!isDigit(peek())) failAt("a malformed number", start);
        while (isDigit(peek())) ++pos_;
      }
      // strtod needs a terminating NUL, which a view does not promise, hence the copy.
      std::string text(s_.substr(start, pos_ - start));
      v = std::strtod(text.c_str(), nullptr);  // out of range gives inf or 0, as the script layer reads it
    }
    // Refuses a number that runs into something else, such as `3abc`, `1.2.3`, `0x1.8` or `1..2`.
    if (isNameChar(peek()) || peek() == '.') failAt("a malformed number", start);
    return negative ? -v : v;
  }

  std::string shortString() {
    size_t start = pos_;
    char q = s_[pos_++];
    std::string out;
    for (;;) {
      // A raw line break may not stand in a quoted string. The error points at the opening quote;
      // a malformed escape is reported at its backslash instead.
      if (atEnd() || peek() == '\n' || peek() == '\r') failAt("unfinished string", start);
      char c = s_[pos_++];
      if (c == q) return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (atEnd()) failAt("unfinished string", start);
      size_t esc = pos_ - 1;
      char e = s_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\n':
        case '\r': {
          out += '\n';
          // A backslash before a line break adds one '\n', and "\r\n" or "\n\r" counts as a single
          // break.
          char o = e == '\n' ? '\r' : '\n';
          if (peek() == o) ++pos_;
          break;
        }
        // Drops the white space that follows, line breaks included, so a long string can be
        // continued on an indented line.
        case 'z':
          while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r' || peek() == '\f' ||
                 peek() == '\v')
            ++pos_;
          break;
        case 'x': {
          if (!isHex(peek()) || !isHex(peek(1))) failAt("a malformed escape", esc);
          out += static_cast<char>(hexValue(s_[pos_]) * 16 + hexValue(s_[pos_ + 1]));
          pos_ += 2;
          break;
        }
        case 'u': {
          if (peek() != '{') failAt("a malformed escape", esc);
          ++pos_;
          unsigned long cp = 0;
          int digits = 0;
          while (isHex(peek())) {
            cp = cp * 16 + static_cast<unsigned long>(hexValue(s_[pos_++]));
            // Checked after each digit, so cp cannot overflow even where unsigned long has 32
            // bits. Leading zeros count towards the eight digits.
            if (++digits > 8 || cp > 0x7FFFFFFFul) failAt("a malformed escape", esc);
          }
          if (digits == 0 || peek() != '}' || cp > 0x10FFFF) failAt("a malformed escape", esc);
          ++pos_;
          appendUtf8(out, static_cast<uint32_t>(cp));
          break;
        }
        default: {
          if (!isDigit(e)) failAt("a malformed escape", esc);
          int n = e - '0';
          // Takes at most three digits in all: `\65` is 'A', and `\0651` is 'A' followed by '1'.
          // `\300` is refused because it does not fit a byte.
          for (int i = 0; i < 2 && isDigit(peek()); ++i) n = n * 10 + (s_[pos_++] - '0');
          if (n > 255) failAt("a malformed escape", esc);
          out += static_cast<char>(n);
        }
      }
    }
  }

  // A view only: the text must outlive the reader. What ends up in the table is copied out of it.
  std::string_view s_;
  // Next byte to read. It moves only forward, except where field() takes back a name that turned
  // out not to be a key.
  size_t pos_ = 0;
};

}  // namespace

// Only Failure is turned into a result; anything else thrown, such as std::bad_alloc, passes on to
// the caller.
TableTextResult readTableText(std::string_view text) {
  TableTextResult r;
  try {
    r.value = Reader(text).document();
  } catch (const Failure& f) {
    int line = 1, col = 1;
    for (size_t i = 0; i < f.pos && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    r.value = Value();
    r.line = line;
    r.column = col;
    r.error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + f.what;
  }
  return r;
}

}  // namespace engine
