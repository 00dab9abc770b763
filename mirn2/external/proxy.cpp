// The property proxy, on the engine tables' read and new-key handlers. The handlers take the
// proxy as their first argument, so they capture nothing and make no reference ring.
#include "mirn2/external/proxy.h"

#include "engine/display/display.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::proxy {

using engine::Args;
using engine::Table;

namespace {

void dispatchOn(const Value& obj, const TableRef& ev) {
  if (obj.isObject()) {
    obj.obj()->listeners().dispatch(ev);  // dispatchEvent would make the object the target
  } else if (obj.isTable()) {
    Value f = obj.table()->get("dispatchEvent");
    if (f.isFunction()) f.call({obj, Value(ev)});
  }
}

Value readThrough(const TableRef& self, const Value& key) {
  if (!self) return Value();
  Value obj = self->rawGet("raw");
  Value v = obj.get(key);
  if (!v.isFunction()) return v;
  // The object's function, called on the object in place of the proxy.
  return Value(engine::fn([obj, v](const Args& args) {
    Args fwd = args;
    if (fwd.empty()) fwd.push_back(obj);
    else fwd[0] = obj;
    return v.call(fwd);
  }));
}

void writeThrough(const TableRef& self, const Value& key, const Value& value) {
  if (!self) return;
  Value obj = self->rawGet("raw");
  dispatchOn(obj, Table::make({{"name", "propertyUpdate"}, {"target", Value(self)}, {"key", key}, {"value", value}}));
  engine::setField(obj, key, value);
}

}  // namespace

TableRef get_proxy_for(const Value& obj) {
  static const engine::FnRef read = bind::fn(readThrough);
  static const engine::FnRef write = bind::fn(writeThrough);
  auto p = Table::make();
  p->rawSet("raw", obj);
  auto& h = p->ensureHooks();
  h.index = read;
  h.newIndex = write;
  return p;
}

namespace {
const bool reg = engine::registerModule("mirn2/external/proxy", [] {
  auto t = Table::make();
  bind::add(t, {{"get_proxy_for", bind::fn(get_proxy_for)}});
  kit()->set("proxy", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::proxy
