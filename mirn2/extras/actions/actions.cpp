// Shared parts of the action modules.
#include "mirn2/extras/actions/actions.h"

#include <cmath>

#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"

namespace mirn::actions {

using engine::Table;
using engine::TableRef;
using engine::Value;

// Looked up in the kit on each call and never cached here, so action modules share one table
// whichever of them registers first.
TableRef table() {
  TableRef t = kit()->sub("actions");
  if (!t) {
    t = Table::make();
    kit()->set("actions", Value(t));
  }
  return t;
}

// The loader keeps name as a bare pointer, so it must outlive registration; the callers pass
// string literals.
bool registerAction(const char* modulePath, const char* name, Value (*make)()) {
  return engine::registerModule(modulePath, [name, make] {
    Value v = make();
    table()->set(name, v);
    return v;
  });
}

math2d::Vec2 positionOf(const Value& v) {
  if (v.isObject()) return {v.obj()->x(), v.obj()->y()};
  return math2d::toVec2(v);
}

double angleTo(const engine::DisplayObject& obj, math2d::Vec2 p) {
  return math2d::vector2AngleFast(p.x - obj.x(), p.y - obj.y());
}

double foldTurn(double d) {
  // Halves round up, then 180 is added before the modulo and taken off after: 270 gives 450, 90,
  // -90, and 180 gives -180.
  double t = std::floor(d + 0.5) + 180;
  t = std::fmod(t, 360);
  // fmod keeps the dividend's sign: -190 becomes -10, then 350, and returns 170.
  if (t < 0) t += 360;
  return t - 180;
}

double numOr(const TableRef& p, const char* key, double def) {
  if (!p) return def;
  Value v = p->get(key);
  return v.isNumber() ? v.asNumber() : def;
}

engine::FnRef byField(void (*f)(const engine::ObjRef&, double), const char* key, double def) {
  return bind::fn([f, key, def](const engine::ObjRef& obj, const TableRef& p) { f(obj, numOr(p, key, def)); });
}

}  // namespace mirn::actions
