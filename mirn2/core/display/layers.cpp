// Layer groups. The layer object is a tagged group whose fields name its layers; `_db` keeps
// every layer made, in creation order.
#include "mirn2/core/display/layers.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/loadMIRN.h"

namespace mirn::display {

using engine::Args;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// Read once, when the module loads (or at first use by a caller that never loaded it).
std::optional<int>& capturedDebugLevel() {
  static std::optional<int> level;
  return level;
}
bool debugOn() {
  auto& l = capturedDebugLevel();
  if (!l) l = debugLevel();
  return *l >= 2;
}
void debugLine(const std::string& s) {
  if (debugOn()) engine::logLine(s);
}

GroupRef makeLayer(const GroupRef& layers, const GroupRef& into, const std::string& name) {
  GroupRef g = engine::newGroup(into);
  g->set("__isLayer", true);
  g->set("__layerName", name);
  layers->set(name, Value(ObjRef(g)));
  layers->get("_db").table()->push(Value(ObjRef(g)));
  return g;
}
}  // namespace

GroupRef quickLayers(const GroupRef& parent, const std::vector<Value>& layers) {
  installGroupTags();
  GroupRef obj = engine::newGroup(parent);
  obj->set("__isLayer", true);
  obj->set("_db", Table::make());
  debugLine("\\ (parentGroup)");
  GroupRef lastTop;
  for (const Value& entry : layers) {
    if (entry.isTable()) {
      if (!lastTop) {
        engine::removeObject(obj);
        throw std::invalid_argument("layers() A list of sub-layers must follow a layer name");
      }
      for (const Value& sub : entry.table()->listPart()) {
        if (!sub.isString()) {
          engine::removeObject(obj);
          throw std::invalid_argument("layers() Only two levels allowed!");
        }
        debugLine("   |--\\ " + sub.asString());
        makeLayer(obj, lastTop, sub.asString());
      }
    } else {
      std::string name = entry.toString();
      debugLine("|--\\ " + name);
      lastTop = makeLayer(obj, obj, name);
    }
  }
  std::weak_ptr<engine::DisplayObject> weak = obj;
  auto self = [weak] { return std::dynamic_pointer_cast<engine::Group>(weak.lock()); };
  // purge(name, recursive): no name purges the whole hierarchy; only false turns recursive off.
  engine::FnRef purgeByName = bind::fn(
      [self](const std::optional<std::string>& name, bool recursive) { purge(self(), name, recursive); }, true);
  bind::add(obj, {
      {"destroy", bind::fn([self] { destroy(self()); })},
      // Called as a method or as a plain function: a leading object is skipped.
      {"purge", engine::fn([purgeByName](const Args& a) {
         return purgeByName->call(!a.empty() && a[0].isObject() ? Args(a.begin() + 1, a.end()) : a);
       })},
  });
  return obj;
}

GroupRef layer(const GroupRef& layers, const std::string& name) {
  if (!layers) return nullptr;
  GroupRef g = asGroup(layers->get(name));
  return g && g->get("__isLayer").truthy() ? g : nullptr;
}

void purge(const GroupRef& layers, const std::optional<std::string>& name, bool recursive) {
  if (!layers || !layers->isValid()) return;
  GroupRef target;
  if (!name) {
    debugLine("Attempting to purge entire layer hieararchy");
    target = layers;
  } else {
    debugLine("Attempting to purge layer: " + *name);
    target = asGroup(layers->get(*name));
  }
  if (!target) return;
  std::vector<ObjRef> doomed;
  for (const ObjRef& child : std::vector<ObjRef>(target->children())) {
    if (child->isGroup() && child->get("__isLayer").truthy()) {
      if (recursive) purge(layers, child->get("__layerName").toString(), recursive);
    } else {
      doomed.push_back(child);
    }
  }
  for (const ObjRef& o : doomed) engine::removeObject(o);
}

void destroy(const GroupRef& layers) {
  if (layers && layers->isValid()) engine::removeObject(layers);
}

TableRef layersModuleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    // The parent group, then the layer entries. By name purge and destroy are methods of the
    // layers group; C++ only: layer, the lookup of one layer by name.
    bind::add(m, {{"quickLayers", bind::fn([](const GroupRef& parent, const Args& layers) {
                     return Value(ObjRef(quickLayers(parent, layers)));
                   })}});
    return m;
  }();
  return t;
}

static const bool reg = engine::registerModule("mirn2/core/display/layers", [] {
  capturedDebugLevel() = debugLevel();
  return Value(layersModuleTable());
});

}  // namespace mirn::display
