// Event bus and global helpers over the runtime dispatcher and the loop's timers.
#include "mirn2/core/functions.h"

#include "mirn2/core/bind.h"

#include <cmath>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

void post(const std::string& name, const TableRef& params, int debugLevel) {
  auto event = Table::make();
  if (params) params->each([&](const Value& k, const Value& v) { event->set(k, v); });
  if (!event->get("time").truthy()) event->set("time", engine::nowMs());
  event->set("name", name);
  if (debugLevel >= 2) tbl::dump(event);
  engine::runtime().dispatch(event);
  if (debugLevel >= 1) engine::logLine("post( '" + name + "' )");
}

void listen(const std::string& name, const Value& listener) { engine::runtime().add(name, listener); }
void ignore(const std::string& name, const Value& listener) { engine::runtime().remove(name, listener); }

void ignoreList(const std::vector<std::string>& names, const Value& obj) {
  if (obj.isNil()) return;
  for (auto& n : names) {
    if (!obj.get(n).truthy()) continue;
    engine::runtime().remove(n, obj);
    engine::setField(obj, n, Value());
  }
}

bool isLiveObject(const Value& obj) {
  if (obj.isObject()) return obj.obj() && obj.obj()->isValid();
  if (obj.isTable()) return obj.get("removeSelf").isFunction();
  return false;
}

bool autoIgnore(const std::string& name, const Value& obj) {
  if (isLiveObject(obj)) return false;
  engine::runtime().remove(name, obj);
  // A removed object ignores writes, so its own field table is cleared directly.
  if (obj.isObject() && obj.obj()) obj.obj()->fields()->set(name, Value());
  else engine::setField(obj, name, Value());
  return true;
}

void nextFrame(const Value& func, double delay) { mirn::timer::performWithDelay(delay, func, 1); }
void nextFrame(std::function<void()> func, double delay) { mirn::timer::performWithDelay(delay, std::move(func), 1); }

Value fnn(std::initializer_list<Value> values) {
  for (auto& v : values)
    if (!v.isNil()) return v;
  return Value();
}

double round(double val) { return std::floor(val + 0.5); }

double round(double val, double n) {
  // Dividing by a power of ten for negative n keeps whole results exact (1234, -2 -> 1200).
  if (n < 0) {
    double q = std::pow(10.0, -n);
    return std::floor(val / q + 0.5) * q;
  }
  double p = std::pow(10.0, n);
  return std::floor(val * p + 0.5) / p;
}

void removeListeners(const Value& obj) {
  if (obj.isObject() && obj.obj()) obj.obj()->listeners().clear();
}

bool unrequire(const std::string& path) {
  engine::unrequire(path);
  globals()->set(path, Value());
  return true;
}

void trace(const Value&, int) {}

namespace {
// Names of the ignore list: each entry of a list as text.
std::vector<std::string> namesOf(const TableRef& list) {
  std::vector<std::string> names;
  if (list)
    for (auto& v : list->listPart()) names.push_back(v.toString());
  return names;
}

const bool reg = engine::registerModule("mirn2/core/functions", [] {
  auto t = Table::make();
  // By name, the listener helpers do nothing (autoIgnore answers false) without their object.
  for (const bind::Entry& e : {
           bind::Entry{"post", bind::fn(post)},
           bind::Entry{"listen", bind::fn([](const std::string& name, const Value& listener) {
                         if (!listener.isNil()) listen(name, listener);
                       })},
           bind::Entry{"ignore", bind::fn([](const std::string& name, const Value& listener) {
                         if (!listener.isNil()) ignore(name, listener);
                       })},
           bind::Entry{"ignoreList", bind::fn([](const TableRef& names, const Value& obj) {
                         if (names && !obj.isNil()) ignoreList(namesOf(names), obj);
                       })},
           bind::Entry{"autoIgnore", bind::fn([](const std::string& name, const Value& obj) {
                         return !obj.isNil() && autoIgnore(name, obj);
                       })},
           bind::Entry{"nextFrame", bind::fn([](const Value& func, double delay) {
                         if (!func.isNil()) nextFrame(func, delay);
                       }, kNextFrameDelay)},
           bind::Entry{"fnn", bind::fn([](const Args& values) {
                         for (auto& v : values)
                           if (!v.isNil()) return v;
                         return Value();
                       })},
           // round(v) or round(v, places): a nil second argument is the first form.
           bind::Entry{"round", bind::fn([](double v, const std::optional<double>& n) { return n ? round(v, *n) : round(v); })},
           bind::Entry{"removeListeners", bind::fn(removeListeners)},
           bind::Entry{"unrequire", bind::fn(unrequire)},
           bind::Entry{"trace", bind::fn(trace)},
       }) {
    t->set(e.name, e.value);
    setGlobal(e.name, e.value);
  }
  return Value(t);
});
}  // namespace

}  // namespace mirn
