// The complete kit start: every core module in its fixed order with the interface controls
// last, the defaults written back, the frame clock and orientation running, and a second init
// that changes nothing. A second case prints the load measurement of the whole start.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/load.h"
#include "mirn2/core/load.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using namespace engine;

namespace {

size_t posOf(const std::string& path) {
  auto& o = loadOrder();
  return static_cast<size_t>(std::find(o.begin(), o.end(), path) - o.begin());
}

// The core in the order its modules must start, the interface members before the assembly
// that holds them (a module counts as loaded when its loader returns).
std::vector<std::string> expectedCore() {
  std::vector<std::string> v = mirn::coreOrder(false);
  for (auto& p : mirn::displayModules()) v.push_back(p);
  v.push_back("mirn2/core/math2d");
  v.push_back("mirn2/core/cc");
  for (auto& p : mirn::ifc::interfaceModules())
    if (moduleKnown(p)) v.push_back(p);
  v.push_back("mirn2/core/interfaces/presets/default/presets");
  v.push_back("mirn2/core/interfaces/load");
  return v;
}

}  // namespace

TEST(InitFull, LoadsTheWholeCoreInOrderStartsTheClocksAndASecondInitChangesNothing) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  auto params = Table::make();
  ASSERT_TRUE(mirn::init(params));

  // Every core module is in this build and loaded, in the fixed order, before any extra.
  auto core = expectedCore();
  size_t last = 0;
  for (auto& p : core) {
    ASSERT_TRUE(moduleKnown(p)) << p;
    ASSERT_TRUE(moduleLoaded(p)) << p;
    size_t at = posOf(p);
    EXPECT_GE(at, last) << p << " loaded out of order";
    last = at;
  }
  for (auto& p : loadOrder()) {
    if (p.rfind("mirn2/extras/", 0) == 0 || p.rfind("mirn2/external/", 0) == 0) {
      EXPECT_GT(posOf(p), last) << p << " loaded before the core was complete";
    }
  }

  // The defaults, written back into the caller's table.
  EXPECT_EQ(params->str("gameFont"), mirn::kSystemFont);
  EXPECT_EQ(params->num("debugLevel", -1), 0);
  ASSERT_TRUE(params->sub("extras") && params->sub("external") && params->sub("logic"));
  EXPECT_EQ(params->sub("extras")->length(), 35u);
  EXPECT_EQ(params->sub("external")->length(), 7u);
  EXPECT_EQ(params->sub("logic")->length(), 0u);
  EXPECT_TRUE(params->sub("launchArgs"));
  EXPECT_FALSE(mirn::HTML5_MODE);

  // The kit table carries every facility of the core; easyIFC is complete.
  auto kit = mirn::kit();
  for (const char* f : {"colors", "display", "math2d", "cc", "easyIFC", "getVersion", "gameFont", "getDT", "getFrame",
                        "orientation"})
    EXPECT_FALSE(kit->get(f).isNil()) << f;
  auto ifc = kit->sub("easyIFC");
  ASSERT_TRUE(ifc);
  for (const char* f : {"newButton", "touch", "presetPush", "presetToggle", "presetRadio", "addButtonPreset",
                        "buttonPresetsCatalog", "getCurrentRadio", "newLabel", "presetLabel", "quickLabel",
                        "quickEmbossedLabel", "addLabelPreset", "labelPresetsCatalog", "isInBounds"})
    EXPECT_FALSE(ifc->get(f).isNil()) << f;
  EXPECT_EQ(ifc->sub("buttonPresetsCatalog")->count(), 26u);

  // Frame clock and orientation.
  EXPECT_EQ(mirn::getFrame(), 0);
  EXPECT_EQ(mirn::getDT(), 0);
  EXPECT_EQ(mirn::orientation(), "portrait");
  double endOfInit = nowMs();
  app.advance(100);
  EXPECT_GE(mirn::getFrame(), 3);
  EXPECT_GT(mirn::getDT(), 0);
  EXPECT_NEAR(mirn::getDT(), 1000.0 / 30, 1.0);
  EXPECT_GT(endOfInit + 100, kit->num("__lastTime") - 1);
  runtime().dispatch(Table::make({{"name", "orientation"}, {"type", "landscapeLeft"}}));
  EXPECT_EQ(mirn::orientation(), "landscapeLeft");

  // A button built through the kit works with a real touch.
  int taps = 0;
  auto b = mirn::ifc::presetPush(nullptr, "default", 320, 480, {}, {}, "Go", Value(fn([&] { ++taps; return true; })));
  input::tap(320, 480);
  EXPECT_EQ(taps, 1);

  // A second init, with any parameters, changes nothing: no module runs again, no preset is
  // registered again, the kit keeps its settings.
  mirn::ifc::addButtonPreset("default", Table::make({{"w", 12}}));
  auto orderBefore = loadOrder();
  Value ifcBefore = kit->get("easyIFC"), displayBefore = kit->get("display");
  auto again = Table::make({{"gameFont", "pts75f.ttf"}, {"debugLevel", 3}, {"html5", true},
                            {"extras", Table::list({"nothing"})}});
  EXPECT_TRUE(mirn::init(again));
  EXPECT_EQ(loadOrder(), orderBefore);
  EXPECT_EQ(kit->get("easyIFC"), ifcBefore);
  EXPECT_EQ(kit->get("display"), displayBefore);
  EXPECT_EQ(mirn::ifc::buttonPresetsCatalog()->sub("default")->num("w"), 12);
  EXPECT_EQ(mirn::gameFont(), mirn::kSystemFont);
  EXPECT_EQ(mirn::debugLevel(), 0);
  EXPECT_FALSE(mirn::HTML5_MODE);
  EXPECT_TRUE(again->get("external").isNil()) << "a refused init writes no defaults";
  EXPECT_EQ(mirn::orientation(), "landscapeLeft");
}

