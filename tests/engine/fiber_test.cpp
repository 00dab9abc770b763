// Fibers: resume and yield, a yield outside a fiber, failures, and the unwinding of fibers
// dropped while suspended (their locals are destroyed, their stacks freed).
#include "engine/core/fiber.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/value.h"

using namespace engine;

TEST(Fiber, ResumesWhereItYieldedUntilItEnds) {
  std::vector<std::string> log;
  auto f = newFiber([&] {
    log.push_back("a");
    EXPECT_TRUE(inFiber());
    yieldFiber();
    log.push_back("b");
    yieldFiber();
    log.push_back("c");
  });
  EXPECT_EQ(f->state(), FiberState::Fresh);
  EXPECT_TRUE(f->resume());
  EXPECT_FALSE(inFiber());
  EXPECT_EQ(f->state(), FiberState::Suspended);
  EXPECT_TRUE(f->resume());
  EXPECT_FALSE(f->resume());
  EXPECT_EQ(f->state(), FiberState::Finished);
  EXPECT_FALSE(f->resume());  // over: nothing runs again
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Fiber, YieldOutsideAFiberIsACallerError) {
  EXPECT_FALSE(inFiber());
  EXPECT_THROW(yieldFiber(), std::logic_error);
}

TEST(Fiber, AnExceptionFailsTheFiberWithItsMessage) {
  auto f = newFiber([] {
    yieldFiber();
    throw std::runtime_error("broke after one tick");
  });
  EXPECT_TRUE(f->resume());
  EXPECT_FALSE(f->resume());
  EXPECT_EQ(f->state(), FiberState::Failed);
  EXPECT_EQ(f->error(), "broke after one tick");
}

TEST(Fiber, DroppingASuspendedFiberUnwindsItsStack) {
  struct Witness {
    int* n;
    ~Witness() { ++*n; }
  };
  int destroyed = 0;
  bool afterYield = false;
  {
    auto f = newFiber([&] {
      Witness w{&destroyed};
      // A value function between the fiber and the yield: the unwinding must pass through it.
      Value inner = fn([] { yieldFiber(); });
      inner.call();
      afterYield = true;
    });
    EXPECT_TRUE(f->resume());
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(afterYield);
}

TEST(Fiber, FibersNestAndDeepStacksWork) {
  std::vector<int> log;
  std::function<int(int)> depth = [&](int n) { return n == 0 ? 0 : 1 + depth(n - 1); };
  auto outer = newFiber([&] {
    auto inner = newFiber([&] {
      log.push_back(depth(300));
      yieldFiber();
      log.push_back(2);
    });
    inner->resume();
    yieldFiber();
    inner->resume();
    log.push_back(3);
  });
  outer->resume();
  EXPECT_EQ(log, (std::vector<int>{300}));
  outer->resume();
  EXPECT_EQ(log, (std::vector<int>{300, 2, 3}));
  EXPECT_EQ(outer->state(), FiberState::Finished);
}
