// Coroutine waits on the loop's virtual clock: ms, the condition waits, errors inside a coroutine
// and waits called outside one, and coroutines still suspended when the loop restarts.
#include "mirn2/external/wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/events.h"
#include "engine/core/fiber.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"
#include "support/log_capture.h"

using engine::Args;
using engine::Table;
using engine::Value;
namespace wt = mirn::wait;

TEST(Wait, MsReturnsAtTheFirstTickPastItsTimeAndZeroDoesNotYield) {
  engine::initLoop({30, true});
  std::vector<double> at;
  int updates = 0;
  auto timer = wt::run([&] {
    at.push_back(engine::nowMs());
    wt::ms(0);  // no yield: the same tick goes on
    at.push_back(engine::nowMs());
    wt::ms(100, Value(engine::fn([&] { ++updates; })));
    at.push_back(engine::nowMs());
  });
  ASSERT_TRUE(timer);
  engine::advance(300);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], 1);  // the timer's first tick
  EXPECT_EQ(at[1], 1);
  EXPECT_EQ(at[2], 101);  // ticks every 1 ms: the first at which 100 ms have passed
  EXPECT_EQ(updates, 100);
  EXPECT_FALSE(engine::timerActive(timer));  // the tick in which it returned cancelled it
}

TEST(Wait, ConditionWaitsThroughTheTableFace) {
  engine::initLoop({30, true});
  Value w = engine::require("mirn2/external/wait");
  ASSERT_TRUE(mirn::kit()->get("wait").isTable());
  auto obj = Table::make({{"ready", false}});
  int step = 0;
  w.get("run")(Value(engine::fn([&] {
    w.get("untilPropertyTrue")(Value(obj), "ready");
    step = 1;
    w.get("untilTrue")(Value(engine::fn([&] { return engine::nowMs() >= 50; })));
    step = 2;
  })));
  engine::advance(20);
  EXPECT_EQ(step, 0);
  obj->set("ready", true);
  engine::advance(2);
  EXPECT_EQ(step, 1);
  engine::advance(40);
  EXPECT_EQ(step, 2);
}

TEST(Wait, WaitsOutsideACoroutineAreCallerErrors) {
  EXPECT_THROW(wt::ms(10), std::logic_error);
  EXPECT_THROW(wt::untilTrue(Value(engine::fn([] { return true; }))), std::logic_error);
  EXPECT_THROW(wt::untilPropertyTrue(Value(Table::make()), "x"), std::logic_error);
  // Through the table face the error is reported, never thrown into the loop.
  zvtest::LogCapture log;
  engine::require("mirn2/external/wait").get("ms")(10);
  EXPECT_TRUE(log.has("outside a coroutine"));
}

TEST(Wait, AnErrorInsideIsReportedAndItsTimerCancelled) {
  engine::initLoop({30, true});
  zvtest::LogCapture log;
  std::string raised;
  Value onError = Value(engine::fn([&](const Args& a) { raised = a[0].table()->str("errorMessage"); }));
  engine::runtime().add("unhandledError", onError);
  auto timer = wt::run([] {
    wt::ms(5);
    throw std::runtime_error("level data missing");
  });
  engine::advance(50);
  engine::runtime().remove("unhandledError", onError);
  EXPECT_FALSE(engine::timerActive(timer));
  EXPECT_EQ(raised, "level data missing");
  EXPECT_TRUE(log.has("level data missing"));
}

TEST(Wait, SuspendedCoroutinesAreFreedWhenTheLoopRestarts) {
  engine::initLoop({30, true});
  struct Witness {
    int* n;
    ~Witness() { ++*n; }
  };
  int freed = 0;
  wt::run([&] {
    Witness w{&freed};
    wt::ms(1e9);
  });
  engine::advance(10);
  EXPECT_EQ(freed, 0);
  engine::initLoop({30, true});
  EXPECT_EQ(freed, 1);
  EXPECT_FALSE(engine::inFiber());
}
