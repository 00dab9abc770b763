// The kit start: defaults, the fixed core order, byte-sorted lists, html5 mode, the frame
// clock, orientation and the load measurement's layout.
#include "mirn2/loadMIRN.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/events.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "kit_test_util.h"
#include "mirn2/core/load.h"
#include "mirn2/measureMIRN.h"

using namespace engine;

namespace {

// Keeps load order and cuts the prefix off, so "mirn2/extras/beta" comes back as "beta" and can be
// compared with a plain list. Searching with rfind from position 0 matches at the start of the
// path only.
std::vector<std::string> loadedUnder(const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& p : loadOrder())
    if (p.rfind(prefix, 0) == 0) out.push_back(p.substr(prefix.size()));
  return out;
}

// A path that was not loaded gives the list's size, one past the last real index. The order test
// therefore filters core paths with moduleLoaded before asking for their positions.
size_t posOf(const std::string& path) {
  auto& o = loadOrder();
  return static_cast<size_t>(std::find(o.begin(), o.end(), path) - o.begin());
}


// The scratch folders are a member, so they are in place before SetUp starts the loop, and they
// are removed again after each test. The 30 matches the 1000.0 / 30 ms frame length that the clock
// test counts with.
struct Loader : ::testing::Test {
  kittest::ScratchDirs dirs;
  void SetUp() override { initLoop({30, true}); }
};

}  // namespace

TEST_F(Loader, DefaultsAreWrittenIntoTheCallersTableAndSecondInitChangesNothing) {
  auto params = Table::make();
  ASSERT_TRUE(mirn::init(params));
  EXPECT_EQ(params->str("gameFont"), mirn::kSystemFont);
  // The fallback of -1 differs from the expected default, so a field that init forgot to write
  // cannot pass as 0.
  EXPECT_EQ(params->num("debugLevel", -1), 0);
  ASSERT_TRUE(params->sub("extras"));
  EXPECT_EQ(params->sub("extras")->length(), 35u);
  EXPECT_EQ(params->sub("external")->length(), 7u);
  EXPECT_EQ(params->sub("logic")->length(), 0u);
  EXPECT_FALSE(mirn::HTML5_MODE);
  EXPECT_EQ(mirn::gameFont(), mirn::kSystemFont);
  EXPECT_EQ(mirn::getVersion(), "2020.06.29");
  EXPECT_TRUE(mirn::kit()->get("display").isTable());

  auto before = loadOrder().size();
  // The second call still returns true, but its font and html5 values are ignored and no further
  // module loads. Settings are fixed by the first successful init.
  EXPECT_TRUE(mirn::init(Table::make({{"gameFont", "Other"}, {"html5", true}})));
  EXPECT_EQ(mirn::gameFont(), mirn::kSystemFont);
  EXPECT_FALSE(mirn::HTML5_MODE);
  EXPECT_EQ(loadOrder().size(), before);
}

TEST_F(Loader, NoTableGivesTheSameKitAsAnEmptyOne) {
  ASSERT_TRUE(mirn::init());
  EXPECT_EQ(mirn::debugLevel(), 0);
  EXPECT_EQ(mirn::gameFont(), mirn::kSystemFont);
  EXPECT_TRUE(mirn::kit()->get("launchArgs").isTable());
}

// The lists are passed in scrambled order on purpose. Bytewise, the capital in "Alpha" sorts
// before all the lowercase names, and "easyInputs/oneStick" comes before
// "easyInputs/oneStickOneTouch" because it is a prefix of it.
TEST_F(Loader, CoreLoadsInItsFixedOrderBeforeAnyListAndListsLoadSorted) {
  for (const char* n : {"zeta", "Alpha", "easyInputs/oneStickOneTouch", "easyInputs/oneStick", "beta"})
    registerModule(std::string("mirn2/extras/") + n, [] { return Value(true); });
  registerModule("mirn2/external/ext1", [] { return Value(true); });
  registerModule("mirn2/logic/b", [] { return Value(true); });
  registerModule("mirn2/logic/a", [] { return Value(true); });
  auto extras = Table::list({"zeta", "easyInputs/oneStickOneTouch", "beta", "Alpha", "easyInputs/oneStick"});
  ASSERT_TRUE(mirn::init(Table::make({{"extras", extras},
                                      {"external", Table::list({"ext1"})},
                                      {"logic", Table::list({"b", "a"})}})));
  EXPECT_EQ(loadedUnder("mirn2/extras/"), (std::vector<std::string>{"Alpha", "beta", "easyInputs/oneStick",
                                                                     "easyInputs/oneStickOneTouch", "zeta"}));
  EXPECT_EQ(loadedUnder("mirn2/logic/"), (std::vector<std::string>{"a", "b"}));

  // Core modules that this build has, in the core order, all before the first extra.
  std::vector<size_t> core;
  // coreOrder can name modules that are not loaded here. Those are skipped, as their position
  // would be the list's size and would spoil the sorted check.
  for (auto& p : mirn::coreOrder(false))
    if (moduleLoaded(p)) core.push_back(posOf(p));
  // Stops the test before back() could be called on an empty vector. An empty list would also
  // count as sorted and prove nothing.
  ASSERT_GE(core.size(), 6u);
  EXPECT_TRUE(std::is_sorted(core.begin(), core.end()));
  // The positions were just shown to rise, so the last core module stands for all of them. Alpha
  // is the first extra and zeta the last, which lets three comparisons chain core, extras,
  // external and logic.
  EXPECT_LT(core.back(), posOf("mirn2/extras/Alpha"));
  EXPECT_LT(posOf("mirn2/extras/zeta"), posOf("mirn2/external/ext1"));
  EXPECT_LT(posOf("mirn2/external/ext1"), posOf("mirn2/logic/a"));
}

