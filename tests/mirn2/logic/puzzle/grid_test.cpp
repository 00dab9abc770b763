// The puzzle grid: which cells can slide, pushes of runs, timed slides, solving and
// shuffling, the kit loader's "puzzle.grid" name, and counts or rates that make no sense.
#include "mirn2/logic/puzzle/grid.h"

#include <gtest/gtest.h>

#include "engine/core/modules.h"

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace mirn::logic::grid;
using engine::Table;
using engine::Value;

namespace {
// The cell of the grid now at a place.
ObjRef cellAt(const GroupRef& g, int row, int col) {
  ObjRef found;
  g->get("slices").table()->each([&](const Value&, const Value& v) {
    if (v.obj()->get("row").asInt() == row && v.obj()->get("col").asInt() == col) found = v.obj();
  });
  return found;
}
int cellCount(const GroupRef& g) { return static_cast<int>(g->get("slices").table()->count()); }
}  // namespace

TEST(PuzzleGrid, TwoByTwoWithTheLastCellRemoved) {
  zvtest::HeadlessApp app;
  auto g = createImageGrid(nullptr, 320, 480, "mask.png", Table::make({{"destroyLast", true}}));
  ASSERT_TRUE(g);
  EXPECT_EQ(cellCount(g), 3);
  EXPECT_FALSE(cellAt(g, 2, 2));
  auto tl = cellAt(g, 1, 1), tr = cellAt(g, 1, 2), bl = cellAt(g, 2, 1);
  EXPECT_TRUE(canSlide(bl, Way::Right));
  EXPECT_TRUE(canSlide(tr, Way::Down));
  EXPECT_FALSE(canSlide(tl, Way::Right));
  EXPECT_FALSE(canSlide(tl, Way::Down));
  EXPECT_FALSE(canSlide(tl, Way::Left)) << "first column";
  EXPECT_TRUE(checkIfSolved(g));
  EXPECT_FALSE(push(tl, Way::Right)) << "its run reaches the last column";
  double x = bl->x();
  EXPECT_TRUE(push(bl, Way::Right));
  EXPECT_DOUBLE_EQ(bl->x(), x + 50);
  EXPECT_EQ(bl->get("col").asInt(), 2);
  EXPECT_FALSE(checkIfSolved(g));
  // The by-name methods take the cell first, as cell:pushLeft() does.
  EXPECT_TRUE(bl->get("pushLeft").call({Value(bl)}).truthy());
  EXPECT_TRUE(checkIfSolved(g));

  // Shuffles only exchange places: the gap stays at the bottom right; 0 changes nothing.
  shuffle(g, 0);
  EXPECT_TRUE(checkIfSolved(g));
  for (int i = 0; i < 5; ++i) {
    shuffle(g);
    EXPECT_FALSE(cellAt(g, 2, 2));
    EXPECT_EQ(cellCount(g), 3);
  }
}

TEST(PuzzleGrid, PushMovesTheWholeRunAndTimedSlidesBlock) {
  zvtest::HeadlessApp app;
  // One row of three columns, the last removed: a gap in column 3.
  auto g = createImageGrid(nullptr, 320, 480, "mask.png",
                           Table::make({{"rows", 1.0}, {"cols", 3.0}, {"w", 150.0}, {"h", 50.0}, {"destroyLast", true}}));
  auto a = cellAt(g, 1, 1), b = cellAt(g, 1, 2);
  int moved = 0;
  auto sp = Table::make({{"slideRate", 100.0}, {"onMoveComplete", engine::fn([&] { ++moved; })}});
  EXPECT_TRUE(push(a, Way::Right, sp));
  EXPECT_EQ(a->get("col").asInt(), 2);
  EXPECT_EQ(b->get("col").asInt(), 3);
  // 50 wide at 100 per second: half a second, during which the cells are sliding.
  EXPECT_TRUE(a->get("sliding").truthy());
  EXPECT_FALSE(canSlide(a, Way::Left));
  EXPECT_FALSE(push(a, Way::Left));
  app.advance(450);
  EXPECT_EQ(moved, 0);
  app.advance(100);
  EXPECT_EQ(moved, 2) << "once per moved cell";
  EXPECT_FALSE(a->get("sliding").truthy());
  EXPECT_TRUE(canSlide(a, Way::Left));

  // A run holding a cell still sliding is refused as a whole: a 1 by 4 row a, b, c and a gap,
  // b caught mid-slide.
  auto row = createImageGrid(nullptr, 320, 700, "mask.png",
                             Table::make({{"rows", 1.0}, {"cols", 4.0}, {"w", 200.0}, {"h", 50.0}, {"destroyLast", true}}));
  auto r1 = cellAt(row, 1, 1), r2 = cellAt(row, 1, 2);
  r2->set("sliding", true);
  EXPECT_FALSE(push(r1, Way::Right));
  EXPECT_EQ(r1->get("col").asInt(), 1);
  r2->set("sliding", false);
  EXPECT_TRUE(push(r1, Way::Right));
  EXPECT_FALSE(cellAt(row, 1, 1)) << "the gap is now first";

  // Rates of 0 or less move at once, with a diagnostic.
  zvtest::LogCapture log;
  auto g2 = createImageGrid(nullptr, 100, 100, "mask.png", Table::make({{"destroyLast", true}}));
  auto bl = cellAt(g2, 2, 1);
  double x = bl->x();
  int done = 0;
  slide(bl, Way::Right, Table::make({{"slideRate", 0.0}, {"onMoveComplete", engine::fn([&] { ++done; })}}));
  EXPECT_DOUBLE_EQ(bl->x(), x + 50);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(bl->get("sliding").truthy());
  EXPECT_TRUE(log.has("slideRate must be above 0"));
}

