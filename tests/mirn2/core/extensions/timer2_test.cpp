// Tagged timers: the extra arguments in any order, pause/resume/cancel by tag, handle or all
// (excluded timers kept), finished timers leaving the list, and the engine's own timers (a
// change of scene) untouched by cancelling everything.
#include "mirn2/core/extensions/timer2.h"

#include <gtest/gtest.h>

#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/ui/scene.h"
#include "mirn2/core/extensions/timer.h"
#include "support/headless.h"

using engine::Table;
using engine::TimerRef;
using engine::Value;
namespace timer2 = mirn::timer2;

namespace {
struct Tagged : ::testing::Test {
  zvtest::HeadlessApp app{{.render = false}};
  int fired = 0;
  Value counter = Value(engine::fn([this] { ++fired; }));
  void SetUp() override {
    ASSERT_TRUE(engine::require("mirn2/core/extensions/timer2").truthy());
    // The list is one per process: drop what earlier tests left in it (their loop is gone).
    while (!timer2::timers().empty()) timer2::cancel(timer2::timers().front().timer);
  }
};
}  // namespace

TEST_F(Tagged, ExtraArgumentsAreReadByKindInAnyOrder) {
  struct Case {
    std::vector<Value> extra;
    int iterations;
    std::optional<std::string> tag;
    bool exclude;
  } cases[] = {
      {{}, 1, std::nullopt, false},
      {{Value("a"), Value(3)}, 3, "a", false},
      {{Value(3), Value("a")}, 3, "a", false},
      {{Value(true), Value(2), Value("b")}, 2, "b", true},
      {{Value("x"), Value("y")}, 1, "y", false},  // a later one of the same kind wins
  };
  for (auto& c : cases) {
    TimerRef t;
    switch (c.extra.size()) {
      case 0: t = timer2::performWithDelay(10, counter); break;
      case 2: t = timer2::performWithDelay(10, counter, {c.extra[0], c.extra[1]}); break;
      default: t = timer2::performWithDelay(10, counter, {c.extra[0], c.extra[1], c.extra[2]});
    }
    const auto* e = timer2::find(t);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->tag, c.tag);
    EXPECT_EQ(e->exclude, c.exclude);
    EXPECT_EQ(engine::timerIterationsLeft(t), c.iterations);
  }
}

TEST_F(Tagged, PauseResumeAndCancelChooseByTagHandleOrAll) {
  int a = 0, b = 0, x = 0;
  auto ta = timer2::performWithDelay(100, Value(engine::fn([&] { ++a; })), {Value("a"), Value(0)});
  auto tb = timer2::performWithDelay(100, Value(engine::fn([&] { ++b; })), {Value("b"), Value(0)});
  auto tx = timer2::performWithDelay(100, Value(engine::fn([&] { ++x; })), {Value(0), Value(true)});
  timer2::pause("a");
  app.advance(250);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  timer2::pause();  // every one not excluded
  app.advance(200);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(x, 4) << "the excluded timer ran on";
  timer2::resume(ta);  // by handle
  app.advance(100);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  timer2::cancel();
  ASSERT_EQ(timer2::timers().size(), 1u);
  EXPECT_EQ(timer2::timers()[0].timer, tx) << "cancel without an argument keeps excluded timers listed";
  app.advance(100);
  EXPECT_EQ(x, 6);
  timer2::cancel(tx);
  EXPECT_TRUE(timer2::timers().empty());
  EXPECT_FALSE(engine::timerActive(tx));
  (void)tb;
}

TEST_F(Tagged, FinishedTimersLeaveTheList) {
  for (int i = 0; i < 200; ++i) timer2::performWithDelay(1 + i % 7, counter, {Value(i % 3 + 1)});
  auto forever = timer2::performWithDelay(5, counter, {Value(0)});
  app.advance(100);
  EXPECT_EQ(fired > 400, true);
  ASSERT_EQ(timer2::timers().size(), 1u) << "only the endless timer can still fire";
  EXPECT_EQ(timer2::timers()[0].timer, forever);
  // A paused timer with time left stays listed; one paused at its due time with no iterations
  // left goes.
  timer2::pause(forever);
  EXPECT_EQ(timer2::timers().size(), 1u);
}

TEST_F(Tagged, KitTimersAreListedAndTheEnginesOwnAreNot) {
  auto kitTimer = mirn::timer::performWithDelay(50, std::function<void()>([] {}));
  ASSERT_TRUE(timer2::find(kitTimer)) << "the kit's timer library goes through the tagged timers once loaded";
  EXPECT_GT(mirn::timer::pause(kitTimer), 0) << "kit callers still read the time left";

  engine::scene::registerScene("scenes/a", [] { return engine::scene::newScene(); });
  engine::scene::registerScene("scenes/b", [] { return engine::scene::newScene(); });
  engine::scene::gotoScene("scenes/a");
  engine::scene::gotoScene("scenes/b", {.effect = "crossFade", .time = 300});
  timer2::cancel();
  EXPECT_TRUE(timer2::timers().empty());
  app.advance(400);
  EXPECT_EQ(engine::scene::getSceneName("current"), "scenes/b") << "the change of scene ended on its own timer";
}
