// String-library additions; the pattern-based ones go through engine/pattern.
#include "mirn2/core/extensions/string.h"

#include "mirn2/core/bind.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/core/pattern.h"
#include "mirn2/loadMIRN.h"

namespace mirn::str {

using engine::Args;
using engine::Table;

namespace {

// Space, tab, newline, vertical tab, form feed and carriage return, whatever the C locale says.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The word, field and record functions all cut their text here, so they share split's rules: an
// empty first piece is dropped, and empty ones in the middle keep their place. "a  b" cut at
// spaces is "a", "" and "b", three words.
std::vector<std::string> pieces(std::string_view s, std::string_view sep) {
  std::vector<std::string> out;
  auto t = split(s, sep);
  for (auto& v : t->listPart()) out.push_back(v.asString());
  return out;
}

// Joins the pieces from index from up to but not including to, counted from 0. A to past the end
// is cut short, and a from past the end gives an empty text.
std::string join(const std::vector<std::string>& p, size_t from, size_t to, std::string_view sep) {
  std::string out;
  for (size_t i = from; i < to && i < p.size(); ++i) {
    if (i > from) out += sep;
    out += p[i];
  }
  return out;
}

// Counts from 1, as scripts do. No value means there is no such piece, which differs from a piece
// that is there but empty.
std::optional<std::string> pieceAt(std::string_view s, std::string_view sep, int index) {
  auto p = pieces(s, sep);
  if (index < 1 || static_cast<size_t>(index) > p.size()) return std::nullopt;
  return p[index - 1];
}

// Both ends are included and count from 1. An endIndex below 1 or past the end means the last
// piece: "a b c" with 2 and 2 gives "b", with 2 and 0 gives "b c".
std::string piecesFrom(std::string_view s, std::string_view sep, int index, int endIndex) {
  auto p = pieces(s, sep);
  size_t last = p.size();
  if (endIndex >= 1 && static_cast<size_t>(endIndex) < last) last = endIndex;
  if (index < 1) index = 1;
  if (static_cast<size_t>(index) > last) return "";
  return join(p, index - 1, last, sep);
}

// An index one past the last piece appends, so setting word 3 of "a b" to "c" gives "a b c"; other
// indexes out of range replace nothing. The text is rebuilt from its pieces either way, so a
// single separator at the start or end is not put back.
std::string setPiece(std::string_view s, std::string_view sep, int index, std::string_view rep) {
  auto p = pieces(s, sep);
  if (index >= 1 && static_cast<size_t>(index) <= p.size()) p[index - 1] = rep;
  else if (static_cast<size_t>(index) == p.size() + 1) p.emplace_back(rep);
  return join(p, 0, p.size(), sep);
}

// The script-layer text of a value for the functions that take "any" text.
std::string text(const Value& v) { return v.isString() ? v.asString() : v.toString(); }

}  // namespace

// Lengths are bytes, and appendMe counts towards maxLen. If maxLen leaves no room for any of the
// text, the result is appendMe alone, uncut.
std::string truncate(const Value& str, double maxLen, std::string_view appendMe) {
  if (str.isNil()) return "";
  std::string s = text(str);
  // Written as a negated test so that a NaN maxLen also returns the text whole, before it can
  // reach the cast to size_t.
  if (!(static_cast<double>(s.size()) > maxLen)) return s;
  double keepD = maxLen - static_cast<double>(appendMe.size());
  size_t keep = keepD > 0 ? static_cast<size_t>(keepD) : 0;
  // Never leave half a UTF-8 character: step back over continuation bytes to a lead byte.
  size_t k = keep;
  while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
  // Moves the cut only when it fell inside a character and a lead byte was found. For "aébc" (5
  // bytes) with maxLen 3 and ".", keep starts at 2, the second byte of "é"; k steps back to 1 and
  // the result is "a.".
  if (k < keep && static_cast<unsigned char>(s[k]) >= 0xC0) keep = k;
  return s.substr(0, keep) + std::string(appendMe);
}

// sep is a pattern, not plain text. An empty field is dropped at the very start and at the very
// end but kept in between: ",a,,b," cut at "," gives "a", "" and "b". On a bad pattern the uncut
// rest becomes the last field.
TableRef split(std::string_view str, std::string_view sep) {
  auto out = Table::make();
  size_t pos = 0;
  bool first = true;
  while (pos <= str.size()) {
    auto r = engine::pattern::find(str, sep, pos);
    if (!r.error.empty()) {
      engine::logLine("split: " + r.error);
      break;
    }
    if (!r.match) break;
    // A match of no length would leave pos where it is and repeat the loop for ever.
    if (r.match->end == r.match->start) {
      engine::logLine("split: the separator '" + std::string(sep) + "' matches the empty text; rest kept as one field");
      break;
    }
    std::string_view field = str.substr(pos, r.match->start - pos);
    if (!(first && field.empty())) out->push(Value(field));
    first = false;
    pos = r.match->end;
  }
  // Reached on every way out of the loop; text ending in a separator has nothing left here, so no
  // empty last field is added.
  if (pos < str.size()) out->push(Value(str.substr(pos)));
  return out;
}

std::string trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && isSpace(s[b])) ++b;
  // Text made only of white space ends here, so the scan from the right can count on finding a
  // character to stop at.
  if (b >= s.size()) return "";
  size_t e = s.size();
  while (e > b && isSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string triml(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && isSpace(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string trimr(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && isSpace(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Form encoding, byte by byte: a space becomes a plus and a newline the pair CR LF, which
// url_decode turns back into one newline. Multi-byte characters give one escape per byte, so "é"
// becomes "%C3%A9".
std::string url_encode(std::string_view str) {
  std::string out;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : str) {
    if (c == '\n') {
      out += "%0D%0A";
    } else if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> url_encode(const std::optional<std::string>& str) {
  if (!str) return std::nullopt;
  // The explicit string_view selects the overload above; a plain std::string would fit both
  // equally well. An absent text stays absent instead of becoming empty.
  return url_encode(std::string_view(*str));
}

// Pluses and escapes are handled in a single pass, so "%2B" gives a real plus that is not then
// taken for a space. A percent sign without two hex digits after it is copied as it stands.
std::string url_decode(std::string_view str) {
  std::string out;
  for (size_t i = 0; i < str.size(); ++i) {
    char c = str[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < str.size() + 0 && std::isxdigit(static_cast<unsigned char>(str[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(str[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(str.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  std::string res;
  for (size_t i = 0; i < out.size(); ++i) {
    // Drops the CR of a CR LF pair and keeps a lone CR. This waits until decoding is done, because
    // the pair usually arrives as "%0D%0A".
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    res += out[i];
  }
  return res;
}

// Adds ch once for each whole byte missing: "7" to length 3 with "0" runs at n 2 and 1 and gives
// "007". Text already long enough comes back unchanged, and a ch of several characters is added
// whole each time, so the result can exceed len.
std::string lpad(std::string_view s, double len, std::string_view ch) {
  std::string out;
  for (double n = len - static_cast<double>(s.size()); n >= 1; --n) out += ch;
  return out + std::string(s);
}

std::string rpad(std::string_view s, double len, std::string_view ch) {
  std::string out(s);
  for (double n = len - static_cast<double>(s.size()); n >= 1; --n) out += ch;
  return out;
}

// Works on single bytes. Those outside printable ASCII, tabs and newlines included, vanish unless
// they have a replacement below; debugEn logs each one dropped, with its code and the whole text.
std::string clean(std::string_view str, bool debugEn) {
  std::string out;
  for (unsigned char c : str) {
    if (c >= 32 && c <= 126) out += static_cast<char>(c);
    else if (c == 133) out += "...";
    else if (c == 146) out += "'";
    else if (c == 147 || c == 148) out += '"';
    else if (debugEn)
      engine::logLine(std::string(1, static_cast<char>(c)) + " " + std::to_string(c) + " " + std::string(str));
  }
  return out;
}

std::string strip_Control_and_Extended_Codes(std::string_view str) {
  std::string out;
  for (unsigned char c : str)
    if (c >= 32 && c <= 126) out += static_cast<char>(c);
  return out;
}

std::string first_upper(std::string_view str) {
  std::string out(str);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// Groups only the leading run of digits, after an optional minus; what follows is copied
// untouched. "-1234567.89" has 7 such digits, so commas go in where 6 and 3 remain:
// "-1,234,567.89". Text that does not start with a number is returned as it is.
std::string comma_value(const Value& amount) {
  std::string s = text(amount);
  size_t b = (!s.empty() && s[0] == '-') ? 1 : 0;
  size_t e = b;
  while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
  std::string digits = s.substr(b, e - b), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return s.substr(0, b) + grouped + s.substr(e);
}

// substr stops at the end of s, so a piece longer than s simply compares unequal.
bool startswith(std::string_view s, std::string_view piece) { return s.substr(0, piece.size()) == piece; }

bool endswith(std::string_view s, std::string_view suffix) {
  // The size test must come first: the subtraction is unsigned and would wrap round for a suffix
  // longer than s.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Finds the token anywhere in the line, also inside a longer word, and takes it as a pattern.
// Letter case is ignored by lowering both sides.
bool containsToken(std::string_view line, std::string_view token) {
  auto lower = [](std::string_view v) {
    std::string o(v);
    for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
  };
  std::string l = lower(line), t = lower(token);
  auto r = engine::pattern::find(l, t, 0);
  if (!r.error.empty()) engine::logLine("containsToken: " + r.error);
  return r.match.has_value();
}

// Without a startAt that is a number or reads as one, the whole list is returned. Otherwise the
// parts from that 1-based position go into a new list: "a b c" from 2 gives "b" and "c". Positions
// below 1 start at the first part.
TableRef getParts(std::string_view line, const Value& startAt) {
  auto parts = split(line, " ");
  double n;
  bool isNum = startAt.isNumber() || (startAt.isString() && engine::textToNumber(startAt.asString(), n));
  if (!isNum) return parts;
  int from = static_cast<int>(startAt.asNumber());
  auto out = Table::make();
  for (size_t i = from < 1 ? 1 : from; i <= parts->length(); ++i) out->push(parts->get(static_cast<int>(i)));
  return out;
}

// Puts the pieces from startAt (1-based) back together. Doubled spaces survive in the middle
// because their empty pieces are joined again, while trimming removes those at the ends: "say  hi
// there" from 2 gives "hi there".
std::string extractRemainder(std::string_view line, double startAt) {
  auto p = pieces(line, " ");
  size_t from = startAt < 1 ? 0 : static_cast<size_t>(startAt) - 1;
  return trim(join(p, from, p.size(), " "));
}

// Reads alternating names and values from the 1-based piece startAt: "cmd x 5 on true" from 2
// gives x = 5 and on = true. A last name without a value is left out, and a repeated name keeps
// its last value.
TableRef extractPairs(std::string_view line, double startAt) {
  auto p = pieces(line, " ");
  auto out = Table::make();
  size_t from = startAt < 1 ? 0 : static_cast<size_t>(startAt) - 1;
  for (size_t i = from; i + 1 < p.size(); i += 2) {
    const std::string& v = p[i + 1];
    double n;
    if (v == "true") out->set(p[i], true);
    else if (v == "false") out->set(p[i], false);
    else if (engine::textToNumber(v, n)) out->set(p[i], n);
    else out->set(p[i], v);
  }
  return out;
}

// Scans forward as split does and remembers where the last match began: "a/b/c" with "/" gives
// "a/b". Text without the separator gives an empty result, not the text itself.
std::string removeLast(std::string_view str, std::string_view sep) {
  std::optional<size_t> last;
  size_t pos = 0;
  while (pos <= str.size()) {
    auto r = engine::pattern::find(str, sep, pos);
    if (!r.error.empty()) {
      engine::logLine("removeLast: " + r.error);
      break;
    }
    if (!r.match) break;
    // Stops for the same reason as in split; a separator found earlier still counts.
    if (r.match->end == r.match->start) {
      engine::logLine("removeLast: the separator '" + std::string(sep) + "' matches the empty text");
      break;
    }
    last = r.match->start;
    pos = r.match->end;
  }
  return last ? std::string(str.substr(0, *last)) : std::string();
}

// One entry per byte, so a character of several UTF-8 bytes is spread over several entries.
TableRef toTable(std::string_view str) {
  auto out = Table::make();
  for (char c : str) out->push(Value(std::string(1, c)));
  return out;
}

// Joins only the list part, in order and without a separator; named fields are ignored, and a null
// list gives an empty text.
std::string merge(const TableRef& list) {
  std::string out;
  if (list)
    for (auto& v : list->listPart()) out += text(v);
  return out;
}

void printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
}

namespace {
// snprintf of one directive into a text of the size it needs.
template <typename T>
std::string cformat(const std::string& directive, T v) {
  // The first call only measures. The buffer then gets one byte more for the terminator that
  // snprintf writes, and the final resize takes it off. T must match the directive's conversion,
  // which the caller has to see to.
  int n = std::snprintf(nullptr, 0, directive.c_str(), v);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), directive.c_str(), v);
  out.resize(static_cast<size_t>(n));
  return out;
}
}  // namespace

// Each directive takes the next value in turn, and values left over are ignored. A bad directive,
// a missing value or one of the wrong kind is logged and ends the work, returning the text built
// so far.
std::string formatValues(std::string_view fmt, const std::vector<Value>& values) {
  std::string out;
  size_t next = 0;
  auto digits = [&](size_t& j) {
    // At most two digits for width and precision. In "%100d" the third digit is then met where the
    // conversion letter should be, and the directive is refused.
    for (int k = 0; k < 2 && j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j])); ++k) ++j;
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < fmt.size() && std::string_view("-+ #0").find(fmt[j]) != std::string_view::npos) ++j;
    digits(j);
    if (j < fmt.size() && fmt[j] == '.') digits(++j);
    if (j >= fmt.size() || std::string_view("diucoxXeEfgGaAsq").find(fmt[j]) == std::string_view::npos) {
      engine::logLine("printf: bad directive in \"" + std::string(fmt) + "\"");
      return out;
    }
    if (next >= values.size()) {
      engine::logLine("printf: no value for directive " + std::to_string(next + 1));
      return out;
    }
    const Value& v = values[next++];
    // Holds the flags, width and precision but not the letter, so a length modifier can be put
    // between them below.
    std::string directive(fmt.substr(i, j - i));
    char conv = fmt[j];
    // Done before any of the branches continue, so that the loop's own step moves past the
    // conversion letter.
    i = j;
    if (conv == 's') {
      out += cformat(directive + 's', text(v).c_str());
      continue;
    }
    if (conv == 'q') {
      // Quotes the text and puts a backslash before quotes, backslashes and newlines. Width and
      // flags have no effect here.
      out += '"';
      for (char c : text(v)) {
        if (c == '"' || c == '\\' || c == '\n') out += '\\';
        out += c;
      }
      out += '"';
      continue;
    }
    double d = 0;
    if (!(v.isNumber() || (v.isString() && engine::textToNumber(v.asString(), d)))) {
      engine::logLine("printf: directive " + std::to_string(next) + " wants a number, got " + v.typeName());
      return out;
    }
    // Numeric text has already filled d in the test above; a real number is read here.
    if (v.isNumber()) d = v.asNumber();
    if (std::string_view("diucoxX").find(conv) == std::string_view::npos) {
      out += cformat(directive + conv, d);
      continue;
    }
    // The range test keeps the cast to long long defined, as 9.2e18 is just below 2^63. Whole
    // values such as 3.0 pass, while 3.5, infinity and NaN stop the output.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.2e18) {
      engine::logLine("printf: directive " + std::to_string(next) + " wants a whole number");
      return out;
    }
    if (conv == 'c') out += cformat(directive + 'c', static_cast<int>(d));
    else out += cformat(directive + "ll" + (conv == 'i' || conv == 'u' ? 'd' : conv), static_cast<long long>(d));
  }
  return out;
}

// Turns every white-space character into an underbar, tabs and newlines too, so underbars2spaces
// cannot restore them: "a\tb" comes back as "a b".
std::string spaces2underbars(std::string_view str) {
  std::string out(str);
  for (auto& c : out)
    if (isSpace(c)) c = '_';
  return out;
}

std::string underbars2spaces(std::string_view str) {
  std::string out(str);
  for (auto& c : out)
    if (c == '_') c = ' ';
  return out;
}

// Words, fields and records differ only in the separator: space, tab or newline.
std::optional<std::string> getWord(std::string_view s, int i) { return pieceAt(s, " ", i); }
std::optional<std::string> getField(std::string_view s, int i) { return pieceAt(s, "\t", i); }
std::optional<std::string> getRecord(std::string_view s, int i) { return pieceAt(s, "\n", i); }
size_t getWordCount(std::string_view s) { return pieces(s, " ").size(); }
size_t getFieldCount(std::string_view s) { return pieces(s, "\t").size(); }
size_t getRecordCount(std::string_view s) { return pieces(s, "\n").size(); }
std::string getWords(std::string_view s, int i, int e) { return piecesFrom(s, " ", i, e); }
std::string getFields(std::string_view s, int i, int e) { return piecesFrom(s, "\t", i, e); }
std::string getRecords(std::string_view s, int i, int e) { return piecesFrom(s, "\n", i, e); }
std::string setWord(std::string_view s, int i, std::string_view r) { return setPiece(s, " ", i, r); }
std::string setField(std::string_view s, int i, std::string_view r) { return setPiece(s, "\t", i, r); }
std::string setRecord(std::string_view s, int i, std::string_view r) { return setPiece(s, "\n", i, r); }

// ---- the dynamic library form -----------------------------------------------------------

void installPadding() {
  // By name a left-out len counts as 0, so nothing is added and the text comes back unchanged.
  bind::add(library("string"), {
      {"lpad", bind::fn(lpad, 0.0, kPadText)},
      {"rpad", bind::fn(rpad, 0.0, kPadText)},
  });
}

namespace {
using UrlEncodeOpt = std::optional<std::string> (*)(const std::optional<std::string>&);

const bool reg = engine::registerModule("mirn2/core/extensions/string", [] {
  auto lib = library("string");
  installPadding();
  // Each function is bound once and entered under two spellings, so both names give the same
  // value.
  Value sw = bind::fn(startswith), ew = bind::fn(endswith);
  bind::add(lib, {
      {"truncate", bind::fn(truncate)},
      {"split", bind::fn(split)},
      {"trim", bind::fn(trim)},
      {"triml", bind::fn(triml)},
      {"trimr", bind::fn(trimr)},
      {"url_encode", bind::fn(static_cast<UrlEncodeOpt>(url_encode))},
      {"url_decode", bind::fn(url_decode)},
      {"clean", bind::fn(clean)},
      {"strip_Control_and_Extended_Codes", bind::fn(strip_Control_and_Extended_Codes)},
      {"first_upper", bind::fn(first_upper)},
      {"comma_value", bind::fn(comma_value)},
      {"startswith", sw},
      {"startsWith", sw},
      {"endswith", ew},
      {"endsWith", ew},
      {"containsToken", bind::fn(containsToken)},
      {"getParts", bind::fn(getParts)},
      {"extractRemainder", bind::fn(extractRemainder, kPairsStart)},
      {"extractPairs", bind::fn(extractPairs, kPairsStart)},
      {"removeLast", bind::fn(removeLast)},
      {"toTable", bind::fn(toTable)},
      {"merge", bind::fn(merge)},
      {"spaces2underbars", bind::fn(spaces2underbars)},
      {"underbars2spaces", bind::fn(underbars2spaces)},
      // The by-name printf takes values, not C varargs: it prints what formatValues makes.
      {"printf", bind::fn([](std::string_view fmt, const Args& values) {
         std::string t = formatValues(fmt, values);
         // Written by length rather than as a C string, so a zero byte in the text does not cut it
         // short.
         std::fwrite(t.data(), 1, t.size(), stdout);
       })},
      {"getWord", bind::fn(getWord, kFirstPiece)},
      {"getField", bind::fn(getField, kFirstPiece)},
      {"getRecord", bind::fn(getRecord, kFirstPiece)},
      {"getWordCount", bind::fn(getWordCount)},
      {"getFieldCount", bind::fn(getFieldCount)},
      {"getRecordCount", bind::fn(getRecordCount)},
      {"getWords", bind::fn(getWords, kFirstPiece, kToLastPiece)},
      {"getFields", bind::fn(getFields, kFirstPiece, kToLastPiece)},
      {"getRecords", bind::fn(getRecords, kFirstPiece, kToLastPiece)},
      {"setWord", bind::fn(setWord, kFirstPiece, "")},
      {"setField", bind::fn(setField, kFirstPiece, "")},
      {"setRecord", bind::fn(setRecord, kFirstPiece, "")},
  });
  return Value(lib);
});
}  // namespace

}  // namespace mirn::str