TEST(InitFull, MeasuredStartPrintsEachCoreModuleAndTheTotal) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  std::vector<std::string> lines;
  auto old = setPrintHandler([&](const std::string& l) { lines.push_back(l); });
  bool ok = mirn::init(Table::make({{"measure", true}}));
  setPrintHandler(old);
  ASSERT_TRUE(ok);
  for (auto& l : lines) std::cout << l << "\n";

  auto lineOf = [&](const std::string& path) {
    for (auto& l : lines)
      if (l.rfind(path + " ", 0) == 0) return l;
    return std::string();
  };
  EXPECT_EQ(lines.at(1), "-- Initalizing MIRN 2");
  for (const char* p : {"mirn2/core/functions", "mirn2/core/cc", "mirn2/core/interfaces/load"})
    EXPECT_NE(lineOf(p).find(" KB"), std::string::npos) << p;
  EXPECT_TRUE(lineOf("mirn2/core/display/extended").empty()) << "the display modules load unmeasured";
  bool total = false, added = false;
  for (auto& l : lines) {
    total = total || l.rfind("MIRN Total", 0) == 0;
    added = added || l.rfind("MIRN 2 Added: ", 0) == 0;
  }
  EXPECT_TRUE(total);
  EXPECT_TRUE(added);
}

// The core loader by name: one function taking the requirer, a function of the path; without
// one it loads with the plain require.
TEST(InitFull, TheCoreLoaderByNameLoadsThroughTheRequirerGiven) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  Value load = require("mirn2/core/load");
  ASSERT_TRUE(load.isFunction());
  std::vector<std::string> asked;
  Value requirer = Value(fn([&](const Args& a) {
    asked.push_back(arg(a, 0).toString());
    return require(arg(a, 0).toString());
  }));
  EXPECT_EQ(load.call({requirer}), Value(true));
  EXPECT_EQ(asked.front(), mirn::coreOrder(false).front());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "mirn2/core/interfaces/load"), asked.end());
  EXPECT_EQ(load.call({}), Value(true));
}
