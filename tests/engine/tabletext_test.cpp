// The table-text reader takes data and refuses code; data modules load by dotted path once.
#include "engine/core/tabletext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/platform/datamodule.h"
#include "engine/platform/files.h"
#include "support/log_capture.h"

using engine::readTableText;
using engine::Value;

// The raw string hands every backslash to the reader unprocessed, so the escapes are decoded by
// the code under test and not by the C++ compiler.
TEST(TableText, ReadsTheEditorsExportShapes) {
  auto r = readTableText(R"(-- exported
return {
  version = "1.2", width = 20, [ "tile width" ] = 0x20, ratio = -1.5e1, on = true, off = false, none = nil,
  esc = "a\tb\"c\\\065\x42\u{e9}\z
         d", single = 'it\'s', long = [==[
line ]] one]==],
  --[[ a block
  comment ]] list = { 1, 2; 3, },
  [7] = "seven", nested = { { { x = -0 } } },
}
)");
  ASSERT_TRUE(r.ok()) << r.error;
  auto t = r.value.table();
  EXPECT_EQ(t->str("version"), "1.2");
  EXPECT_EQ(t->num("width"), 20);
  EXPECT_EQ(t->num("tile width"), 32);
  EXPECT_EQ(t->num("ratio"), -15);
  EXPECT_EQ(t->get("on"), Value(true));
  EXPECT_EQ(t->get("off"), Value(false));
  EXPECT_TRUE(t->get("none").isNil());
  EXPECT_EQ(t->str("esc"), "a\tb\"c\\AB\xC3\xA9" "d");
  EXPECT_EQ(t->str("single"), "it's");
  // The line break right after [==[ is dropped, and ]] does not close a string opened with two
  // equals signs.
  EXPECT_EQ(t->str("long"), "line ]] one");
  // Commas and semicolons both separate items, and the trailing comma adds no fourth one.
  EXPECT_EQ(t->sub("list")->length(), 3u);
  EXPECT_EQ(t->get(7), Value("seven"));
  // The fallback 9 tells a missing x from one read as -0, which compares equal to 0.
  EXPECT_EQ(t->sub("nested")->get(1).table()->get(1).table()->num("x", 9), 0);
}

TEST(TableText, RefusesCodeWithItsPlace) {
  struct Case {
    const char* text;
    const char* what;
    // Both count from 1 and point at the offending token: in "return { x = 1 + 2 }" the plus sign
    // is character 16. Unfinished strings are reported at their opening quote, a bad escape at its
    // backslash, and a text that ends too early one past its last character.
    int line, column;
  } cases[] = {
      {"return { x = os.exit() }", "names are not allowed", 1, 14},
      {"return { x = f() }", "calls are not allowed", 1, 14},
      {"return { x = print 'hi' }", "calls are not allowed", 1, 14},
      {"return {\n  name = \"a\" .. \"b\" }", "operators", 2, 14},
      {"return { x = 1 + 2 }", "operators", 1, 16},
      {"return { x = -y }", "operators", 1, 14},
      {"return { x = y }", "names are not allowed", 1, 14},
      {"return { x = function() end }", "functions", 1, 14},
      {"return { x = \"open }", "unfinished string", 1, 14},
      {"return { x = \"a\nb\" }", "unfinished string", 1, 14},
      {"return { x = [[ never closed }", "unfinished long string", 1, 14},
      {"return { x = 1 } os.exit()", "nothing may follow", 1, 18},
      {"return { x = 1 }; x = 2", "nothing may follow", 1, 17},
      {"return { x = 1", "not closed", 1, 15},
      {"x = 1", "a table was expected", 1, 1},
      {"", "the text ended", 1, 1},
      {"return { [nil] = 1 }", "nil", 1, 10},
      {"return { x = 12abc }", "malformed number", 1, 14},
      {"return { x = \"\\q\" }", "malformed escape", 1, 15},
      {"return { x = \"\\300\" }", "malformed escape", 1, 15},
  };
  for (auto& c : cases) {
    auto r = readTableText(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    // A refused text yields nil, not the part of the table read before the error.
    EXPECT_TRUE(r.value.isNil()) << c.text;
    EXPECT_NE(r.error.find(c.what), std::string::npos) << c.text << " -> " << r.error;
    EXPECT_EQ(r.line, c.line) << c.text << " -> " << r.error;
    EXPECT_EQ(r.column, c.column) << c.text << " -> " << r.error;
  }
}

TEST(TableText, CapsNestingAndKeepsHugeNumbersAsNumbers) {
  // Exactly 100 levels pass and 101 fail. The text also shows that a bare table is accepted
  // without "return".
  std::string deep(100, '{');
  deep += std::string(100, '}');
  EXPECT_TRUE(readTableText(deep).ok());
  std::string deeper(101, '{');
  deeper += std::string(101, '}');
  auto r = readTableText(deeper);
  EXPECT_NE(r.error.find("deeper than 100"), std::string::npos) << r.error;
  // A million open braces: refused at the cap, not by exhausting the stack.
  EXPECT_FALSE(readTableText(std::string(1000000, '{')).ok());

  // 1e999 exceeds the range of a double and is read as infinity, not refused. 8589934592 is 2^33,
  // so it would be lost in a 32-bit integer.
  auto big = readTableText("return { n = 1e999, gid = 8589934592 }");
  ASSERT_TRUE(big.ok()) << big.error;
  EXPECT_TRUE(std::isinf(big.value.table()->num("n")));
  EXPECT_EQ(big.value.table()->num("gid"), 8589934592.0);
}

TEST(DataModule, LoadsByDottedPathOnceAndRefusesClimbing) {
  zvtest::LogCapture log;
  // Dots and slashes both separate folders, and the extension is added by the function.
  EXPECT_EQ(engine::dataModuleFile("maps.world1.one"), "maps/world1/one.lua");
  EXPECT_EQ(engine::dataModuleFile("maps/world1.one"), "maps/world1/one.lua");
  // An empty result is the refusal: empty path parts, a leading slash, a backslash and an empty
  // name all end there.
  for (const char* bad : {"..", "levels..secret", "/etc.passwd", "levels.", "a\\b", ""})
    EXPECT_EQ(engine::dataModuleFile(bad), "") << bad;

  std::string dir = engine::dirPath(engine::Dir::Resource);
  Value a = engine::requireData("tests.mirn2.extras.tiled.levels.two");
  ASSERT_TRUE(a.isTable());
  EXPECT_EQ(a.table()->num("width"), 10);
  EXPECT_EQ(engine::requireData("tests/mirn2/extras/tiled/levels/two"), engine::requireData("tests.mirn2.extras.tiled.levels.two"));
  EXPECT_EQ(a, engine::requireData("tests.mirn2.extras.tiled.levels.two"));  // the same table: loaded once

  std::string err;
  // Failures come back as nil, with the reason in err: a path that climbs and a file that does not
  // exist are told apart by their messages.
  EXPECT_TRUE(engine::requireData("..etc.passwd", &err).isNil());
  EXPECT_NE(err.find("inside the resource folder"), std::string::npos);
  EXPECT_TRUE(engine::requireData("tests.no.such.level", &err).isNil());
  EXPECT_NE(err.find("cannot read"), std::string::npos);
}
