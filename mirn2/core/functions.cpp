// Event bus and global helpers over the runtime dispatcher and the loop's timers.
#include "mirn2/core/functions.h"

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
const bool reg = engine::registerModule("mirn2/core/functions", [] {
  auto t = Table::make();
  auto def = [&](const char* name, engine::FnRef f) {
    t->set(name, Value(f));
    setGlobal(name, Value(f));
  };
  def("post", engine::fn([](const Args& a) {
    post(a.size() > 0 ? a[0].toString() : std::string(), a.size() > 1 ? a[1].table() : nullptr,
         a.size() > 2 ? a[2].asInt(0) : 0);
  }));
  def("listen", engine::fn([](const Args& a) {
    if (a.size() > 1) listen(a[0].toString(), a[1]);
  }));
  def("ignore", engine::fn([](const Args& a) {
    if (a.size() > 1) ignore(a[0].toString(), a[1]);
  }));
  def("ignoreList", engine::fn([](const Args& a) {
    if (a.size() < 2 || !a[0].isTable()) return;
    std::vector<std::string> names;
    for (auto& v : a[0].table()->listPart()) names.push_back(v.toString());
    ignoreList(names, a[1]);
  }));
  def("autoIgnore", engine::fn([](const Args& a) {
    return a.size() > 1 ? autoIgnore(a[0].toString(), a[1]) : false;
  }));
  def("nextFrame", engine::fn([](const Args& a) {
    if (!a.empty()) nextFrame(a[0], a.size() > 1 && !a[1].isNil() ? a[1].asNumber(1) : 1.0);
  }));
  def("fnn", engine::fn([](const Args& a) {
    for (auto& v : a)
      if (!v.isNil()) return v;
    return Value();
  }));
  def("round", engine::fn([](const Args& a) {
    double v = a.empty() ? 0 : a[0].asNumber();
    return a.size() > 1 && !a[1].isNil() ? round(v, a[1].asNumber()) : round(v);
  }));
  def("removeListeners", engine::fn([](const Args& a) {
    if (!a.empty()) removeListeners(a[0]);
  }));
  def("unrequire", engine::fn([](const Args& a) { return unrequire(a.empty() ? "" : a[0].toString()); }));
  def("trace", engine::fn([](const Args&) {}));
  return Value(t);
});
}  // namespace

}  // namespace mirn
