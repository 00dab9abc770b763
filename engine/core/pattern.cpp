// The script layer's pattern matcher: a backtracking matcher over bytes. Patterns are checked
// once before matching, so the only run-time failure is the nesting guard.
#include "engine/core/pattern.h"

#include <cstring>

namespace engine::pattern {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr int maxCaptures = 32;
// Every quantified item and capture nests one matcher call; the cap keeps hostile patterns
// from exhausting the stack.
constexpr int maxDepth = 200;
constexpr char esc = '%';
// The step budget of one search or one whole gmatch / gsub pass: a fixed allowance plus a
// share per subject byte, so any pass that is linear in its subject fits.
constexpr size_t baseSteps = 2'000'000;
constexpr size_t stepsPerByte = 100;

constexpr size_t capUnfinished = npos;
constexpr size_t capPosition = npos - 1;

// Character classes are plain ASCII, independent of the C locale.
bool isLower(unsigned c) { return c >= 'a' && c <= 'z'; }
bool isUpper(unsigned c) { return c >= 'A' && c <= 'Z'; }
bool isAlpha(unsigned c) { return isLower(c) || isUpper(c); }
bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool isSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isCntrl(unsigned c) { return c < 32 || c == 127; }
bool isGraph(unsigned c) { return c > 32 && c < 127; }
bool isPunct(unsigned c) { return isGraph(c) && !isAlpha(c) && !isDigit(c); }
bool isXDigit(unsigned c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Does byte c belong to class letter cl (the letter after '%')? Any other letter or symbol
// stands for itself.
bool classMatches(unsigned char c, unsigned char cl) {
  bool res;
  switch (isUpper(cl) ? cl + ('a' - 'A') : cl) {
    case 'a': res = isAlpha(c); break;
    case 'c': res = isCntrl(c); break;
    case 'd': res = isDigit(c); break;
    case 'g': res = isGraph(c); break;
    case 'l': res = isLower(c); break;
    case 'p': res = isPunct(c); break;
    case 's': res = isSpace(c); break;
    case 'u': res = isUpper(c); break;
    case 'w': res = isAlpha(c) || isDigit(c); break;
    case 'x': res = isXDigit(c); break;
    default: return cl == c;
  }
  return isUpper(cl) ? !res : res;
}

// End (one past) of the single-character item starting at p; error set when malformed.
size_t itemEnd(std::string_view pat, size_t p, std::string& error) {
  const size_t n = pat.size();
  const char c = pat[p++];
  if (c == esc) {
    if (p >= n) {
      error = "malformed pattern (ends with '%')";
      return n;
    }
    return p + 1;
  }
  if (c == '[') {
    if (p < n && pat[p] == '^') p++;
    // The first byte of a set is always a member, so "[]]" is the set of "]".
    for (;;) {
      if (p >= n) {
        error = "malformed pattern (missing ']')";
        return n;
      }
      const char d = pat[p++];
      if (d == esc && p < n) p++;
      if (p < n && pat[p] == ']') return p + 1;
    }
  }
  return p;
}

// Is c in the set pat[p] == '[' .. pat[last] == ']'?
bool setMatches(unsigned char c, std::string_view pat, size_t p, size_t last) {
  bool in = true;
  if (pat[p + 1] == '^') {
    in = false;
    p++;
  }
  while (++p < last) {
    const auto pc = static_cast<unsigned char>(pat[p]);
    if (pc == esc) {
      p++;
      if (classMatches(c, static_cast<unsigned char>(pat[p]))) return in;
    } else if (pat[p + 1] == '-' && p + 2 < last) {
      p += 2;
      if (pc <= c && c <= static_cast<unsigned char>(pat[p])) return in;
    } else if (pc == c) {
      return in;
    }
  }
  return !in;
}

bool isQuantifier(char c) { return c == '*' || c == '+' || c == '-' || c == '?'; }

// Walks the pattern the way the matcher will and reports the first structural fault, so a
// malformed pattern is diagnosed whatever the subject. Counts the captures.
std::string checkPattern(std::string_view pat, int& captureCount) {
  std::string error;
  std::vector<bool> open;  // per capture: still unclosed
  const size_t n = pat.size();
  size_t p = 0;
  while (p < n && error.empty()) {
    const char c = pat[p];
    if (c == '(') {
      if (static_cast<int>(open.size()) >= maxCaptures) return "too many captures";
      const bool position = p + 1 < n && pat[p + 1] == ')';
      open.push_back(!position);
      p += position ? 2 : 1;
      continue;
    }
    if (c == ')') {
      size_t l = open.size();
      while (l > 0 && !open[l - 1]) l--;
      if (l == 0) return "invalid pattern capture";
      open[l - 1] = false;
      p++;
      continue;
    }
    if (c == '$' && p + 1 == n) break;
    if (c == esc && p + 1 < n) {
      const char d = pat[p + 1];
      if (d == 'b') {
        if (p + 3 >= n) return "malformed pattern (missing arguments to '%b')";
        p += 4;
        continue;
      }
      if (d == 'f') {
        p += 2;
        if (p >= n || pat[p] != '[') return "missing '[' after '%f' in pattern";
        p = itemEnd(pat, p, error);
        continue;
      }
      if (isDigit(static_cast<unsigned char>(d))) {
        const int l = d - '1';
        if (l < 0 || l >= static_cast<int>(open.size()) || open[l])
          return std::string("invalid capture index %") + d + " in pattern";
        p += 2;
        continue;
      }
    }
    p = itemEnd(pat, p, error);
    if (error.empty() && p < n && isQuantifier(pat[p])) p++;
  }
  if (!error.empty()) return error;
  for (bool o : open)
    if (o) return "unfinished capture";
  captureCount = static_cast<int>(open.size());
  return {};
}

class Matcher {
 public:
  Matcher(std::string_view src, std::string_view pat)
      : src_(src), pat_(pat),
        stepsLeft_(src.size() > (npos - baseSteps) / stepsPerByte ? npos : baseSteps + src.size() * stepsPerByte) {}

  // End of a match of the pattern from p starting at subject offset s, or npos.
  size_t run(size_t s, size_t p) {
    level_ = 0;
    depth_ = maxDepth;
    return match(s, p);
  }

  Match result(size_t start, size_t end) const {
    Match m{start, end, {}};
    m.captures.reserve(level_);
    for (int i = 0; i < level_; i++) {
      if (caps_[i].len == capPosition)
        m.captures.push_back({caps_[i].start, 0, true});
      else
        m.captures.push_back({caps_[i].start, caps_[i].len, false});
    }
    return m;
  }

  std::string error;

 private:
  struct Cap {
    size_t start = 0;
    size_t len = 0;
  };

  bool single(size_t s, size_t p, size_t ep) const {
    if (s >= src_.size()) return false;
    const auto c = static_cast<unsigned char>(src_[s]);
    switch (pat_[p]) {
      case '.': return true;
      case esc: return classMatches(c, static_cast<unsigned char>(pat_[p + 1]));
      case '[': return setMatches(c, pat_, p, ep - 1);
      default: return static_cast<unsigned char>(pat_[p]) == c;
    }
  }

  size_t match(size_t s, size_t p) {
    if (!error.empty() || !spend(1)) return npos;
    if (depth_-- == 0) {
      error = "pattern too complex";
      depth_++;
      return npos;
    }
    const size_t r = matchBody(s, p);
    depth_++;
    return r;
  }

  size_t matchBody(size_t s, size_t p) {
    const size_t n = pat_.size();
    for (;;) {
      if (p == n) return s;
      switch (pat_[p]) {
        case '(':
          if (p + 1 < n && pat_[p + 1] == ')') return startCapture(s, p + 2, capPosition);
          return startCapture(s, p + 1, capUnfinished);
        case ')': return endCapture(s, p + 1);
        case '$':
          if (p + 1 == n) return s == src_.size() ? s : npos;
          break;
        case esc:
          if (p + 1 >= n) break;
          if (pat_[p + 1] == 'b') {
            s = matchBalance(s, p + 2);
            if (s == npos) return npos;
            p += 4;
            continue;
          }
          if (pat_[p + 1] == 'f') {
            p += 2;
            std::string ignored;
            const size_t ep = itemEnd(pat_, p, ignored);
            // The subject's ends count as the byte '\0' on either side.
            const auto prev = static_cast<unsigned char>(s == 0 ? '\0' : src_[s - 1]);
            const auto cur = static_cast<unsigned char>(s < src_.size() ? src_[s] : '\0');
            if (setMatches(prev, pat_, p, ep - 1) || !setMatches(cur, pat_, p, ep - 1)) return npos;
            p = ep;
            continue;
          }
          if (isDigit(static_cast<unsigned char>(pat_[p + 1]))) {
            s = matchBackRef(s, pat_[p + 1] - '1');
            if (s == npos) return npos;
            p += 2;
            continue;
          }
          break;
        default: break;
      }
      // A single-character item, perhaps quantified.
      std::string ignored;
      const size_t ep = itemEnd(pat_, p, ignored);
      const char q = ep < n ? pat_[ep] : '\0';
      if (!single(s, p, ep)) {
        if (q == '*' || q == '?' || q == '-') {
          p = ep + 1;
          continue;
        }
        return npos;
      }
      switch (q) {
        case '?': {
          const size_t r = match(s + 1, ep + 1);
          if (r != npos || !error.empty()) return r;
          p = ep + 1;
          continue;
        }
        case '+': return maxExpand(s + 1, p, ep);
        case '*': return maxExpand(s, p, ep);
        case '-': return minExpand(s, p, ep);
        default:
          s++;
          p = ep;
          continue;
      }
    }
  }

  size_t maxExpand(size_t s, size_t p, size_t ep) {
    size_t i = 0;
    while (single(s + i, p, ep)) i++;
    if (!spend(i)) return npos;
    for (;;) {
      const size_t r = match(s + i, ep + 1);
      if (r != npos || !error.empty() || i == 0) return r;
      i--;
    }
  }

  size_t minExpand(size_t s, size_t p, size_t ep) {
    for (;;) {
      const size_t r = match(s, ep + 1);
      if (r != npos || !error.empty()) return r;
      if (!single(s, p, ep)) return npos;
      s++;
    }
  }

  size_t startCapture(size_t s, size_t p, size_t what) {
    caps_[level_] = {s, what};
    level_++;
    const size_t r = match(s, p);
    if (r == npos) level_--;
    return r;
  }

  size_t endCapture(size_t s, size_t p) {
    int l = level_ - 1;
    while (caps_[l].len != capUnfinished) l--;  // checkPattern guarantees one is open
    caps_[l].len = s - caps_[l].start;
    const size_t r = match(s, p);
    if (r == npos) caps_[l].len = capUnfinished;
    return r;
  }

  size_t matchBalance(size_t s, size_t p) {
    if (s >= src_.size() || src_[s] != pat_[p]) return npos;
    const char open = pat_[p];
    const char close = pat_[p + 1];
    int depth = 1;
    for (size_t i = s + 1; i < src_.size(); i++) {
      if (src_[i] == close) {
        if (--depth == 0) return spend(i - s) ? i + 1 : npos;
      } else if (src_[i] == open) {
        depth++;
      }
    }
    spend(src_.size() - s);
    return npos;
  }

  // A position capture has no text, so a back-reference to one never matches.
  size_t matchBackRef(size_t s, int l) {
    const Cap& c = caps_[l];
    if (c.len == capPosition || !spend(c.len)) return npos;
    if (src_.size() - s < c.len) return npos;
    if (src_.compare(s, c.len, src_.substr(c.start, c.len)) != 0) return npos;
    return s + c.len;
  }

  // Every call of the matcher, every subject byte a repetition, balance or back-reference
  // scans costs a step; one search (or one whole gmatch / gsub) gets its budget. Backtracking
  // patterns can take exponential time, so past the budget the search ends as an error
  // instead of holding the loop.
  bool spend(size_t n) {
    if (n <= stepsLeft_) {
      stepsLeft_ -= n;
      return true;
    }
    stepsLeft_ = 0;
    if (error.empty()) error = "pattern too complex (it backtracks too much)";
    return false;
  }

  std::string_view src_;
  std::string_view pat_;
  size_t stepsLeft_;
  int level_ = 0;
  int depth_ = maxDepth;
  Cap caps_[maxCaptures];
};

// A prepared pattern: anchor split off, structure checked.
struct Prepared {
  bool anchored = false;
  std::string_view body;
  int captures = 0;
  std::string error;
};

Prepared prepare(std::string_view pat) {
  Prepared pr;
  pr.anchored = !pat.empty() && pat[0] == '^';
  pr.body = pr.anchored ? pat.substr(1) : pat;
  pr.error = checkPattern(pr.body, pr.captures);
  return pr;
}

// One replacement template piece: literal text, or a capture reference (-1: whole match).
struct Piece {
  std::string text;
  int ref = 0;
  bool isRef = false;
};

std::string parseTemplate(std::string_view repl, int captures, std::vector<Piece>& out) {
  std::string lit;
  for (size_t i = 0; i < repl.size(); i++) {
    if (repl[i] != esc) {
      lit += repl[i];
      continue;
    }
    i++;
    if (i < repl.size() && repl[i] == esc) {
      lit += esc;
      continue;
    }
    if (i >= repl.size() || !isDigit(static_cast<unsigned char>(repl[i])))
      return "invalid use of '%' in replacement string";
    const int d = repl[i] - '0';
    // %1 stands for the whole match when the pattern captures nothing.
    if (d > captures && !(d == 1 && captures == 0))
      return std::string("invalid capture index %") + repl[i] + " in replacement string";
    if (!lit.empty()) out.push_back({std::move(lit), 0, false});
    lit.clear();
    out.push_back({{}, (d == 0 || captures == 0) ? -1 : d - 1, true});
  }
  if (!lit.empty()) out.push_back({std::move(lit), 0, false});
  return {};
}

using Appender = std::function<void(const Match&, std::string&)>;

SubResult substitute(std::string_view s, const Prepared& pr, int n, const Appender& append) {
  SubResult out;
  Matcher m(s, pr.body);
  size_t src = 0;
  size_t lastEnd = npos;
  const size_t limit = n < 0 ? npos : static_cast<size_t>(n);
  size_t done = 0;
  while (done < limit) {
    const size_t e = m.run(src, 0);
    if (!m.error.empty()) {
      out.text = std::string(s);
      out.count = 0;
      out.error = m.error;
      return out;
    }
    // An empty match where the previous one ended would replace the same spot twice.
    if (e != npos && e != lastEnd) {
      done++;
      append(m.result(src, e), out.text);
      src = lastEnd = e;
    } else if (src < s.size()) {
      out.text += s[src++];
    } else {
      break;
    }
    if (pr.anchored) break;
  }
  out.text.append(s.substr(src));
  out.count = static_cast<int>(done);
  return out;
}

}  // namespace

Result find(std::string_view s, std::string_view pat, size_t init, bool plain) {
  Result res;
  if (init > s.size()) return res;
  if (plain) {
    const size_t at = s.find(pat, init);
    if (at != npos) res.match = Match{at, at + pat.size(), {}};
    return res;
  }
  const Prepared pr = prepare(pat);
  if (!pr.error.empty()) {
    res.error = pr.error;
    return res;
  }
  Matcher m(s, pr.body);
  size_t start = init;
  for (;;) {
    const size_t e = m.run(start, 0);
    if (!m.error.empty()) {
      res.error = m.error;
      return res;
    }
    if (e != npos) {
      res.match = m.result(start, e);
      return res;
    }
    if (pr.anchored || start >= s.size()) return res;
    start++;
  }
}

std::vector<CapValue> values(std::string_view s, const Match& m) {
  std::vector<CapValue> out;
  if (m.captures.empty()) {
    out.push_back({false, 0, std::string(s.substr(m.start, m.end - m.start))});
    return out;
  }
  out.reserve(m.captures.size());
  for (const Capture& c : m.captures) {
    if (c.position)
      out.push_back({true, c.start + 1, {}});
    else
      out.push_back({false, 0, std::string(s.substr(c.start, c.len))});
  }
  return out;
}

void forEach(std::string_view s, std::string_view pat, const std::function<bool(const Match&)>& fn,
             std::string* error) {
  if (error) error->clear();
  const Prepared pr = prepare(pat);
  if (!pr.error.empty()) {
    if (error) *error = pr.error;
    return;
  }
  Matcher m(s, pr.body);
  size_t lastEnd = npos;
  size_t src = 0;
  while (src <= s.size()) {
    const size_t e = m.run(src, 0);
    if (!m.error.empty()) {
      if (error) *error = m.error;
      return;
    }
    // Same rule as gsub: no empty match where the previous match ended.
    if (e != npos && e != lastEnd) {
      if (!fn(m.result(src, e))) return;
      src = lastEnd = e;
    } else {
      src++;
    }
    if (pr.anchored) return;
  }
}

SubResult gsub(std::string_view s, std::string_view pat, std::string_view repl, int n) {
  const Prepared pr = prepare(pat);
  std::vector<Piece> pieces;
  std::string error = pr.error.empty() ? parseTemplate(repl, pr.captures, pieces) : pr.error;
  if (!error.empty()) return {std::string(s), 0, std::move(error)};
  return substitute(s, pr, n, [&](const Match& m, std::string& out) {
    for (const Piece& piece : pieces) {
      if (!piece.isRef) {
        out += piece.text;
      } else if (piece.ref < 0) {
        out.append(s.substr(m.start, m.end - m.start));
      } else {
        const Capture& c = m.captures[piece.ref];
        if (c.position)
          out += std::to_string(c.start + 1);
        else
          out.append(s.substr(c.start, c.len));
      }
    }
  });
}

SubResult gsub(std::string_view s, std::string_view pat, const Replacer& repl, int n) {
  const Prepared pr = prepare(pat);
  if (!pr.error.empty()) return {std::string(s), 0, pr.error};
  return substitute(s, pr, n, [&](const Match& m, std::string& out) {
    std::optional<std::string> r = repl ? repl(values(s, m)) : std::nullopt;
    if (r)
      out += *r;
    else
      out.append(s.substr(m.start, m.end - m.start));
  });
}

}  // namespace engine::pattern
