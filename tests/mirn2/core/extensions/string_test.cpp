// The string additions: split's field rules, truncation (whole UTF-8 characters), URL coding,
// padding, trims and the word family.
#include "mirn2/core/extensions/string.h"

#include <set>

#include <gtest/gtest.h>

#include "../kit_test_util.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

using namespace engine;
namespace str = mirn::str;

namespace {
// Turns the list part of a table into plain strings, so that a result can be compared with an
// expected vector in one step.
std::vector<std::string> fields(const TableRef& t) {
  std::vector<std::string> out;
  for (auto& v : t->listPart()) out.push_back(v.asString());
  return out;
}
using V = std::vector<std::string>;
}  // namespace

TEST(Strings, SplitFieldRules) {
  // Separators are patterns, which is why a literal dot is written "%.". A separator at the very
  // start makes no empty field, but a second one right after it does: ",a" gives one field and
  // ",,a" gives two. A separator at the end adds nothing, while two in the middle leave an empty
  // field between them.
  struct Case { const char* s; const char* sep; V want; } cases[] = {
      {"a,b,,c,", ",", {"a", "b", "", "c"}},
      {",a", ",", {"a"}},
      {",,a", ",", {"", "a"}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {"me@host.com", "@", {"me", "host.com"}},
      {"a.b.c", "%.", {"a", "b", "c"}},
      {"one two  three", " ", {"one", "two", "", "three"}},
  };
  for (auto& c : cases) EXPECT_EQ(fields(str::split(c.s, c.sep)), c.want) << c.s << " / " << c.sep;
}

TEST(Strings, SeparatorsMatchingTheEmptyTextEndTheScan) {
  kittest::LogCapture log;
  // Since ",*" also matches no characters, it matches emptily before the "a". The scan cannot
  // advance from there, so the rest of the text, here the whole of it, becomes the last field.
  EXPECT_EQ(fields(str::split("a,b", ",*")), (V{"a,b"}));  // empty match at the start
  EXPECT_EQ(fields(str::split("a,b", ",+")), (V{"a", "b"}));
  // This pattern needs its semicolon, so it cannot match emptily. The two commas are followed by
  // "b", not ";", and therefore stay in the first field.
  EXPECT_EQ(fields(str::split("a,,b;c", ",*;")), (V{"a,,b", "c"}));
  EXPECT_EQ(fields(str::split("abc", "x*")), (V{"abc"}));
  EXPECT_EQ(fields(str::split("abc", "")), (V{"abc"}));
  // The same rule holds here: the optional slash matches emptily at the start, the search ends
  // there, and no text lies before the match.
  EXPECT_EQ(str::removeLast("a/b/c", "/?"), "");
  EXPECT_EQ(str::removeLast("/a/b", "/?"), "");  // a match at 0, then an empty one
  EXPECT_EQ(str::removeLast("abc", "x*"), "");
  EXPECT_TRUE(log.has("matches the empty text"));
}

TEST(Strings, RemoveLastAndTokens) {
  // The result is the text before the last match, so "a/b/c.mp3" loses its file name. With no
  // match the result is empty, not the whole text.
  EXPECT_EQ(str::removeLast("a/b/c.mp3", "/"), "a/b");
  EXPECT_EQ(str::removeLast("abc", "/"), "");
  EXPECT_EQ(str::removeLast("file.tar.gz", "%."), "file.tar");
  // The comparison ignores case, and the token is a pattern: "%d+" finds the 12. In the last check
  // "d" is a plain letter.
  EXPECT_TRUE(str::containsToken("Hello World", "WORLD"));
  EXPECT_TRUE(str::containsToken("level 12", "%d+"));
  EXPECT_FALSE(str::containsToken("abc", "d"));
}

TEST(Strings, TruncateKeepsWholeCharacters) {
  // The limit counts bytes and includes the appended mark: 6 leaves three letters plus "...". A
  // text that fits gets no mark. When the limit is too small for the mark, the mark is still given
  // whole, so limit 2 returns three bytes. Numbers are cut as text, and nil gives an empty string.
  // In the last row, 7 less 2 for the mark leaves "Zorve".
  struct Case { Value s; double max; const char* app; std::string want; } cases[] = {
      {"ABCDEFG", 6, "...", "ABC..."}, {"ABCDEFG", 7, "...", "ABCDEFG"}, {"ABCDEFG", 3, "...", "..."},
      {"ABCDEFG", 2, "...", "..."},    {"ABCDEFG", 4, "", "ABCD"},       {12345, 3, "", "123"},
      {Value(), 3, "...", ""},
      // "é" is two bytes: a cut inside it moves back before it.
      {"Caf\xC3\xA9 Noir", 4, "", "Caf"}, {"Caf\xC3\xA9 Noir", 5, "", "Caf\xC3\xA9"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "", "\xE2\x82\xAC"}, {"ab\xE2\x82\xAC", 6, "...", "ab\xE2\x82\xAC"},
      {"Zorvel\xE2\x82\xAC", 7, "..", "Zorve.."}};
  for (auto& c : cases) EXPECT_EQ(str::truncate(c.s, c.max, c.app), c.want) << c.s.toString() << " " << c.max;
}

TEST(Strings, UrlCoding) {
  // A space becomes a plus sign, and other reserved characters become a percent sign with two hex
  // digits.
  EXPECT_EQ(str::url_encode(std::string_view("a b&c")), "a+b%26c");
  // A line break is sent as carriage return plus line feed; the round trip below shows that
  // decoding brings back the single line feed.
  EXPECT_EQ(str::url_encode(std::string_view("x\ny")), "x%0D%0Ay");
  EXPECT_EQ(str::url_encode(std::string_view("A-z_0.~")), "A-z_0.~");
  // Encoding works byte by byte, so a two-byte character gives two escapes.
  EXPECT_EQ(str::url_encode(std::string_view("\xC3\xA9")), "%C3%A9");
  EXPECT_FALSE(str::url_encode(std::optional<std::string>()).has_value());
  for (const char* s : {"a b&c", "line\nnext", "100% sure?", "\xC3\xA9t\xC3\xA9"})
    EXPECT_EQ(str::url_decode(str::url_encode(std::string_view(s))), s);
  // A percent sign without two hex digits after it is kept as it stands.
  EXPECT_EQ(str::url_decode("50%"), "50%");
}

TEST(Strings, PaddingTrimsAndCase) {
  // The second argument is the full width, not the amount to add: "KB" gets three spaces to reach
  // 5. A text already longer is returned uncut.
  EXPECT_EQ(str::lpad("KB", 5), "   KB");
  EXPECT_EQ(str::rpad("KB", 4, "-"), "KB--");
  EXPECT_EQ(str::rpad("longer", 3), "longer");
  EXPECT_EQ(str::lpad("longer", 3), "longer");
  EXPECT_EQ(str::trim("   "), "");
  EXPECT_EQ(str::trim(" a b "), "a b");
  EXPECT_EQ(str::trim("\t\r\n x \v\f"), "x");
  EXPECT_EQ(str::triml("  x "), "x ");
  EXPECT_EQ(str::trimr("  x "), "  x");
  EXPECT_EQ(str::first_upper("zorvel"), "Zorvel");
  EXPECT_EQ(str::first_upper("1abc"), "1abc");
  // The minus sign is left out of the grouping, and below, the digits after the decimal point are
  // not grouped.
  EXPECT_EQ(str::comma_value(Value(-1234)), "-1,234");
  EXPECT_EQ(str::comma_value(Value(999)), "999");
  EXPECT_EQ(str::comma_value(Value(1234567.891)), "1,234,567.891");
  EXPECT_TRUE(str::endswith("abc", ""));
  // A suffix longer than the text must give false, without reading before its start.
  EXPECT_FALSE(str::endswith("c", "abc"));
  EXPECT_TRUE(str::startsWith("abc", ""));
  // The high bytes are Windows-1252 punctuation and turn into ASCII: 0x85 becomes three dots, 0x92
  // an apostrophe, 0x93 and 0x94 double quotes. The control byte at the end is dropped.
  EXPECT_EQ(str::clean("a\x85z\x92\x93q\x94\x01"), "a...z'\"q\"");
  EXPECT_EQ(str::strip_Control_and_Extended_Codes("a\tb\xff"), "ab");
  EXPECT_EQ(str::spaces2underbars("a b\tc"), "a_b_c");
  EXPECT_EQ(str::underbars2spaces("a_b"), "a b");
}

TEST(Strings, WordsFieldsRecordsAndPairs) {
  // Words count from 1, and an index past the last word gives no value instead of an empty string.
  EXPECT_EQ(str::getWord("the quick fox", 2), "quick");
  EXPECT_FALSE(str::getWord("the quick fox", 4).has_value());
  EXPECT_EQ(str::getWordCount("the quick fox"), 3u);
  // Both ends of the range are included. Without an end the range runs to the last word, and an
  // end before the start gives an empty text.
  EXPECT_EQ(str::getWords("a b c d", 2, 3), "b c");
  EXPECT_EQ(str::getWords("a b c d", 3), "c d");
  EXPECT_EQ(str::getWords("a b c d", 4, 2), "");
  EXPECT_EQ(str::setWord("a b c", 2, "X"), "a X c");
  EXPECT_EQ(str::getField("x\ty\tz", 3), "z");
  // A closing line break ends the second record and does not open a third.
  EXPECT_EQ(str::getRecordCount("l1\nl2\n"), 2u);
  EXPECT_EQ(str::extractRemainder("cmd rest of it"), "rest of it");
  // The first word, "set", is skipped and the rest is read as key and value in turn. Numeric text
  // becomes a number, and true and false become booleans. The final "e" has no partner, so it is
  // not stored.
  auto pairs = str::extractPairs("set a 1 b true c false d text e");
  EXPECT_EQ(pairs->get("a"), Value(1));
  EXPECT_EQ(pairs->get("b"), Value(true));
  EXPECT_EQ(pairs->get("c"), Value(false));
  EXPECT_EQ(pairs->get("d"), Value("text"));
  EXPECT_TRUE(pairs->get("e").isNil());
  EXPECT_EQ(fields(str::getParts("a b c", Value("2"))), (V{"b", "c"}));
  // A start that is not numeric falls back to the first word.
  EXPECT_EQ(fields(str::getParts("a b c", Value("x"))), (V{"a", "b", "c"}));
  EXPECT_EQ(str::merge(Table::list({"a", 1, true})), "a1true");
  EXPECT_EQ(fields(str::toTable("ab")), (V{"a", "b"}));
}

TEST(Strings, EveryNameOfTheLibraryWorksByName) {
  engine::require("mirn2/core/extensions/string");
  auto lib = mirn::library("string");
  for (const char* n : {"truncate", "split", "trim", "triml", "trimr", "url_encode", "url_decode", "lpad", "rpad",
                        "clean", "strip_Control_and_Extended_Codes", "first_upper", "comma_value", "startswith",
                        "endswith", "containsToken", "getParts", "extractRemainder", "extractPairs", "removeLast",
                        "toTable", "merge", "printf", "spaces2underbars", "underbars2spaces", "getWord",
                        "getWordCount", "getWords", "setWord", "getField", "getRecord"})
    EXPECT_TRUE(lib->get(n).isFunction()) << n;

  // The output goes to standard output, so it is captured there instead of through a log.
  testing::internal::CaptureStdout();
  lib->get("printf")("%s scored %d (%.1f%%)", "Mia", 1250, 97.25);
  // 97.25 is exact in binary, a true tie, and the formatting rounds it to the even digit: 97.2,
  // not 97.3.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mia scored 1250 (97.2%)") << "no line break";
}

TEST(Strings, PrintfFormatting) {
  // The first rows cover widths, zero padding, hex, exponents, character codes and quoting. The
  // later rows pin what is left after a fault: text before the bad directive is kept, and
  // everything from it on is dropped, even when the directive merely ran out of values.
  struct Case {
    const char* fmt;
    std::vector<Value> values;
    const char* out;
  } cases[] = {
      {"%5d|%-4s|%x", {42, "ab", 255}, "   42|ab  |ff"},
      {"%05.1f %e", {3.14159, 1000}, "003.1 1.000000e+03"},
      {"%s %s %s", {Value(), true, 1.5}, "nil true 1.5"},
      {"%d", {"12"}, "12"},           // numeric text counts as a number
      {"%c%c", {72, 105}, "Hi"},
      {"%q", {"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {"100%% %d", {7}, "100% 7"},
      // Faults end the text where they are, with a diagnostic.
      {"a %d b", {"x"}, "a "},
      {"a %d b", {1.5}, "a "},
      {"a %d b %d", {1}, "a 1 b "},
      {"a %y", {1}, "a "},
      {"%123d", {1}, ""},  // widths have two digits at most
  };
  for (auto& c : cases) EXPECT_EQ(str::formatValues(c.fmt, c.values), c.out) << c.fmt;
}

// The module's list is exactly the string library's documented by-name face: nothing missing,
// nothing extra.
TEST(Strings, TheModulesByNameListIsTheLibrarysFace) {
  engine::require("mirn2/core/extensions/string");
  // A set makes the comparison independent of order. Because equality is tested, a name added to
  // or removed from the module must be changed here too.
  const std::set<std::string> face = {
      "clean", "comma_value", "containsToken", "endsWith", "endswith", "extractPairs", "extractRemainder",
      "first_upper", "getField", "getFieldCount", "getFields", "getParts", "getRecord", "getRecordCount",
      "getRecords", "getWord", "getWordCount", "getWords", "lpad", "merge", "printf", "removeLast", "rpad",
      "setField", "setRecord", "setWord", "spaces2underbars", "split", "startsWith", "startswith",
      "strip_Control_and_Extended_Codes", "toTable", "trim", "triml", "trimr", "truncate", "underbars2spaces",
      "url_decode", "url_encode"};
  EXPECT_EQ(mirn::bind::boundNames("mirn2/core/extensions/string"), face);
}
