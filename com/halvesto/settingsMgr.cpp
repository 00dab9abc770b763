// The settings store over the kit's persisted settings files.
#include "com/halvesto/settingsMgr.h"

#include "engine/core/modules.h"
#include "mirn2/extras/persist.h"

namespace halvesto::settingsMgr {

using engine::Args;
using engine::arg;
using engine::Value;

Value get(const std::string& name) {
  Value v = mirn::persist::get(kFile, Value(name));
  if (v.isNil() && (name == "soundEn" || name == "musicEn" || name == "sfxEn")) return Value(true);
  return v;
}

void set(const std::string& name, const Value& value) { mirn::persist::set(kFile, Value(name), value); }

namespace {
// Called on the table or as plain functions: a leading table argument is the store itself.
Args rest(const Args& a) { return !a.empty() && a[0].isTable() ? Args(a.begin() + 1, a.end()) : a; }
const bool reg = engine::registerModule("com/halvesto/settingsMgr", [] {
  auto t = engine::Table::make();
  t->set("get", engine::fn([](const Args& a) { return get(arg(rest(a), 0).toString()); }));
  t->set("set", engine::fn([](const Args& a) {
           Args r = rest(a);
           set(arg(r, 0).toString(), arg(r, 1));
         }));
  return Value(t);
});
}  // namespace

}  // namespace halvesto::settingsMgr