TEST(PuzzleGrid, BadCountsTouchesAndTheKitLoader) {
  zvtest::HeadlessApp app;
  {
    zvtest::LogCapture log;
    for (double n : {0.0, -1.0}) {
      EXPECT_EQ(createImageGrid(nullptr, 0, 0, "mask.png", Table::make({{"rows", n}})), nullptr);
      EXPECT_EQ(createImageGrid(nullptr, 0, 0, "mask.png", Table::make({{"cols", n}})), nullptr);
    }
    EXPECT_EQ(createImageGrid(nullptr, 0, 0, "no-such.png"), nullptr);
    EXPECT_EQ(engine::stage()->numChildren(), 0);
  }
  // Every cell gets the caller's touch handler, called with the cell and the event.
  engine::ObjRef touched;
  auto g = createImageGrid(nullptr, 320, 480, "mask.png",
                           Table::make({{"touch", engine::fn([&](const engine::Args& a) {
                                          touched = engine::arg(a, 0).obj();
                                          return true;
                                        })}}));
  engine::input::tap(320 - 25, 480 + 25);
  EXPECT_EQ(touched, cellAt(g, 2, 1));
  // A grid as built keeps its set through convertSlicesToObjectTable.
  g->get("convertSlicesToObjectTable").call({Value(ObjRef(g))});
  EXPECT_EQ(cellCount(g), 4);

  mirn::init(Table::make({{"extras", Table::make()}, {"external", Table::make()}, {"logic", Table::list({"puzzle.grid"})}}));
  engine::require("mirn2/logic/puzzle/grid");  // the kit may have started earlier in this process without it
  auto logic = mirn::kit()->get("logic").table();
  ASSERT_TRUE(logic);
  EXPECT_TRUE(logic->get("grid").table()->get("createImageGrid").isFunction());
}

// By name: createImageGrid gives the grid or nil; the grid's shuffle takes its count called
// either as grid:shuffle(n) or grid.shuffle(n).
TEST(PuzzleGrid, ByName) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture log;
  auto create = engine::require("mirn2/logic/puzzle/grid").get("createImageGrid");
  Value g = create.call({Value(), Value(320), Value(480), Value("mask.png"), Value(Table::make({{"rows", 3}, {"cols", 3}}))});
  ASSERT_TRUE(g.isObject());
  EXPECT_TRUE(create.call({Value(), Value(0), Value(0), Value()}).isNil());
  EXPECT_TRUE(log.has("grid: cannot load 'nil'"));
  g.get("shuffle").call({g, Value(0)});
  g.get("shuffle").call({Value(0)});
  EXPECT_EQ(g.get("checkIfSolved").call({g}), Value(true)) << "no exchange asked for";
  // A cell's methods take the cell first.
  auto bl = cellAt(std::dynamic_pointer_cast<engine::Group>(g.obj()), 3, 1);
  EXPECT_EQ(bl->get("canSlideLeft").call({Value(bl)}), Value(false));
  EXPECT_EQ(bl->get("canSlideUp").call({}), Value(false)) << "no cell";
}
