// The pattern matcher: classes, sets, anchors, quantifiers, captures, %b, %f, malformed
// patterns, the nesting guard and the empty-match rules of gsub and forEach.
#include "engine/core/pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pt = engine::pattern;

namespace {

// Stands in FindCase::start for "no match". It is the largest size_t, so no real offset can equal
// it.
constexpr size_t none = std::string::npos;

// Values rendered as texts; a position capture as "@" and its 1-based position.
std::vector<std::string> rendered(std::string_view s, const pt::Match& m) {
  // The "@" keeps a position apart from captured text: "()ll()" on "hello" gives "@3" and "@5" for
  // the 0-based offsets 2 and 4, and a captured digit "3" would still render as plain "3".
  std::vector<std::string> out;
  for (const pt::CapValue& v : pt::values(s, m))
    out.push_back(v.isPosition ? "@" + std::to_string(v.pos1) : v.text);
  return out;
}

// Offsets are 0-based bytes and `end` is exclusive, so "[aeiou]" on "hello" is 1 and 2. Position
// captures in `values` are 1-based, one more than the offset they mark.
struct FindCase {
  std::string subject;
  std::string pat;
  // Where the search begins. `start` and `end` still count from the beginning of the subject: "b"
  // in "abcabc" from 2 is found at 4, not at 2.
  size_t init;
  size_t start;  // none: no match expected
  // Not looked at when `start` is none; such rows carry a 0 here to fill the field.
  size_t end;
  std::vector<std::string> values;  // empty: not checked
};

// Runs one table of cases through pt::find. A row that should match but doesn't ends the whole
// table, because ASSERT_TRUE returns from this function; other mismatches are recorded and the
// loop goes on.
void checkFinds(const std::vector<FindCase>& cases) {
  for (const FindCase& c : cases) {
    // The rows share the same assertion lines, so the trace is what tells which row failed.
    SCOPED_TRACE("subject \"" + c.subject + "\" pattern \"" + c.pat + "\" init " +
                 std::to_string(c.init));
    const pt::Result r = pt::find(c.subject, c.pat, c.init);
    // Checked before the match, since a refused pattern also comes back without one. A row
    // expecting none must mean "searched and not found", not "pattern rejected".
    EXPECT_EQ(r.error, "");
    if (c.start == none) {
      EXPECT_FALSE(r.match.has_value());
      continue;
    }
    ASSERT_TRUE(r.match.has_value());
    EXPECT_EQ(r.match->start, c.start);
    EXPECT_EQ(r.match->end, c.end);
    if (!c.values.empty()) {
      // The values are worked out from the match together with a subject, so this has to be the
      // same string that was searched.
      EXPECT_EQ(rendered(c.subject, *r.match), c.values);
    }
  }
}

}  // namespace

TEST(Pattern, CharacterClassesAndEscapes) {
  // The literal "\xe9" "a" is in two parts because a hex escape takes in every hex digit that
  // follows, and 'a' is one. Since byte 0xe9 is in no class, %a skips it while the complement %A
  // accepts it.
  checkFinds({
      {"hello world", "%a+", 0, 0, 5, {"hello"}},
      {"abc123", "%d+", 0, 3, 6, {}},
      {" \t\n\v\f\rx", "%s*", 0, 0, 6, {}},
      {"x\1y", "%c", 0, 1, 2, {}},
      {"x\x7fy", "%c", 0, 1, 2, {}},
      {"ab.CD", "%p", 0, 2, 3, {}},
      {"abCD", "%u+", 0, 2, 4, {}},
      {"ABcd", "%l+", 0, 2, 4, {}},
      {"__ab9 ", "%w+", 0, 2, 5, {}},
      {"zzFf09g", "%x+", 0, 2, 6, {}},
      {" a b", "%g+", 0, 1, 2, {}},
      {"abc 123", "%D+", 0, 0, 4, {}},
      {"abc", "%A", 0, none, 0, {}},
      {"a1", "%W", 0, none, 0, {}},
      {"  x", "%S", 0, 2, 3, {}},
      {"Ab1", "%L%U", 0, 0, 2, {}},
      // Bytes above 127 belong to no class, whatever the locale.
      {"\xe9" "a", "%a", 0, 1, 2, {}},
      {"\xe9" "a", "%A", 0, 0, 1, {}},
      {"\xe9", "%p", 0, none, 0, {}},
      {"a.b", "%.", 0, 1, 2, {}},
      {"50%", "%%", 0, 2, 3, {}},
      {"a+b", "a%+b", 0, 0, 3, {}},
      {"q]", "%]", 0, 1, 2, {}},
      {"xqz", "%q", 0, 1, 2, {}},  // a non-class letter stands for itself
      {"abc", ".", 0, 0, 1, {}},
      {"", ".", 0, none, 0, {}},
  });
}

