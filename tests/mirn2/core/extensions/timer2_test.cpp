// Tagged timers: the extra arguments in any order, pause/resume/cancel by tag, handle or all
// (excluded timers kept), finished timers leaving the list, and the engine's own timers (a
// change of scene) untouched by cancelling everything.
#include "mirn2/core/extensions/timer2.h"

#include <gtest/gtest.h>

#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/ui/scene.h"
#include "mirn2/core/extensions/timer.h"
#include "mirn2/loadMIRN.h"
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

// By name, as a kit user calls the timer library once the module is loaded: handles are tables
// carrying tag and exclude, ids are handles or tags, and timer2timers lists the handles.
TEST_F(Tagged, ByNameTheTimerLibraryIsTheTaggedOne) {
  auto lib = mirn::library("timer");
  Value start = lib->get("performWithDelay"), pause = lib->get("pause"), resume = lib->get("resume"),
        cancel = lib->get("cancel");
  int a = 0, b = 0, x = 0;
  Value ha = start(100, engine::fn([&] { ++a; }), 0, "a");
  Value hb = start(100, engine::fn([&] { ++b; }), "b", 0);
  Value hx = start(100, engine::fn([&] { ++x; }), true, 0);
  ASSERT_TRUE(ha.isTable() && hb.isTable() && hx.isTable());
  EXPECT_EQ(ha.get("tag"), Value("a"));
  EXPECT_EQ(ha.get("exclude"), Value(false));
  EXPECT_TRUE(hx.get("tag").isNil());
  EXPECT_EQ(hx.get("exclude"), Value(true));
  Value list = lib->get("timer2timers");
  ASSERT_TRUE(list.isTable());
  ASSERT_EQ(list.table()->length(), 3u);
  EXPECT_EQ(list.get(1), ha);
  EXPECT_EQ(list.get(3), hx);

  pause("a");
  app.advance(250);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  EXPECT_GT(resume(ha).asNumber(), 0) << "a handle's form gives the time left";
  pause();
  app.advance(200);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(x, 4) << "the excluded timer ran on";
  cancel();
  EXPECT_EQ(lib->get("timer2timers").table()->length(), 1u);
  cancel(hx);
  EXPECT_EQ(lib->get("timer2timers").table()->length(), 0u);
  app.advance(300);
  EXPECT_EQ(x, 4);
  EXPECT_TRUE(start(10, 5).isNil()) << "a listener that is not one";
}

// Timers that end without the module hearing of it, cancelled through the engine or gone with a
// new start of the loop, leave the list.
TEST_F(Tagged, TimersEndedThroughTheEngineLeaveTheList) {
  auto t = timer2::performWithDelay(100, counter, {Value("a")});
  auto kept = timer2::performWithDelay(100, counter, {Value("a")});
  engine::cancelTimer(t);
  ASSERT_EQ(timer2::timers().size(), 1u);
  EXPECT_EQ(timer2::timers()[0].timer, kept);
  EXPECT_FALSE(timer2::find(t));
  EXPECT_EQ(mirn::library("timer")->get("timer2timers").table()->length(), 1u);
  timer2::pause("a");  // walks what is listed only
  EXPECT_EQ(timer2::timers().size(), 1u);
  timer2::resume("a");

  engine::initLoop({.fps = 30, .virtualClock = true});
  EXPECT_TRUE(timer2::timers().empty());
  EXPECT_EQ(mirn::library("timer")->get("timer2timers").table()->length(), 0u);
}

// Without the tagged timers, the kit's timer library by name starts, pauses, resumes and cancels
// through the kit's operations.
TEST(TimerLibrary, ByName) {
  zvtest::HeadlessApp app{{.render = false}};
  auto lib = mirn::library("timer");
  int n = 0;
  Value h = lib->get("performWithDelay")(50, engine::fn([&] { ++n; }), 3);
  ASSERT_TRUE(h.isTable());
  EXPECT_EQ(mirn::timer::timerOf(h), mirn::timer::timerOf(h));
  ASSERT_TRUE(mirn::timer::timerOf(h));
  EXPECT_EQ(lib->get("pause")(h), Value(50));
  app.advance(200);
  EXPECT_EQ(n, 0);
  lib->get("resume")(h);  // the handle kept the paused timer
  app.advance(60);
  EXPECT_EQ(n, 1);
  EXPECT_GT(lib->get("cancel")(h).asNumber(), 0);
  app.advance(200);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(lib->get("cancel")(h), Value(-1)) << "no longer pending";
  EXPECT_EQ(lib->get("pause")(Value(engine::Table::make())), Value(-1)) << "a table that is no handle";
}
