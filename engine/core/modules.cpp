// The module registry: modules register a loader by path at start-up, and the first require
// of a path runs it and keeps its value.
#include "engine/core/modules.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"

namespace engine {

namespace {
// Maps paths to loaders and keeps the value each one returns, all in one registry that R() creates
// on first use. require() answers from loaded when it can; otherwise it pushes the path on
// loading, runs the loader, which may itself call require(), and pops it again. Only a success
// reaches loaded and order.
struct Registry {
  std::map<std::string, ModuleLoader> loaders;  // std::map: byte order for free
  std::map<std::string, Value> loaded;
  std::vector<std::string> order;
  std::vector<std::string> loading;
};
Registry& R() {
  static Registry r;
  return r;
}
}  // namespace

bool registerModule(const std::string& path, ModuleLoader loader) {
  // A new loader for a path already loaded has no effect until unrequire() drops the kept value.
  R().loaders[path] = std::move(loader);
  return true;
}

bool moduleKnown(const std::string& path) { return R().loaders.count(path) > 0; }
bool moduleLoaded(const std::string& path) { return R().loaded.count(path) > 0; }

Value require(const std::string& path, bool* ok, std::string* err) {
  auto& r = R();
  auto fail = [&](std::string why) {
    logLine("require: " + why);
    if (ok) *ok = false;
    if (err) *err = why;
    return Value();
  };
  if (auto it = r.loaded.find(path); it != r.loaded.end()) {
    if (ok) *ok = true;
    return it->second;
  }
  auto it = r.loaders.find(path);
  if (it == r.loaders.end()) return fail("module '" + path + "' not found");
  // If a requires b and b requires a, loading is {a, b} and the inner call fails here instead of
  // recursing without end.
  if (std::find(r.loading.begin(), r.loading.end(), path) != r.loading.end())
    return fail("loop in the loading of module '" + path + "'");
  r.loading.push_back(path);
  Value v;
  try {
    v = it->second();
  } catch (const std::exception& e) {
    // Popped on failure too, or a retry would be taken for a loop.
    r.loading.pop_back();
    return fail("error loading module '" + path + "': " + e.what());
  } catch (...) {
    r.loading.pop_back();
    return fail("error loading module '" + path + "': unknown exception");
  }
  r.loading.pop_back();
  // A module that returns nothing still counts as loaded, with the value true.
  if (v.isNil()) v = Value(true);
  r.loaded[path] = v;
  // A path reloaded after unrequire() is listed again.
  r.order.push_back(path);
  if (ok) *ok = true;
  return v;
}

void unrequire(const std::string& path) { R().loaded.erase(path); }

std::vector<std::string> modulesUnder(const std::string& prefix) {
  std::vector<std::string> out;
  // Sorted keys put the matches side by side, so the first mismatch ends the scan.
  for (auto it = R().loaders.lower_bound(prefix); it != R().loaders.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    out.push_back(it->first);
  }
  return out;
}

const std::vector<std::string>& loadOrder() { return R().order; }

const std::string& loadingModule() {
  // Static because a reference to it is returned.
  static const std::string none;
  const auto& l = R().loading;
  return l.empty() ? none : l.back();
}

}  // namespace engine
