// The loop's timer store: due-time order with creation order on ties, and timers made during a
// timer pass waiting for the next frame's pass, so self re-arming 0 ms timers cannot starve frames.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/loop.h"

using namespace engine;

TEST(LoopTimers, ZeroMsChainRunsOncePerFrameAndFramesGoOn) {
  initLoop({30, true});
  int fired = 0;
  std::function<void()> chain = [&] {
    ++fired;
    if (fired < 20000) performWithDelay(0, chain);
  };
  performWithDelay(0, chain);
  long long framesBefore = frameCount();
  advance(1010);
  // 30 frames ran; the first link ran at time 0 (outside a pass), each later one a frame later.
  EXPECT_EQ(frameCount() - framesBefore, 30);
  EXPECT_EQ(fired, 31);
}

TEST(LoopTimers, OrderedByDueThenCreationWithPauseResumeAndCancel) {
  initLoop({30, true});
  std::vector<std::string> log;
  auto add = [&](double delay, const char* name) {
    return performWithDelay(delay, std::function<void()>([&log, name] { log.push_back(name); }));
  };
  add(30, "c30");
  auto b = add(10, "b10");
  add(10, "b10-second");
  auto gone = add(5, "cancelled");
  add(20, "a20");
  auto p = add(15, "paused");
  EXPECT_GE(cancelTimer(gone), 0);
  EXPECT_EQ(pauseTimer(p), 15);
  advance(40);
  EXPECT_EQ(log, (std::vector<std::string>{"b10", "b10-second", "a20", "c30"}));
  EXPECT_FALSE(timerActive(b));
  EXPECT_EQ(resumeTimer(p), 15);
  advance(14);
  EXPECT_EQ(log.size(), 4u);
  advance(1);
  EXPECT_EQ(log.back(), "paused");
}

TEST(LoopTimers, TimersMadeInAPassWaitForTheNextFrameAndPositiveDelaysStayExact) {
  initLoop({30, true});
  std::vector<double> at;
  performWithDelay(10, std::function<void()>([&] {
    at.push_back(nowMs());
    performWithDelay(0, std::function<void()>([&] { at.push_back(nowMs()); }));   // next frame's pass
    performWithDelay(1, std::function<void()>([&] { at.push_back(-nowMs()); }));  // exactly 1 ms on
  }));
  advance(100);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], 10);
  EXPECT_EQ(at[1], -11);
  EXPECT_NEAR(at[2], 1000.0 / 30, 1e-9);
}

TEST(LoopTimers, ARestartDeactivatesWaitingTimers) {
  initLoop({30, true});
  TimerRef waiting;
  auto t = performWithDelay(0, std::function<void()>([&] { waiting = performWithDelay(0, [] {}); }));
  runFrame();
  ASSERT_TRUE(timerActive(waiting));
  initLoop({30, true});
  EXPECT_FALSE(timerActive(waiting));
  EXPECT_FALSE(timerActive(t));
  EXPECT_EQ(cancelTimer(waiting), -1);
}