TEST(Pattern, Sets) {
  // A ']' directly after '[' or '[^' is a member, so the set needs another ']' to close it: "[^]]"
  // on "]]a" passes both brackets and matches 'a' at 2.
  checkFinds({
      {"hello", "[aeiou]", 0, 1, 2, {}},
      {"Hello there", "[A-Z][a-z]+", 0, 0, 5, {}},
      {"x-y", "[%-]", 0, 1, 2, {}},
      {"x-y", "[a-]", 0, 1, 2, {}},  // a trailing '-' is literal
      {"b-", "[-a]", 0, 1, 2, {}},
      {"a]b", "[]]", 0, 1, 2, {}},  // ']' first is a member
      {"a]b", "[^]]", 0, 0, 1, {}},
      {"]]a", "[^]]", 0, 2, 3, {}},
      {"abc1", "[^%a]", 0, 3, 4, {}},
      {"f_9", "[%d_]+", 0, 1, 3, {}},
      {"b", "[^a-c]", 0, none, 0, {}},
      {"d", "[^a-c]", 0, 0, 1, {}},
      {"a^", "[%^]", 0, 1, 2, {}},
      {"a^", "[b^]", 0, 1, 2, {}},  // '^' not first is literal
      {"\xe9", "[\xe0-\xef]", 0, 0, 1, {}},  // ranges compare bytes unsigned
      {"%", "[%%]", 0, 0, 1, {}},
  });
}

TEST(Pattern, AnchorsAndInit) {
  // An init equal to the length is still a valid start: the empty pattern on "abc" matches at 3
  // but not at 4. '^' ties the match to init rather than to offset 0, so "^b" from 1 succeeds.
  checkFinds({
      {"abc", "^b", 0, none, 0, {}},
      {"abc", "^a", 0, 0, 1, {}},
      {"abc", "c$", 0, 2, 3, {}},
      {"abc", "b$", 0, none, 0, {}},
      {"abc", "^abc$", 0, 0, 3, {}},
      {"", "^$", 0, 0, 0, {}},
      {"a^b", "a^b", 0, 0, 3, {}},  // '^' after the start is literal
      {"a$b", "$b", 0, 1, 3, {}},    // '$' before the end is literal
      {"abcabc", "b", 2, 4, 5, {}},
      {"abc", "^b", 1, 1, 2, {}},  // anchored at init
      {"abc", "", 3, 3, 3, {}},
      {"abc", "", 4, none, 0, {}},
      {"abc", "$", 0, 3, 3, {}},
  });
}

TEST(Pattern, Quantifiers) {
  // The first start that matches wins, even with an empty match: "a*" on "baaa" stops at 0 and
  // does not look for the longer run. For "a-a$" on "aaa" the lazy item takes nothing, then one
  // 'a', then two, until '$' finally holds at 3.
  checkFinds({
      {"aaab", "a*", 0, 0, 3, {}},
      {"baaa", "a*", 0, 0, 0, {}},
      {"aaab", "a+", 0, 0, 3, {}},
      {"bbb", "a+", 0, none, 0, {}},
      {"<a><b>", "<.->", 0, 0, 3, {}},
      {"<a><b>", "<.*>", 0, 0, 6, {}},
      {"abc", "a-", 0, 0, 0, {}},
      {"xaay", "x.-y", 0, 0, 4, {}},
      {"color colour", "colou?r", 0, 0, 5, {}},
      {"color colour", "colou?r", 1, 6, 12, {}},
      {"aaa", "a*a", 0, 0, 3, {}},   // greedy gives back
      {"aaa", "a-a$", 0, 0, 3, {}},  // lazy takes more
      {"ab", "a?a?b", 0, 0, 2, {}},
      {"x = 12;", "%s*=%s*(%d+)", 0, 1, 6, {"12"}},
      {"aa*", "a**", 0, 0, 3, {}},  // the second '*' is literal
  });
}

