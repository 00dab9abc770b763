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
      {"fly 1 2", "unknown command 'fly'"}, {"seed -1", "seed N (a whole number from 0)"},
      {"seed 1.5", "seed N (a whole number from 0)"}};
  for (auto& c : cases) {
    auto cmds = parse(c.line);
    ASSERT_EQ(cmds.size(), 1u) << c.line;
    std::string why;
    EXPECT_FALSE(valid(cmds[0], why)) << c.line;
    EXPECT_EQ(why, c.why);
  }
  std::string why;
  EXPECT_FALSE(valid(Command{}, why));
  EXPECT_TRUE(valid(parse("seed 7")[0], why)) << why;
}

// Frames on the real clock, with a clock the test moves: sleeping and each frame advance it.
TEST(ScriptRun, PacedFramesRunTheLeastFramesEvenWhenAFrameOutlastsTheWait) {
  struct Case { double frameCost, ms; int minFrames, frames; } cases[] = {
      {0, 1000, 0, 30},   // an idle machine: paced at 30 frames a second
      {0, 66.7, 2, 3},    // two frame-times after an input hold more than two frames
      {100, 66.7, 2, 2},  // a loaded machine: the first frame outlasts the wait, a second still runs
      {100, 66.7, 0, 1},
      {250, 1000, 2, 4},  // the wait itself still ends the run of slow frames
  };
  for (const Case& c : cases) {
    double t = 0;
    Clock clock{[&] { return t; }, [&](double ms) { t += ms; }, [&] { t += c.frameCost; }};
    EXPECT_EQ(pacedFrames(c.ms, c.minFrames, 30, nullptr, clock), c.frames)
        << "frame " << c.frameCost << " ms, wait " << c.ms << " ms, at least " << c.minFrames;
  }
  // A condition that holds ends the run at once, before any frame.
  double t = 0;
  int frames = 0;
  Clock clock{[&] { return t; }, [&](double ms) { t += ms; }, [&] { ++frames; }};
  EXPECT_EQ(pacedFrames(1000, 2, 30, [] { return true; }, clock), 0);
  EXPECT_EQ(frames, 0);
}
