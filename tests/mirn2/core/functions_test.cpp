// The event bus's copying rules, the deferred call, fnn, round and the auto-ignore idiom.
#include "mirn2/core/functions.h"

#include <gtest/gtest.h>

#include "engine/core/events.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "kit_test_util.h"

using namespace engine;

namespace {
struct Bus : ::testing::Test {
  // Each test restarts the loop at 30 frames a second on a virtual clock, so time is moved by
  // advance() and not by waiting.
  void SetUp() override { initLoop({30, true}); }
};
}  // namespace

TEST_F(Bus, PostWithoutParamsCarriesOnlyNameAndTime) {
  // Moves the clock off its starting value, so that the time check below can't pass on a zero.
  advance(250);
  TableRef got;
  mirn::listen("onThing", Value(fn([&](const Args& a) { got = a[0].table(); })));
  mirn::post("onThing");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->count(), 2u);
  EXPECT_EQ(got->str("name"), "onThing");
  EXPECT_DOUBLE_EQ(got->num("time"), nowMs());
}

TEST_F(Bus, PostCopiesOneLevelAndKeepsTheCallersTable) {
  auto inner = Table::make();
  auto params = Table::make({{"name", "mine"}, {"time", 5}, {"score", 10}, {"inner", inner}});
  TableRef got;
  // The listener writes into the table it receives. The caller's score staying at 10 while this
  // one becomes 99 proves that the top level was copied.
  mirn::listen("onScore", Value(fn([&](const Args& a) {
                 got = a[0].table();
                 got->set("score", 99);
               })));
  mirn::post("onScore", params);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->str("name"), "onScore");
  // The name is always overwritten with the event's, but a time given by the caller is kept.
  EXPECT_EQ(got->num("time"), 5);
  EXPECT_EQ(params->str("name"), "mine");
  EXPECT_EQ(params->num("score"), 10);
  EXPECT_EQ(got->sub("inner"), inner);  // shared, not copied

  // A time that is false is replaced by the clock.
  mirn::post("onScore", Table::make({{"time", false}}));
  EXPECT_TRUE(got->get("time").isNumber());
}

TEST_F(Bus, TableListenersGetSelfAndNestedPostsRunInside) {
  auto obj = Table::make();
  std::vector<std::string> order;
  // A table listener is called through the field named after the event, with the table itself as
  // first argument.
  obj->set("onA", fn([&](const Args& a) {
             EXPECT_EQ(a[0].table(), obj);
             order.push_back("A");
             mirn::post("onB");
             order.push_back("A-end");
           }));
  mirn::listen("onA", Value(obj));
  mirn::listen("onB", Value(fn([&] { order.push_back("B"); })));
  kittest::LogCapture log;
  mirn::post("onA", nullptr, 1);
  // B sits between the two A entries because post runs its listeners before returning; a queued
  // post would give A, A-end, B.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A-end"}));
  EXPECT_TRUE(log.has("post( 'onA' )"));
  mirn::ignore("onA", Value(obj));
  mirn::post("onA");
  // Still three entries: with the table ignored, neither its method nor the nested post to onB
  // runs.
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(Bus, NextFrameRunsOnceOneMillisecondLater) {
  int calls = 0;
  Value event;
  mirn::nextFrame(Value(fn([&](const Args& a) {
    ++calls;
    event = a.empty() ? Value() : a[0];
  })));
  EXPECT_EQ(calls, 0);  // never inside the call
  advance(0.5);
  EXPECT_EQ(calls, 0);
  // The two half steps add up to the 1 ms delay; the 100 ms further on shows that the call doesn't
  // repeat.
  advance(0.5);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(event.isTable());
  advance(100);
  EXPECT_EQ(calls, 1);
}

TEST(Helpers, FnnAndRound) {
  // The first argument that isn't nil wins, so false and 0 count as values and are returned,
  // unlike in a test for truth.
  EXPECT_EQ(mirn::fnn(Value(), Value(false), Value(3)), Value(false));
  EXPECT_TRUE(mirn::fnn(Value(), Value()).isNil());
  EXPECT_TRUE(mirn::fnn({}).isNil());
  EXPECT_EQ(mirn::fnn(Value(), Value(0)), Value(0));

  // Halves go up towards positive infinity, hence -2.5 gives -2 and 2.5 gives 3. A negative n
  // rounds left of the decimal point: 1250 with -2 is 12.5 hundreds, which becomes 13 and so 1300.
  struct Case { double v; double n; bool hasN; double want; } cases[] = {
      {2.5, 0, false, 3}, {-2.5, 0, false, -2}, {0.49999, 0, false, 0}, {-0.5, 0, false, 0},
      {3.14159, 2, true, 3.14}, {1234, -2, true, 1200}, {1250, -2, true, 1300}, {2.675, 1, true, 2.7}};
  for (auto& c : cases) EXPECT_DOUBLE_EQ(c.hasN ? mirn::round(c.v, c.n) : mirn::round(c.v), c.want) << c.v;
}

TEST_F(Bus, AutoIgnoreAndIgnoreList) {
  // A table stands in for a display object: live while it carries its removal method.
  auto obj = Table::make();
  int hits = 0;
  obj->set("removeSelf", fn([] {}));
  obj->set("onTick", fn([&](const Args& a) {
             // The guard must come before any work: for a removed object it returns true after
             // unsubscribing it, and the handler leaves without counting.
             if (mirn::autoIgnore("onTick", a[0])) return;
             ++hits;
           }));
  mirn::listen("onTick", Value(obj));
  EXPECT_FALSE(mirn::autoIgnore("onTick", Value(obj)));
  EXPECT_TRUE(runtime().has("onTick", Value(obj)));
  mirn::post("onTick");
  EXPECT_EQ(hits, 1);
  // Clearing the method marks the object as removed, but it stays subscribed until the next post
  // reaches the guard, which then drops both the listener and its onTick field.
  obj->set("removeSelf", Value());  // removed
  mirn::post("onTick");
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(runtime().has("onTick", Value(obj)));
  EXPECT_TRUE(obj->get("onTick").isNil());

  // onB holds false and onC is missing altogether, so only onA has a handler for ignoreList to
  // remove.
  auto o2 = Table::make({{"onA", fn([] {})}, {"onB", false}});
  mirn::listen("onA", Value(o2));
  mirn::listen("onB", Value(o2));
  mirn::ignoreList({"onA", "onB", "onC"}, Value());  // absent object: nothing
  EXPECT_TRUE(runtime().has("onA", Value(o2)));
  mirn::ignoreList({"onA", "onB", "onC"}, Value(o2));
  EXPECT_FALSE(runtime().has("onA", Value(o2)));
  EXPECT_TRUE(o2->get("onA").isNil());
  EXPECT_TRUE(runtime().has("onB", Value(o2)));  // its field was false: skipped
}

TEST(Helpers, UnrequireForgetsTheModule) {
  int loads = 0;
  // The loader returns its own run count. A cached module would leave it at 1 on the second
  // require; reaching 2 shows that unrequire made the loader run again.
  registerModule("test/counted", [&] { return Value(++loads); });
  require("test/counted");
  EXPECT_TRUE(mirn::unrequire("test/counted"));
  require("test/counted");
  EXPECT_EQ(loads, 2);
}
