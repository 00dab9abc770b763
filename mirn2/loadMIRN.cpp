// The kit table, init and the frame clock.
#include "mirn2/loadMIRN.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/load.h"
#include "mirn2/measureMIRN.h"

namespace mirn {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

bool HTML5_MODE = false;

namespace {

struct KitState {
  TableRef kit;
  TableRef globals = Table::make();
  std::map<std::string, TableRef, std::less<>> libraries;
  bool initialised = false;
  double globalsAtLoad = 0;
  // The frame clock, mirrored into the kit table's fields for the dynamic form.
  long long lfc = 0;
  double lastTime = 0, deltaTime = 0;
};

KitState& K() {
  // The script libraries exist before any kit module, as the platform's own do.
  static KitState k = [] {
    KitState s;
    for (const char* n : {"string", "table", "io", "math", "display", "transition"}) {
      auto t = Table::make();
      s.libraries.emplace(n, t);
      s.globals->set(n, Value(t));
    }
    return s;
  }();
  return k;
}

const std::vector<std::string> kDefaultExtras = {
    "actions/face", "actions/move", "actions/movep", "actions/scene", "actions/target",
    "adHelpers/adMobHelper", "adHelpers/appLovinHelper", "adHelpers/fakeAdsHelper", "android", "behaviors",
    "composer_helpers", "easyBench", "easyCamera", "easyInputs/joystick", "easyInputs/oneStick",
    "easyInputs/oneStickOneTouch", "easyInputs/oneTouch", "easyInputs/twoStick", "easyInputs/twoTouch",
    "easyPositioner", "easySocial", "factoryMgr", "files", "logger", "meters", "misc", "persist", "pex",
    "points", "ripper", "security", "shuffleBag", "soundMgr", "tiledLoader", "vScroller"};
// The class library, the bitmap-font renderer and the seeded generator are outside packages
// known here by these names.
const std::vector<std::string> kDefaultExternal = {"classes", "global_lock", "pixelFont", "portableRandom",
                                                   "proxy", "seededRandom", "wait"};

// The outside packages above that this build leaves out (nothing of the kit or the app calls
// them): the loader passes over these paths, and only these, with a notice.
const std::set<std::string, std::less<>> kLeftOutPackages = {
    "mirn2/external/classes",
    "mirn2/external/pixelFont",
    "mirn2/external/seededRandom",
};

TableRef listOf(const std::vector<std::string>& names) {
  auto t = Table::make();
  for (auto& n : names) t->push(Value(n));
  return t;
}

void fillDefault(const TableRef& p, const char* key, Value v) {
  if (p->get(key).isNil()) p->set(key, std::move(v));
}

bool loadList(const Requirer& r, const Value& list, const std::string& prefix, std::string* err) {
  std::vector<std::string> names;
  if (auto t = list.table())
    t->each([&](const Value&, const Value& v) { names.push_back(v.isString() ? v.asString() : v.toString()); });
  std::sort(names.begin(), names.end());  // byte order
  for (auto n : names) {
    std::replace(n.begin(), n.end(), '.', '/');  // "puzzle.grid" is the module puzzle/grid
    if (!loadModule(r, prefix + n, err)) return false;
  }
  return true;
}

void onFrame(const TableRef& self) {
  auto& k = K();
  double now = engine::nowMs();
  k.lfc += 1;
  k.deltaTime = now - k.lastTime;
  k.lastTime = now;
  if (self) {
    self->set("__lfc", static_cast<double>(k.lfc));
    self->set("__deltaTime", k.deltaTime);
    self->set("__lastTime", k.lastTime);
  }
}

// The loader module's own load: the kit table with getVersion and init. Kit modules loaded
// before it made the kit table already and registered in it; they are cached and never
// register again, so that table is kept (with them) rather than replaced by an empty one.
TableRef freshKit() {
  auto& k = K();
  // The count leaves out the kit table itself.
  k.globalsAtLoad = static_cast<double>(k.globals->count() - (k.globals->get("mirn").isNil() ? 0 : 1));
  if (!k.kit) k.kit = Table::make();
  bind::add(k.kit, {
      {"getVersion", bind::fn(getVersion)},
      // By name, init answers nothing; anything but a table is no parameters.
      {"init", bind::fn([](const TableRef& params) { init(params); })},
  });
  setGlobal("mirn", Value(k.kit));
  return k.kit;
}

}  // namespace

Value plainRequire(const std::string& path, bool* ok, std::string* err) { return engine::require(path, ok, err); }

bool loadModule(const Requirer& r, const std::string& path, std::string* err, Value* out) {
  // Any other unknown path (a caller's misspelt extra, say) is the requirer's load error.
  if (!engine::moduleKnown(path) && kLeftOutPackages.count(path)) {
    engine::logLine("mirn: module '" + path + "' is not in this build yet; skipped");
    return true;
  }
  bool ok = true;
  std::string e;
  Value v = r(path, &ok, &e);
  if (!ok) {
    if (err) *err = e;
    return false;
  }
  if (out) *out = std::move(v);
  return true;
}

TableRef kit() {
  auto& k = K();
  if (!k.kit) {
    k.kit = Table::make();
    setGlobal("mirn", Value(k.kit));
  }
  return k.kit;
}

TableRef globals() { return K().globals; }
void setGlobal(const std::string& name, Value v) { K().globals->set(name, std::move(v)); }

TableRef library(std::string_view name) {
  auto& libs = K().libraries;
  auto it = libs.find(name);
  if (it == libs.end()) {
    it = libs.emplace(std::string(name), Table::make()).first;
    setGlobal(std::string(name), Value(it->second));
  }
  return it->second;
}

std::string getVersion() { return "2020.06.29"; }
bool initialised() { return K().initialised; }
std::string gameFont() { return kit()->str("__gameFont", kSystemFont); }
int debugLevel() { return static_cast<int>(kit()->num("__debugLevel", 0)); }
double getDT() { return K().deltaTime; }
long long getFrame() { return K().lfc; }
std::string orientation() { return kit()->str("__currentOrientation"); }

bool init(const TableRef& given) {
  auto& k = K();
  if (k.initialised) return true;
  engine::require("mirn2/loadMIRN");
  TableRef p = given ? given : Table::make();
  TableRef m = kit();

  fillDefault(p, "gameFont", Value(kSystemFont));
  fillDefault(p, "debugLevel", Value(0));
  fillDefault(p, "launchArgs", Value(Table::make()));
  fillDefault(p, "extras", Value(listOf(kDefaultExtras)));
  fillDefault(p, "external", Value(listOf(kDefaultExternal)));
  fillDefault(p, "logic", Value(Table::make()));
  m->set("__gameFont", p->get("gameFont"));
  HTML5_MODE = p->get("html5") == Value(true);
  setGlobal("HTML5_MODE", HTML5_MODE);
  m->set("__debugLevel", p->get("debugLevel"));
  m->set("launchArgs", p->get("launchArgs"));
  bind::add(m, {{"gameFont", bind::fn(gameFont)}});

  bool measure = p->get("measure").truthy();
  Requirer r = plainRequire;
  if (measure) {
    engine::require("mirn2/measureMIRN");
    r = measure::measure_require;
    engine::logLine(std::string(74, '-'));
    engine::logLine("-- Initalizing MIRN 2");
    engine::logLine(std::string(74, '-'));
  }

  std::string err;
  engine::require("mirn2/core/load");
  bool ok = loadCore(r, &err) && loadList(r, p->get("extras"), "mirn2/extras/", &err) &&
            loadList(r, p->get("external"), "mirn2/external/", &err) &&
            loadList(r, p->get("logic"), "mirn2/logic/", &err);
  if (!ok) {
    engine::logLine("mirn: init stopped: " + err);
    return false;
  }

  k.lfc = 0;
  k.lastTime = engine::nowMs();
  k.deltaTime = 0;
  m->set("__lfc", 0);
  m->set("__lastTime", k.lastTime);
  m->set("__deltaTime", 0);
  bind::add(m, {
      {"getDT", bind::fn(getDT)},
      {"getFrame", bind::fn(getFrame)},
  });
  // The kit table is the runtime's frame listener: its enterFrame is a listener, not a wrapper.
  m->set("enterFrame", engine::fn([](const Args& a) { onFrame(a.empty() ? nullptr : a[0].table()); }));
  engine::runtime().add("enterFrame", Value(m));

  const auto& s = engine::screen();
  m->set("__currentOrientation", s.contentWidth < s.contentHeight ? "portrait" : "landscapeRight");
  engine::runtime().add("orientation", Value(engine::fn([](const Args& a) {
                          if (!a.empty()) kit()->set("__currentOrientation", a[0].get("type"));
                        })));
  bind::add(m, {{"orientation", bind::fn(orientation)}});

  if (debugLevel() > 0) tbl::dump(m->sub("launchArgs"), "^-launchArgs\n");

  if (measure) {
    measure::summary();
    engine::logLine(std::string(74, '-'));
    engine::logLine("MIRN 2 Added: " +
                    engine::numberToText(static_cast<double>(k.globals->count()) - k.globalsAtLoad) + " globals.");
    engine::logLine(std::string(74, '-'));
  }
  k.initialised = true;
  return true;
}

namespace {
const bool reg = engine::registerModule("mirn2/loadMIRN", [] { return Value(freshKit()); });
}  // namespace

}  // namespace mirn