TEST(Pattern, CapturesAndBackReferences) {
  // Captures are numbered by their opening parenthesis, so "(a(b)c)" lists "abc" before "b". In
  // the quote row the first capture holds the ' at 4, the lazy one grows to "hi", and %1 accepts
  // the same quote at 7, giving end 8; the double quotes later play no part.
  checkFinds({
      {"key = value", "(%w+)%s*=%s*(%w+)", 0, 0, 11, {"key", "value"}},
      {"hello", "()ll()", 0, 2, 4, {"@3", "@5"}},
      {"abc", "()", 0, 0, 0, {"@1"}},
      {"abc", "(a(b)c)", 0, 0, 3, {"abc", "b"}},
      {"abab", "(ab)%1", 0, 0, 4, {"ab"}},
      {"xyzzy", "(.)%1", 0, 2, 4, {"z"}},
      {"say 'hi' or \"no\"", "([\"'])(.-)%1", 0, 4, 8, {"'", "hi"}},
      {"ab", "(a)(b)%2", 0, none, 0, {}},
      {"aa", "()%1", 0, none, 0, {}},  // a position has no text to repeat
      {"xa*", "(a)*", 0, 1, 3, {"a"}},  // a quantifier after ')' is a literal
      {"abc", "b", 0, 1, 2, {"b"}},     // no captures: the whole match
      {"", "(x*)", 0, 0, 0, {""}},
  });
}

TEST(Pattern, BalancedAndFrontier) {
  // In "x(()" the opener at 1 is never balanced, so the search moves on and finds "()" at 2. %f
  // consumes nothing but looks at the byte before the current one, even when that lies before
  // init: from 1 in "THE (quick) fox" the 'T' rules out a frontier at 'H', and the next one is 'q'
  // at 5.
  checkFinds({
      {"f(a(b)c) d", "%b()", 0, 1, 8, {}},
      {"x(()", "%b()", 0, 2, 4, {}},
      {"x(a", "%b()", 0, none, 0, {}},
      {"'q' 'r'", "%b''", 0, 0, 3, {}},
      {"if [a[b]] then", "%b[]", 0, 3, 9, {}},
      {"(a)b", "%b()b", 0, 0, 4, {}},
      {"THE (quick) fox", "%f[%a]%a+", 0, 0, 3, {}},
      {"THE (quick) fox", "%f[%a]%a+", 1, 5, 10, {}},
      {"hello", "%f[%l]", 0, 0, 0, {}},
      {"ab", "%f[%A]", 0, 2, 2, {}},  // the end counts as '\0'
      {"the cat", "%f[%w]cat%f[%W]", 0, 4, 7, {}},
      {"the cats", "%f[%w]cat%f[%W]", 0, none, 0, {}},
  });
}

TEST(Pattern, PlainFind) {
  // The fourth argument turns pattern matching off. As a pattern "." would match the 'a' at 0; as
  // text it is found at 1.
  auto r = pt::find("a.b+c", ".", 0, true);
  ASSERT_TRUE(r.match);
  EXPECT_EQ(r.match->start, 1u);
  // Read as a pattern this would match just the "b" and end at 3; the plain search includes the
  // '+' and ends at 4.
  r = pt::find("a.b+c", "b+", 0, true);
  ASSERT_TRUE(r.match);
  EXPECT_EQ(r.match->start, 2u);
  EXPECT_EQ(r.match->end, 4u);
  r = pt::find("abc", "(", 0, true);  // not parsed as a pattern
  EXPECT_FALSE(r.match);
  EXPECT_EQ(r.error, "");
  // An empty needle is found at init itself, as long as init is not past the end of the subject,
  // which the call with 5 shows.
  r = pt::find("abc", "", 2, true);
  ASSERT_TRUE(r.match);
  EXPECT_EQ(r.match->start, 2u);
  EXPECT_FALSE(pt::find("abc", "", 5, true).match);
}

