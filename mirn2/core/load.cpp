// The core loader's fixed order and the assembly of the kit's display table.
#include "mirn2/core/load.h"

#include "mirn2/core/bind.h"

#include "engine/core/modules.h"

namespace mirn {

using engine::Table;
using engine::Value;

std::vector<std::string> coreOrder(bool html5) {
  std::vector<std::string> v = {"mirn2/core/functions", "mirn2/core/variables", "mirn2/core/colors",
                                "mirn2/core/extensions/display"};
  // The io module belongs between display and math, so it is added here rather than at the end:
  // nine modules in all, or eight in html5 mode.
  if (!html5) v.push_back("mirn2/core/extensions/io");
  for (const char* p : {"mirn2/core/extensions/math", "mirn2/core/extensions/string", "mirn2/core/extensions/table",
                        "mirn2/core/extensions/transition"})
    v.push_back(p);
  return v;
}

const std::vector<std::string>& displayModules() {
  static const std::vector<std::string> v = {"mirn2/core/display/extended", "mirn2/core/display/layers",
                                             "mirn2/core/display/arcs", "mirn2/core/display/lines"};
  return v;
}

bool loadCore(const Requirer& r, std::string* err) {
  // The first failure returns at once, so neither the display table nor any later module is set up
  // after it.
  for (auto& p : coreOrder(HTML5_MODE))
    if (!loadModule(r, p, err)) return false;

  auto display = Table::make();
  for (auto& p : displayModules()) {
    Value v;
    // The display modules go through plainRequire even when the caller passes its own requirer,
    // which therefore doesn't see these four paths.
    if (!loadModule(plainRequire, p, err, &v)) return false;
    // A field name found in two display modules ends up with the value from the later one.
    if (auto t = v.table()) t->each([&](const Value& k, const Value& x) { display->set(k, x); });
  }
  // Set before the interface modules load, since they may capture it while loading.
  kit()->set("display", display);

  for (const char* p : {"mirn2/core/math2d", "mirn2/core/cc", "mirn2/core/interfaces/load"})
    if (!loadModule(r, p, err)) return false;
  return true;
}

namespace {
const bool reg = engine::registerModule("mirn2/core/load", [] {
  // The dynamic form: one operation taking the requirer (a function of the path).
  return Value(bind::fn([](const Value& req) {
    Requirer r = plainRequire;
    if (req.isFunction())
      r = [req](const std::string& path, bool* ok, std::string*) {
        // ok is set before the call, whatever the function then answers.
        if (ok) *ok = true;
        return req.call({Value(path)});
      };
    return loadCore(r);
  }));
});
}  // namespace

}  // namespace mirn
