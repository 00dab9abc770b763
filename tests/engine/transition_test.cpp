// Tweens on the virtual clock: curves, timing of delay and completion, control by handle,
// target and tag, and tweens whose display object goes away.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/display.h"
#include "engine/core/loop.h"
#include "engine/ui/transition.h"

using namespace engine;
namespace tr = engine::transition;

namespace {

// 50 fps: frames fall on whole multiples of 20 ms, so due times land exactly on frames.
void startLoop() { initLoop({.fps = 50, .virtualClock = true}); }

// Each curve is called as f(elapsed, duration, start, delta). With start 10 and delta 20 it must
// give 10 at time 0 and 30 at the end. As these curves share both ends, only the midpoint tells
// them apart.
TEST(Easing, EndpointsAndMidValues) {
  struct Case {
    const char* name;
    double mid;  // value at t = 0.5 for start 0, delta 1
  };
  // The mids follow from the formulas: inQuad is 0.5 squared, 0.25, and outQuad is 1 - 0.25 =
  // 0.75. An in curve and its out curve add up to 1 here, so outBack at 1.0876975 pairs with
  // inBack at -0.0876975; both leave the range 0 to 1.
  const Case cases[] = {
      {"linear", 0.5},     {"inQuad", 0.25},           {"outQuad", 0.75},    {"inOutQuad", 0.5},
      {"inCubic", 0.125},  {"outCubic", 0.875},        {"inOutCubic", 0.5},  {"inSine", 1 - std::sqrt(0.5)},
      {"outSine", std::sqrt(0.5)}, {"inOutSine", 0.5}, {"outBack", 1.0876975}, {"inBack", -0.0876975},
      {"inOutBack", 0.5},  {"outBounce", 0.765625},    {"inBounce", 0.234375}, {"inOutBounce", 0.5},
  };
  for (auto& c : cases) {
    EasingFn f = tr::easing(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_NEAR(f(0, 1000, 10, 20), 10, 1e-9) << c.name;
    EXPECT_NEAR(f(1000, 1000, 10, 20), 30, 1e-9) << c.name;
    EXPECT_NEAR(f(500, 1000, 0, 1), c.mid, 1e-6) << c.name;
  }
  // This curve stays out of the table because it ends where it began: it reaches start + delta at
  // half time and is back at start at full time.
  EasingFn loop = tr::easing("continuousLoop");
  ASSERT_NE(loop, nullptr);
  EXPECT_NEAR(loop(500, 1000, 0, 1), 1, 1e-12);
  EXPECT_NEAR(loop(1000, 1000, 0, 1), 0, 1e-12);
  EXPECT_EQ(tr::easing("noSuchCurve"), nullptr);
  // The sixteen curves of the table and continuousLoop make 17, so a newly added name fails here
  // until this test takes it in.
  EXPECT_EQ(easing::names().size(), 17u);
}

TEST(Transition, DelayStartAndCompleteAtExactTimes) {
  startLoop();
  auto t = Table::make({{"x", 0}, {"label", "keep"}});
  // The clock never goes below 0, so -1 means the callback has not run.
  double startedAt = -1, completedAt = -1;
  Value completedWith;
  auto h = tr::to(t, Table::make({{"x", 100},
                                  {"time", 200},
                                  {"delay", 100},
                                  {"onStart", fn([&] { startedAt = nowMs(); })},
                                  {"onComplete", fn([&](const Args& a) {
                                     // The first argument is kept to show that onComplete receives
                                     // the target itself; tables compare by identity.
                                     completedAt = nowMs();
                                     completedWith = a.empty() ? Value() : a[0];
                                   })}}));
  ASSERT_NE(h, nullptr);
  // At 99 ms the last frame was the one at 80, so nothing has started; the next millisecond brings
  // the frame at 100, where the delay ends.
  advance(99);
  EXPECT_EQ(t->num("x"), 0);  // still in the delay
  EXPECT_EQ(startedAt, -1);
  advance(1);
  EXPECT_EQ(startedAt, 100);
  advance(100);  // half way, linear
  EXPECT_DOUBLE_EQ(t->num("x"), 50);
  // The clock stands at 299. Completion is due at delay 100 + time 200 = 300, one millisecond
  // later.
  advance(99);
  EXPECT_EQ(completedAt, -1);
  advance(1);
  EXPECT_EQ(completedAt, 300);
  EXPECT_EQ(completedWith, Value(t));
  EXPECT_EQ(t->num("x"), 100);
  EXPECT_EQ(t->str("label"), "keep");
  EXPECT_FALSE(tr::isActive(h));
}

TEST(Transition, CallerEasingAndFromAndIterations) {
  startLoop();
  // The caller's curve with the classic signature; the answer is used as the value itself.
  auto t = Table::make({{"v", 5}});
  // The arguments are elapsed, duration, start and delta. Start and target are both 5, so delta is
  // 0, and at 40 ms the answer is 5 + 40 / 100 * 10 + 0 = 9. A tween that used the answer as a
  // fraction of delta would stay at 5.
  tr::to(t, Table::make({{"v", 5}, {"time", 100}, {"transition", fn([](const Args& a) {
                           return a[2].asNumber() + a[0].asNumber() / a[1].asNumber() * 10 + a[3].asNumber();
                         })}}));
  advance(40);
  EXPECT_DOUBLE_EQ(t->num("v"), 9);

  auto f = Table::make({{"alpha", 1}});
  tr::from(f, Table::make({{"alpha", 0}, {"time", 100}}));
  EXPECT_EQ(f->num("alpha"), 0);  // jumps to the given value at once
  advance(100);
  EXPECT_EQ(f->num("alpha"), 1);

  auto r = Table::make({{"n", 0}});
  int completes = 0;
  auto h = tr::to(r, Table::make({{"n", 10}, {"time", 100}, {"iterations", 3},
                                  {"onComplete", fn([&] { ++completes; })}}));
  advance(140);  // second round, 40% in: each round starts again from 0
  EXPECT_DOUBLE_EQ(r->num("n"), 4);
  EXPECT_EQ(completes, 0);
  // 140 + 160 = 300 ms ends the third round of 100. onComplete runs once for the whole tween, not
  // once a round.
  advance(160);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(r->num("n"), 10);
  EXPECT_FALSE(tr::isActive(h));
}

TEST(Transition, CancelAndPauseByTagAndByTarget) {
  startLoop();
  auto a = Table::make({{"x", 0}});
  auto b = Table::make({{"x", 0}});
  auto c = Table::make({{"x", 0}});
  int cancelled = 0, completed = 0;
  auto count = fn([&] { ++completed; });
  // The comparison adds 1 only when onCancel is handed a, so the count checks the argument as well
  // as the call.
  tr::to(a, Table::make({{"x", 100}, {"time", 100}, {"tag", "wave"}, {"onComplete", count},
                         {"onCancel", fn([&](const Args& args) { cancelled += args[0] == Value(a); })}}));
  tr::to(b, Table::make({{"x", 100}, {"time", 100}, {"tag", "wave"}, {"onComplete", count}}));
  auto hc = tr::to(c, Table::make({{"x", 100}, {"time", 100}, {"onComplete", count}}));
  advance(20);
  // Both tagged tweens stop at 20 ms, while c, which has no tag, runs on to 60.
  tr::pause("wave");
  advance(40);
  EXPECT_DOUBLE_EQ(a->num("x"), 20);
  EXPECT_DOUBLE_EQ(b->num("x"), 20);
  EXPECT_DOUBLE_EQ(c->num("x"), 60);
  tr::resume("wave");
  // Cancelling by target ends a's tween but leaves x at 20, neither put back nor moved to the end.
  tr::cancel(Value(a));
  EXPECT_EQ(cancelled, 1);
  advance(20);
  EXPECT_DOUBLE_EQ(b->num("x"), 40);  // the paused 40 ms do not count
  EXPECT_DOUBLE_EQ(a->num("x"), 20);
  tr::pause(hc);
  advance(200);
  EXPECT_DOUBLE_EQ(c->num("x"), 80);
  EXPECT_TRUE(tr::isPaused(hc));
  // b had 60 ms left and finished within the 200; a was cancelled and c is paused at 80, so
  // neither adds to the count.
  EXPECT_EQ(completed, 1);  // b only
  // cancelAll takes paused tweens too: hc goes without completing, and its x stays at 80.
  tr::cancelAll();
  EXPECT_EQ(tr::activeCount(), 0u);
  advance(200);
  EXPECT_DOUBLE_EQ(c->num("x"), 80);
}

TEST(Transition, DisplayObjectPropertiesAndRemovedObjectStopsSilently) {
  startLoop();
  auto rect = newRect(nullptr, 0, 0, 40, 40);
  rect->set("score", 0);  // a plain field beside native properties
  tr::to(rect, Table::make({{"x", 100}, {"alpha", 0}, {"width", 80}, {"score", 10}, {"time", 100}}));
  // At 60 of 100 ms each property is 60% of the way from its own start: width 40 + 0.6 * 40 = 64,
  // alpha 1 - 0.6 = 0.4.
  advance(60);
  EXPECT_DOUBLE_EQ(rect->x(), 60);
  EXPECT_DOUBLE_EQ(rect->alpha(), 0.4);
  EXPECT_DOUBLE_EQ(rect->width(), 64);
  EXPECT_DOUBLE_EQ(rect->get("score").asNumber(), 6);

  auto gone = newRect(nullptr, 0, 0, 10, 10);
  bool called = false;
  // One function serves as both callbacks, so either of them running after the removal fails the
  // test.
  auto any = fn([&] { called = true; });
  auto h = tr::to(gone, Table::make({{"x", 100}, {"time", 100}, {"onComplete", any}, {"onCancel", any}}));
  advance(20);
  removeObject(gone);
  advance(200);
  EXPECT_FALSE(called);
  EXPECT_FALSE(tr::isActive(h));
  // A tween asked for on an object already removed is refused.
  EXPECT_EQ(tr::to(gone, Table::make({{"x", 1}})), nullptr);
}

TEST(Transition, BlinkLoopsAlphaDownAndUp) {
  startLoop();
  auto obj = newRect(nullptr, 0, 0, 10, 10);
  // The time covers a full cycle: alpha is 0 at 1000 ms, 1 again at 2000 and 0.5 at 2500, on the
  // second way down. The tween stays active until it is cancelled.
  auto h = tr::blink(obj, Table::make({{"time", 2000}}));
  advance(1000);
  EXPECT_NEAR(obj->alpha(), 0, 1e-9);
  advance(1000);
  EXPECT_NEAR(obj->alpha(), 1, 1e-9);
  advance(500);
  EXPECT_NEAR(obj->alpha(), 0.5, 1e-9);
  EXPECT_TRUE(tr::isActive(h));
  tr::cancel(Value(obj));
  EXPECT_FALSE(tr::isActive(h));
}

TEST(Transition, BadInputIsRefused) {
  startLoop();
  EXPECT_EQ(tr::to(Value(3), Table::make({{"x", 1}})), nullptr);
  EXPECT_EQ(tr::to(Table::make(), nullptr), nullptr);
  // An unknown easing falls back to linear; a missing field is skipped, not started from 0.
  auto t = Table::make({{"x", 0}});
  tr::to(t, Table::make({{"x", 10}, {"y", 10}, {"time", 100}, {"transition", "wobble"}}));
  // x is at 60% of 10, which proves the linear fallback, and y stays nil although the same tween
  // named it.
  advance(60);
  EXPECT_DOUBLE_EQ(t->num("x"), 6);
  EXPECT_TRUE(t->get("y").isNil());
}

}  // namespace