// Runs each bad pattern through find, forEach and gsub, which must all give the same message and
// leave no partial result behind.
TEST(Pattern, MalformedPatternsReportAndNeverMatch) {
  std::string tooMany;
  // 33 position captures, one more than the 32 accepted at the end of this test.
  for (int i = 0; i < 33; i++) tooMany += "()";
  // Some rows fail for a less visible reason. In "[%]" the escape uses up the bracket that would
  // close the set, in "[]" the bracket counts as a member, and in "(a%1)" the capture is still
  // open when it is referred to.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(a", "unfinished capture"},
      {"(", "unfinished capture"},
      {"a)", "invalid pattern capture"},
      {"()a)", "invalid pattern capture"},
      {"%", "malformed pattern (ends with '%')"},
      {"a%", "malformed pattern (ends with '%')"},
      {"[a", "malformed pattern (missing ']')"},
      {"[]", "malformed pattern (missing ']')"},
      {"[%]", "malformed pattern (missing ']')"},
      {"[^", "malformed pattern (missing ']')"},
      {"%1", "invalid capture index %1 in pattern"},
      {"(a%1)", "invalid capture index %1 in pattern"},
      {"(a)%2", "invalid capture index %2 in pattern"},
      {"(a)%0", "invalid capture index %0 in pattern"},
      {"%b", "malformed pattern (missing arguments to '%b')"},
      {"%bx", "malformed pattern (missing arguments to '%b')"},
      {"%f", "missing '[' after '%f' in pattern"},
      {"%fa", "missing '[' after '%f' in pattern"},
      {"%f[a", "malformed pattern (missing ']')"},
      {tooMany, "too many captures"},
  };
  for (const auto& [pat, msg] : cases) {
    SCOPED_TRACE("pattern \"" + pat + "\"");
    // Reported whether or not the subject could ever match.
    for (const char* subject : {"zzz", "a(b)c)%1 xa"}) {
      const pt::Result r = pt::find(subject, pat);
      EXPECT_EQ(r.error, msg);
      EXPECT_FALSE(r.match);
    }
    std::string err;
    int calls = 0;
    // The callback would ask for more matches by returning true, so a count of 0 shows that the
    // error came before the first call.
    pt::forEach("abc", pat, [&](const pt::Match&) { return ++calls > 0; }, &err);
    EXPECT_EQ(err, msg);
    EXPECT_EQ(calls, 0);
    const pt::SubResult g = pt::gsub("abc", pat, "x");
    EXPECT_EQ(g.error, msg);
    // On an error the subject comes back unchanged, so a caller that uses the text without looking
    // at `error` still gets the original.
    EXPECT_EQ(g.text, "abc");
    EXPECT_EQ(g.count, 0);
  }
  // The limit itself is fine.
  std::string most;
  for (int i = 0; i < 32; i++) most += "()";
  const pt::Result r = pt::find("x", most);
  EXPECT_EQ(r.error, "");
  ASSERT_TRUE(r.match);
  // Each "()" adds an entry although the match itself is empty, so the list is filled right up to
  // the limit.
  EXPECT_EQ(r.match->captures.size(), 32u);
}

