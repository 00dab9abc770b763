// The script layer's text patterns (classes, sets, quantifiers, captures, %b, %f): the one
// matcher behind find, match, gmatch and gsub, and the kit's split and its relatives.
// Byte-oriented; positions are 0-based byte offsets. A malformed pattern never throws: it
// yields no match and a diagnostic in `error`.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::pattern {

// A capture of a match. A position capture "()" has position set and start holding the
// position (len is 0).
struct Capture {
  size_t start = 0;
  size_t len = 0;
  bool position = false;
};

// A match covers [start, end) of the subject.
struct Match {
  size_t start = 0;
  size_t end = 0;
  std::vector<Capture> captures;
};

struct Result {
  std::optional<Match> match;
  std::string error;  // non-empty when the pattern is malformed or too complex
};

// What the script layer sees of one capture: a text, or for a position capture its
// 1-based position.
struct CapValue {
  bool isPosition = false;
  size_t pos1 = 0;
  std::string text;
};

struct SubResult {
  std::string text;  // the subject unchanged when error is set
  int count = 0;
  std::string error;
};

using Replacer = std::function<std::optional<std::string>(const std::vector<CapValue>&)>;

// First match of pat in s at or after byte offset init; "^" at the start anchors the match
// to init. plain searches for pat as a literal text. An init past the end finds nothing.
[[nodiscard]] Result find(std::string_view s, std::string_view pat, size_t init = 0,
                          bool plain = false);

// The values of a match: its captures, or the whole match text when it has none.
[[nodiscard]] std::vector<CapValue> values(std::string_view s, const Match& m);

// Calls fn for every match from the start of s, left to right, as gmatch iterates: an empty
// match right where the previous match ended is skipped, and a pattern anchored with "^"
// matches at most once, at the start. fn returns false to stop. A malformed pattern calls fn
// never and stores the diagnostic in *error (when given); *error is cleared otherwise.
void forEach(std::string_view s, std::string_view pat, const std::function<bool(const Match&)>& fn,
             std::string* error = nullptr);

// Replaces up to n matches (n < 0: all) with repl, in which %0 is the whole match, %1-%9 the
// captures (%1 is the whole match when the pattern has no captures) and %% a percent sign.
[[nodiscard]] SubResult gsub(std::string_view s, std::string_view pat, std::string_view repl,
                             int n = -1);
// As above, with the replacement computed from the match's values; nullopt keeps the match.
[[nodiscard]] SubResult gsub(std::string_view s, std::string_view pat, const Replacer& repl,
                             int n = -1);

}  // namespace engine::pattern
