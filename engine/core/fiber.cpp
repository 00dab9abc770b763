// Fibers over ucontext. Each stack switch is announced to AddressSanitizer, which otherwise
// takes the fiber's stack for a wild jump and reports false errors.
#include "engine/core/fiber.h"

#include <ucontext.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/core/value.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZV_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ASAN_FIBERS 1
#endif
#endif
#ifdef ZV_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif

namespace engine {

struct Fiber::Impl {
  ucontext_t self{};
  ucontext_t caller{};
  std::unique_ptr<char[]> stack;  // left uninitialised: pages are touched only as the stack grows
  size_t stackSize = 0;
  Fiber* outer = nullptr;  // the fiber that resumed this one, if any
  // The stack we switched from, for the sanitizer.
  const void* callerBottom = nullptr;
  size_t callerSize = 0;
  void* fakeStack = nullptr;
};

namespace {
Fiber* current = nullptr;

// Sanitizer hooks: start before each switch, finish right after arriving.
void startSwitch(void** fake, const void* bottom, size_t size) {
#ifdef ZV_ASAN_FIBERS
  __sanitizer_start_switch_fiber(fake, bottom, size);
#else
  (void)fake, (void)bottom, (void)size;
#endif
}
void finishSwitch(void* fake, const void** bottom, size_t* size) {
#ifdef ZV_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fake, bottom, size);
#else
  (void)fake, (void)bottom, (void)size;
#endif
}
}  // namespace

Fiber::Fiber() : impl_(std::make_unique<Impl>()) {}

Fiber::~Fiber() {
  if (state_ == FiberState::Suspended) {
    unwinding_ = true;
    resume();  // yieldFiber throws FiberUnwind inside it; the body's stack unwinds to entry()
  }
}

FiberRef newFiber(std::function<void()> body, size_t stackBytes) {
  FiberRef f(new Fiber());
  f->body_ = std::move(body);
  f->impl_->stackSize = std::max<size_t>(stackBytes, 64 * 1024);
  f->impl_->stack.reset(new char[f->impl_->stackSize]);
  return f;
}

bool inFiber() { return current != nullptr; }

void Fiber::entry(unsigned lo, unsigned hi) {
  auto* f = reinterpret_cast<Fiber*>((static_cast<uintptr_t>(hi) << 32) | lo);
  finishSwitch(nullptr, &f->impl_->callerBottom, &f->impl_->callerSize);
  try {
    f->body_();
    f->state_ = FiberState::Finished;
  } catch (const detail::FiberUnwind&) {
    f->state_ = FiberState::Finished;
  } catch (const std::exception& e) {
    f->state_ = FiberState::Failed;
    f->error_ = e.what();
  } catch (...) {
    f->state_ = FiberState::Failed;
    f->error_ = "unknown exception";
  }
  f->body_ = nullptr;  // what the body captured goes now, on its own stack
  // The last switch out: nullptr tells the sanitizer this stack is done with.
  startSwitch(nullptr, f->impl_->callerBottom, f->impl_->callerSize);
  setcontext(&f->impl_->caller);
}

void Fiber::switchIn() {
  auto& m = *impl_;
  void* fake = nullptr;
  startSwitch(&fake, m.stack.get(), m.stackSize);
  swapcontext(&m.caller, &m.self);
  finishSwitch(fake, nullptr, nullptr);
}

void Fiber::switchOut() {
  auto& m = *impl_;
  startSwitch(&m.fakeStack, m.callerBottom, m.callerSize);
  swapcontext(&m.self, &m.caller);
  finishSwitch(m.fakeStack, &m.callerBottom, &m.callerSize);
}

bool Fiber::resume() {
  if (done() || state_ == FiberState::Running) return false;
  if (state_ == FiberState::Fresh) {
    if (unwinding_) {  // dropped before it ever ran
      state_ = FiberState::Finished;
      return false;
    }
    auto& m = *impl_;
    getcontext(&m.self);
    m.self.uc_stack.ss_sp = m.stack.get();
    m.self.uc_stack.ss_size = m.stackSize;
    m.self.uc_link = nullptr;
    auto p = reinterpret_cast<uintptr_t>(this);
    makecontext(&m.self, reinterpret_cast<void (*)()>(&Fiber::entry), 2, static_cast<unsigned>(p & 0xffffffffu),
                static_cast<unsigned>(p >> 32));
  }
  impl_->outer = current;
  current = this;
  state_ = FiberState::Running;
  switchIn();
  current = impl_->outer;
  if (done()) impl_->stack.reset();  // free the stack as soon as the fiber is over
  return !done();
}

void yieldFiber() {
  Fiber* f = current;
  if (!f) throw std::logic_error("yield outside a coroutine: this wait must run inside wait.run or a fiber");
  if (f->unwinding_) throw detail::FiberUnwind{};
  f->state_ = FiberState::Suspended;
  f->switchOut();
  f->state_ = FiberState::Running;
  if (f->unwinding_) throw detail::FiberUnwind{};
}

}  // namespace engine
