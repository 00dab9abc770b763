// Coroutine waits on engine fibers.
#include "mirn2/external/wait.h"

#include <memory>
#include <stdexcept>

#include "engine/core/fiber.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::wait {

using engine::Args;
using engine::Table;

namespace {
void requireFiber(const char* what) {
  if (!engine::inFiber())
    throw std::logic_error(std::string("wait.") + what + ": called outside a coroutine (start it with wait.run)");
}

// The function's own call, so an error inside it reaches the fiber (Value::call would swallow it).
Value callRaw(const Value& f, const Args& a = {}) {
  if (!f.isFunction() || !f.fn()->call) return Value();
  return f.fn()->call(a);
}
}  // namespace

void ms(double time, const Value& update) {
  requireFiber("ms");
  if (!(time > 0)) return;
  double end = engine::nowMs() + time;
  while (engine::nowMs() < end) {
    callRaw(update);
    engine::yieldFiber();
  }
}

void untilPropertyTrue(const Value& obj, const Value& name, const Value& update) {
  requireFiber("untilPropertyTrue");
  while (!obj.get(name).truthy()) {
    callRaw(update);
    engine::yieldFiber();
  }
}

void untilTrue(const Value& func, const Value& update) {
  requireFiber("untilTrue");
  while (!callRaw(func).truthy()) {
    callRaw(update);
    engine::yieldFiber();
  }
}

engine::TimerRef run(std::function<void()> func) {
  if (!func) return nullptr;
  auto fiber = engine::newFiber(std::move(func));
  // The timer cancels itself from its own tick: a weak handle, so no ring keeps it alive.
  auto self = std::make_shared<std::weak_ptr<engine::Timer>>();
  auto t = engine::performWithDelay(
      1,
      [fiber, self] {
        if (fiber->resume()) return;
        if (fiber->state() == engine::FiberState::Failed) engine::reportCallbackError("wait.run", fiber->error());
        engine::cancelTimer(self->lock());
      },
      0);
  *self = t;
  return t;
}

engine::TimerRef run(const Value& func) {
  if (!func.isFunction()) {
    engine::logLine("wait.run: needs a function");
    return nullptr;
  }
  return run([func] { callRaw(func); });
}

namespace {
const bool reg = engine::registerModule("mirn2/external/wait", [] {
  auto t = Table::make();
  bind::add(t, {
      {"ms", bind::fn(ms)},
      {"untilPropertyTrue", bind::fn(untilPropertyTrue)},
      {"untilTrue", bind::fn(untilTrue)},
      // By name the fiber's timer is not given back.
      {"run", bind::fn([](const Value& func) { run(func); })},
      // C++ only: run of a C++ function.
  });
  kit()->set("wait", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::wait