TEST(Pattern, HostilePatternsAreRefusedNotCrashed) {
  std::string deep;
  // The subject has 300 letters as well, so each optional item can match and the matcher goes
  // deeper with every one. That is what trips the nesting guard.
  for (int i = 0; i < 300; i++) deep += "a?";
  const std::string subject(300, 'a');
  pt::Result r = pt::find(subject, deep);
  EXPECT_EQ(r.error, "pattern too complex");
  EXPECT_FALSE(r.match);
  const pt::SubResult g = pt::gsub(subject, deep, "x");
  EXPECT_EQ(g.error, "pattern too complex");
  EXPECT_EQ(g.text, subject);
  std::string err;
  pt::forEach(subject, deep, [](const pt::Match&) { return true; }, &err);
  EXPECT_EQ(err, "pattern too complex");

  // Moderate nesting stays well inside the guard.
  std::string fifty;
  for (int i = 0; i < 50; i++) fifty += "a?";
  // With as many letters as items each "a?" takes one, which is why the match must end at 50.
  r = pt::find(std::string(50, 'a'), fifty);
  EXPECT_EQ(r.error, "");
  ASSERT_TRUE(r.match);
  EXPECT_EQ(r.match->end, 50u);

  // Long subjects cost no stack: repetition, lazy scans and %b loop rather than recurse.
  const std::string big(1 << 20, 'a');
  r = pt::find(big, "^(a*)$");
  ASSERT_TRUE(r.match);
  EXPECT_EQ(r.match->captures[0].len, big.size());
  // The lazy item starts empty and grows a byte at a time until '$' holds, about a million
  // extensions for this subject.
  r = pt::find(big, "^.-$");
  ASSERT_TRUE(r.match);
  const std::string nested = std::string(100000, '(') + std::string(100000, ')');
  r = pt::find(nested, "%b()");
  ASSERT_TRUE(r.match);
  EXPECT_EQ(r.match->end, nested.size());

  // Backtracking without end (lazy items that can never reach the 'b') runs out of steps
  // instead of holding the loop for minutes; every entry point reports it.
  std::string lazy;
  // Twelve lazy items can share out up to 60 letters in more than 10^13 ways from the first start
  // alone, and each way fails for want of a 'b'. The nesting is shallow here, so only a limit on
  // steps can stop it.
  for (int i = 0; i < 12; i++) lazy += "a-";
  lazy += "b";
  const std::string as(60, 'a');
  r = pt::find(as, lazy);
  EXPECT_NE(r.error.find("too complex"), std::string::npos) << r.error;
  EXPECT_FALSE(r.match);
  EXPECT_NE(pt::gsub(as, lazy, "x").error.find("too complex"), std::string::npos);
  pt::forEach(as, lazy, [](const pt::Match&) { return true; }, &err);
  EXPECT_NE(err.find("too complex"), std::string::npos);
  // %b over a text of openers only rescans the rest from every start: quadratic, stopped too.
  r = pt::find(std::string(200000, '('), "%b()");
  EXPECT_NE(r.error.find("too complex"), std::string::npos);
  // A pass linear in a long subject stays inside the budget.
  const pt::SubResult all = pt::gsub(std::string(1 << 20, 'a') + " b", "%a", "c");
  EXPECT_EQ(all.error, "");
  // Each 'a' is a match of its own, 1 << 20 of them. The final 'b' adds one and the space is
  // copied without counting.
  EXPECT_EQ(all.count, (1 << 20) + 1);
}

TEST(Pattern, GsubTextReplacement) {
  struct Case {
    std::string s, pat, repl;
    // The most replacements to make: 2 turns "aaa" into "bba", 0 leaves the text as it is, and -1
    // sets no limit.
    int n;
    std::string text;
    int count;
  };
  // "b*" on "abc" shows the empty-match rule: an empty match at 0 gives "-", 'a' is copied, "b"
  // becomes "-", the empty match at 2 is dropped because the last one ended there, 'c' is copied,
  // and the end gives one more "-". The result is "-a-c-" with a count of 3.
  const std::vector<Case> cases = {
      // Empty matches: never twice at the spot where the previous match ended.
      {"hello world", "o*", "x", -1, "xhxexlxlx xwxrxlxdx", 10},
      {"abc", "%w*", "-", -1, "-", 1},
      {"abc", "b*", "-", -1, "-a-c-", 3},
      {"abc", "", "-", -1, "-a-b-c-", 4},
      {"", "x*", "-", -1, "-", 1},
      {"hello world", "(o)", "[%1]", -1, "hell[o] w[o]rld", 2},
      {"hello", "l", "%0%0", -1, "hellllo", 2},
      {"abc", "b", "<%1>", -1, "a<b>c", 1},  // %1 is the whole match without captures
      {"abc", "()b", "%1", -1, "a2c", 1},     // a position as its number
      {"a", "a", "%%", -1, "%", 1},
      {"a=1, b=2", "(%w+)=(%w+)", "%2=%1", -1, "1=a, 2=b", 2},
      {"aaa", "a", "b", 2, "bba", 2},
      {"aaa", "a", "b", 0, "aaa", 0},
      {"aaa", "^a", "b", -1, "baa", 1},
      {"baa", "^a", "b", -1, "baa", 0},
      {"abc", "x", "y", -1, "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("gsub(\"" + c.s + "\", \"" + c.pat + "\", \"" + c.repl + "\")");
    const pt::SubResult r = pt::gsub(c.s, c.pat, c.repl, c.n);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.count, c.count);
  }
}

