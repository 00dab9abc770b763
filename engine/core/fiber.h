// Fibers: functions that run on a stack of their own and can suspend themselves (yieldFiber)
// until the loop resumes them, the engine's form of the script layer's coroutines.
// Everything runs on the loop thread; a fiber only ever runs inside a resume() call.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Fiber;
using FiberRef = std::shared_ptr<Fiber>;

enum class FiberState { Fresh, Suspended, Running, Finished, Failed };

class Fiber {
 public:
  ~Fiber();  // a suspended fiber is unwound first, so the objects on its stack are destroyed
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Runs the fiber until it yields or ends. False once it has ended (finished or failed),
  // also for a fiber that is running already (a fiber cannot resume itself).
  bool resume();
  FiberState state() const { return state_; }
  bool done() const { return state_ == FiberState::Finished || state_ == FiberState::Failed; }
  // What the body threw when it failed.
  const std::string& error() const { return error_; }

 private:
  friend FiberRef newFiber(std::function<void()> body, size_t stackBytes);
  friend void yieldFiber();
  struct Impl;
  Fiber();
  static void entry(unsigned lo, unsigned hi);
  void switchIn();
  void switchOut();

  std::unique_ptr<Impl> impl_;
  std::function<void()> body_;
  FiberState state_ = FiberState::Fresh;
  bool unwinding_ = false;
  std::string error_;
};

// A fiber that will run body; nothing runs until the first resume().
// The stack is reserved, not touched: memory is used only as deep as the body goes.
FiberRef newFiber(std::function<void()> body, size_t stackBytes = 1024 * 1024);
// True while code runs inside a fiber.
bool inFiber();
// Suspends the running fiber until its next resume(). Outside a fiber it is a caller error:
// std::logic_error.
void yieldFiber();

}  // namespace engine