TEST_F(Loader, Html5LeavesOutTheFileAdditionsOnly) {
  ASSERT_TRUE(mirn::init(Table::make({{"html5", true}, {"extras", Table::make()}})));
  EXPECT_TRUE(mirn::HTML5_MODE);
  EXPECT_FALSE(moduleLoaded("mirn2/core/extensions/io"));
  EXPECT_FALSE(mirn::library("io")->has("exists"));
  EXPECT_FALSE(mirn::library("io")->has("writeFile"));
  EXPECT_TRUE(mirn::library("string")->has("split"));
  EXPECT_TRUE(mirn::library("table")->has("save"));
  EXPECT_TRUE(mirn::library("math")->has("clamp"));
}

// The string "yes" is not the boolean true, so the mode stays off and the io additions are
// present.
TEST_F(Loader, Html5OtherThanTrueLoadsTheFileAdditions) {
  ASSERT_TRUE(mirn::init(Table::make({{"html5", "yes"}, {"extras", Table::make()}})));
  EXPECT_FALSE(mirn::HTML5_MODE);
  EXPECT_TRUE(mirn::library("io")->has("exists"));
  EXPECT_TRUE(mirn::library("io")->has("readFile"));
}

// The exception thrown by the module must not escape init: it becomes a false result, its text
// goes to the log, and initialised() stays false.
TEST_F(Loader, AFailingModuleStopsInitAndLeavesTheKitNotInitialised) {
  registerModule("mirn2/extras/broken", []() -> Value { throw std::runtime_error("boom"); });
  kittest::LogCapture log;
  EXPECT_FALSE(mirn::init(Table::make({{"extras", Table::list({"broken"})}})));
  EXPECT_FALSE(mirn::initialised());
  EXPECT_TRUE(log.has("boom"));
}

// The same unknown name goes into each list in turn, while "known" is registered so that nothing
// else in the extras list can fail. Each pass must leave the kit uninitialised, or the next init
// would return early as a repeated call and not read its lists.
TEST_F(Loader, AnUnknownNameInACallersListStopsInit) {
  registerModule("mirn2/extras/known", [] { return Value(true); });
  for (const char* list : {"extras", "external", "logic"}) {
    SCOPED_TRACE(list);
    kittest::LogCapture log;
    auto p = Table::make({{"extras", Table::list({"known"})}, {"external", Table::make()}, {"logic", Table::make()}});
    p->sub(list)->push(Value("persistt"));
    EXPECT_FALSE(mirn::init(p));
    EXPECT_FALSE(mirn::initialised());
    EXPECT_TRUE(log.has(std::string("mirn2/") + list + "/persistt")) << "the load error names the module";
    EXPECT_FALSE(log.has("persistt' is not in this build"));
  }
}

TEST_F(Loader, FrameClockCountsFramesAndMeasuresTheDelta) {
  // With 100 ms already on the clock, a frame count and delta of 0 after init show that both start
  // from init and not from the loop's own start.
  advance(100);  // the clock runs before the kit starts
  ASSERT_TRUE(mirn::init(Table::make({{"extras", Table::make()}})));
  EXPECT_EQ(mirn::getFrame(), 0);
  EXPECT_EQ(mirn::getDT(), 0);
  // Taken before advancing, as the first delta is measured from the time of init. The 40 ms that
  // follow are longer than one 33.3 ms frame but shorter than two, so exactly one frame is
  // counted.
  double end = nowMs();
  advance(40);
  EXPECT_EQ(mirn::getFrame(), 1);
  EXPECT_GT(mirn::getDT(), 0);
  EXPECT_DOUBLE_EQ(mirn::kit()->num("__lastTime") - end, mirn::getDT());
  // Three whole frames bring the count from 1 to 4. The delta covers the last frame alone, 33.3 ms
  // and not 100, with a small tolerance because 1000 / 30 has no exact double.
  advance(1000.0 / 30 * 3);
  EXPECT_EQ(mirn::getFrame(), 4);
  EXPECT_NEAR(mirn::getDT(), 1000.0 / 30, 1e-6);
  EXPECT_EQ(mirn::kit()->num("__lfc"), 4);
}