TEST(Pattern, GsubReplacementErrors) {
  // A '%' in the replacement must be followed by a digit or another '%', so both a lone one and
  // "%x" are refused.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%", "invalid use of '%' in replacement string"},
      {"a%x", "invalid use of '%' in replacement string"},
      {"%2", "invalid capture index %2 in replacement string"},
  };
  for (const auto& [repl, msg] : cases) {
    SCOPED_TRACE(repl);
    for (const char* pat : {"(b)", "zz"}) {  // found whether or not anything matches
      const pt::SubResult r = pt::gsub("abc", pat, repl);
      EXPECT_EQ(r.error, msg);
      EXPECT_EQ(r.text, "abc");
      EXPECT_EQ(r.count, 0);
    }
  }
  // Without captures %1 stands for the whole match, so %2 is the first index out of range.
  EXPECT_EQ(pt::gsub("abc", "b", "%2").error, "invalid capture index %2 in replacement string");
}

TEST(Pattern, GsubFunctionReplacement) {
  std::vector<std::vector<std::string>> seen;
  // The function is called once per match, from left to right, with the same values a caller would
  // get from pt::values. `seen` records them to check that order.
  auto r = pt::gsub("a=1, b=2", "(%w+)=(%w+)", [&](const std::vector<pt::CapValue>& v) {
    seen.push_back({v[0].text, v[1].text});
    return std::optional<std::string>(v[1].text + "=" + v[0].text);
  });
  EXPECT_EQ(r.text, "1=a, 2=b");
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a", "1"}, {"b", "2"}}));

  // nullopt keeps the match, and it still counts.
  r = pt::gsub("one two three", "%a+", [](const std::vector<pt::CapValue>& v) {
    if (v[0].text == "two") return std::optional<std::string>();
    return std::optional<std::string>("<" + v[0].text + ">");
  }, 2);
  // The limit of 2 is used up by "one" and by "two", which was kept but still counted, so "three"
  // is not offered to the function.
  EXPECT_EQ(r.text, "<one> two three");
  EXPECT_EQ(r.count, 2);

  r = pt::gsub("abc", "()", [](const std::vector<pt::CapValue>& v) {
    return std::optional<std::string>(v[0].isPosition ? std::to_string(v[0].pos1) : "?");
  });
  // "()" matches empty at offsets 0 to 3, the end included, so the 1-based positions 1 to 4 are
  // inserted between the letters.
  EXPECT_EQ(r.text, "1a2b3c4");
  EXPECT_EQ(r.count, 4);
}

TEST(Pattern, ForEachIteratesLikeGmatch) {
  auto spans = [](std::string_view s, std::string_view pat) {
    std::vector<std::pair<size_t, size_t>> out;
    // Starts with a text no error would have, so the check below proves that a successful run
    // clears the string.
    std::string err = "unset";
    pt::forEach(s, pat, [&](const pt::Match& m) {
      out.emplace_back(m.start, m.end);
      return true;
    }, &err);
    EXPECT_EQ(err, "");
    return out;
  };
  using Spans = std::vector<std::pair<size_t, size_t>>;
  // {4, 5} is followed by {6, 6}: the empty match at 5 is left out because the previous one ended
  // there. These are the same ten matches gsub counts for this input.
  EXPECT_EQ(spans("hello world", "o*"),
            (Spans{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {6, 6}, {7, 8}, {9, 9}, {10, 10},
                   {11, 11}}));
  EXPECT_EQ(spans("abc", ""), (Spans{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(spans("one two  three", "%a+"), (Spans{{0, 3}, {4, 7}, {9, 14}}));
  // {3, 4} and {4, 5} touch, yet both are reported; the rule about the end of the previous match
  // applies to empty matches.
  EXPECT_EQ(spans("a,b,,c", ","), (Spans{{1, 2}, {3, 4}, {4, 5}}));
  EXPECT_EQ(spans("aaa", "^a"), (Spans{{0, 1}}));  // anchored: once, at the start
  EXPECT_EQ(spans("baa", "^a"), Spans{});
  EXPECT_EQ(spans("", "x"), Spans{});

  // Stopping early, and reading captures through values().
  const std::string s = "a=1, b=2, c=3";
  std::vector<std::string> pairs;
  pt::forEach(s, "(%w+)=(%w+)", [&](const pt::Match& m) {
    const auto v = rendered(s, m);
    pairs.push_back(v[0] + ":" + v[1]);
    // False stops the iteration. It is true after the first pair (1 < 2) and false after the
    // second, so "c=3" is not visited.
    return pairs.size() < 2;
  });
  EXPECT_EQ(pairs, (std::vector<std::string>{"a:1", "b:2"}));
}
