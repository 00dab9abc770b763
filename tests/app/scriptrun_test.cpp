// Reading scripted runs: which lines become commands and which commands are refused.
#include "scriptrun.h"

#include <gtest/gtest.h>

using namespace zv::scriptrun;

TEST(ScriptRun, BlankLinesOfAnyWhiteSpaceAreSkipped) {
  // Lines of only a vertical tab, a form feed or carriage returns have no words.
  auto cmds = parse("# a comment\n\v\n\f\n\r\r\n \t\r\ntap 10 20\r\n\n  type hello world\r\r\nquit");
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].line, 6);
  EXPECT_EQ(cmds[0].words, (std::vector<std::string>{"tap", "10", "20"}));
  EXPECT_EQ(cmds[1].rest, "hello world");
  EXPECT_EQ(cmds[2].words[0], "quit");
  std::string why;
  for (auto& c : cmds) EXPECT_TRUE(valid(c, why)) << why;
}

TEST(ScriptRun, MalformedCommandsSayWhy) {
  struct Case { const char* line; const char* why; } cases[] = {
      {"tap 1", "tap X Y"}, {"tap x 2", "'x' is not a number"}, {"wait 1\xff", "'1\xff' is not a number"},
      {"touch pressed 1 2", "touch began|moved|ended X Y [ID]"}, {"quit now", "quit takes nothing"},
      {"fly 1 2", "unknown command 'fly'"}};
  for (auto& c : cases) {
    auto cmds = parse(c.line);
    ASSERT_EQ(cmds.size(), 1u) << c.line;
    std::string why;
    EXPECT_FALSE(valid(cmds[0], why)) << c.line;
    EXPECT_EQ(why, c.why);
  }
  std::string why;
  EXPECT_FALSE(valid(Command{}, why));
}