struct Shape {
  double w, h;
  const char* want;
};
class LoaderOrientation : public ::testing::TestWithParam<Shape> {};

// The content size must be set before init, which takes the first orientation from it. A square
// such as 800 by 800 counts as landscapeRight, since only a height greater than the width gives
// portrait. After that the event's type replaces the derived name.
TEST_P(LoaderOrientation, StartsFromTheContentShapeAndFollowsTheEvent) {
  kittest::ScratchDirs dirs;
  initLoop({30, true});
  ContentConfig cfg;
  cfg.width = GetParam().w;
  cfg.height = GetParam().h;
  setSystem(cfg, DeviceProfile{});
  ASSERT_TRUE(mirn::init(Table::make({{"extras", Table::make()}})));
  EXPECT_EQ(mirn::orientation(), GetParam().want);
  runtime().dispatch(Table::make({{"name", "orientation"}, {"type", "portraitUpsideDown"}}));
  EXPECT_EQ(mirn::orientation(), "portraitUpsideDown");
}
// Test names may hold only letters, digits and underscores, so the sizes are cast to int:
// to_string of the double 640 would give "640.000000", with a dot.
INSTANTIATE_TEST_SUITE_P(Shapes, LoaderOrientation,
                         ::testing::Values(Shape{640, 960, "portrait"}, Shape{960, 640, "landscapeRight"},
                                           Shape{800, 800, "landscapeRight"}),
                         [](const auto& i) { return std::to_string(static_cast<int>(i.param.w)) + "x" +
                                                    std::to_string(static_cast<int>(i.param.h)); });

TEST_F(Loader, DebugLevelDumpsTheLaunchArguments) {
  kittest::LogCapture log;
  ASSERT_TRUE(mirn::init(Table::make(
      {{"debugLevel", 1}, {"launchArgs", Table::make({{"url", "x"}})}, {"extras", Table::make()}})));
  EXPECT_TRUE(log.has("^-launchArgs"));
  EXPECT_TRUE(log.has("url (string)"));
}

TEST_F(Loader, MeasuredInitReportsEachModuleAndTheTotal) {
  kittest::LogCapture log;
  ASSERT_TRUE(mirn::init(Table::make({{"measure", true}, {"extras", Table::make()}})));
  EXPECT_TRUE(log.has("-- Initalizing MIRN 2"));
  EXPECT_TRUE(log.has("MIRN Total"));
  EXPECT_TRUE(log.has("MIRN 2 Added: "));
  EXPECT_TRUE(log.has("mirn2/core/functions"));
  // The display modules load with the plain requirer: never measured.
  EXPECT_FALSE(log.has("mirn2/core/display/extended "));

  // The path column is 60 wide, but a longer path is kept whole and not cut. The size takes 7
  // places and rounds half up: 12.5 prints as 13, where printf's usual rounding to even would give
  // 12.
  std::string path(70, 'p');
  std::string line = mirn::measure::moduleLine(path, 12.5, 0);
  EXPECT_EQ(line, path + " : " + "     13 KB");
  // The globals suffix appears only for a count above zero; the line before passes 0 and has none.
  // "a" plus 59 spaces fills the 60 columns.
  EXPECT_EQ(mirn::measure::moduleLine("a", 0, 3), "a" + std::string(59, ' ') + " : " + "      0 KB : 3 globals added.");
  EXPECT_EQ(mirn::measure::totalLine(1.234), "MIRN Total" + std::string(50, ' ') + " : " + "   1.23 KB");
}

TEST(LoaderModule, LoadingItKeepsWhatModulesLoadedBeforeItRegistered) {
  // A kit module that loads before the loader makes the kit table and registers in it; it is
  // cached and never registers again, so the loader's first load must keep it. (Both are
  // forgotten first, so their first loads happen here whatever ran before in this process.)
  unrequire("mirn2/loadMIRN");
  unrequire("mirn2/extras/shuffleBag");
  Value bag = require("mirn2/extras/shuffleBag");
  // Taken between the two loads, so the later comparison shows that the loader adopts this very
  // table and does not put a new one in its place.
  auto early = mirn::kit();
  Value first = require("mirn2/loadMIRN");
  ASSERT_TRUE(first.isTable());
  EXPECT_EQ(first.table(), early);
  EXPECT_EQ(first.table()->get("shuffleBag"), bag);
  EXPECT_TRUE(first.table()->get("init").isFunction());
  EXPECT_TRUE(first.table()->get("getVersion").isFunction());
  EXPECT_EQ(mirn::globals()->get("mirn"), first);
  EXPECT_EQ(require("mirn2/loadMIRN"), first);
  EXPECT_EQ(mirn::kit(), first.table());
}
