// The settings store over the kit's persisted settings files.
#include "com/halvesto/settingsMgr.h"

#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/extras/persist.h"

namespace halvesto::settingsMgr {

using engine::Value;

Value get(const std::string& name) {
  Value v = mirn::persist::get(kFile, Value(name));
  if (v.isNil() && (name == "soundEn" || name == "musicEn" || name == "sfxEn")) return Value(true);
  return v;
}

void set(const std::string& name, const Value& value) { mirn::persist::set(kFile, Value(name), value); }

namespace {
const bool reg = engine::registerModule("com/halvesto/settingsMgr", [] {
  auto t = engine::Table::make();
  // Called on the table or as plain functions: a leading table argument is the store itself.
  // The setting's name is any value as printed, nil as "nil".
  using mirn::bind::Printed;
  mirn::bind::add(t, {
      {"get", mirn::bind::onTableOrPlain([](const Printed& name) { return get(name); })},
      {"set", mirn::bind::onTableOrPlain([](const Printed& name, const Value& value) { set(name, value); })},
  });
  return Value(t);
});
}  // namespace

}  // namespace halvesto::settingsMgr
