// The vertical scroller with scripted touches through the real hit-testing and scroll view.
#include "mirn2/extras/vScroller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/input.h"
#include "engine/core/modules.h"
#include "engine/display/text.h"
#include "extras_test_util.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using namespace engine;
namespace vs = mirn::vScroller;
namespace input = engine::input;

namespace {

struct Heard {
  std::string who, phase;
  bool dragged;
  bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Heard& h) {
  return os << h.who << ":" << h.phase << (h.dragged ? "+d" : "");
}

// A 600 x 800 scroller with its top-left at (20, 80): rows 100 high, 10 apart (row i spans
// content y 10 + 110 i .. 110 + 110 i), each a group of a bar and its label.
struct Fixture {
  zvtest::HeadlessApp app;
  vs::ScrollerRef s;
  std::vector<ObjRef> rows;
  std::vector<Heard> heard;

  explicit Fixture(int nRows = 12, TableRef extra = nullptr) {
    engine::require("mirn2/core/variables");
    engine::require("mirn2/core/colors");
    engine::require("mirn2/core/extensions/display");  // the group tags
    mirn::computeVariables();
    auto p = Table::make({{"w", 600}, {"h", 800}, {"placeByTopLeft", true}, {"backFill", Table::list({0.1, 0.1, 0.2})}});
    if (extra) extra->each([&](const Value& k, const Value& v) { p->set(k, v); });
    p->set("listener", Value(fn([this](const Args& a) {
      heard.push_back({"listener", a[1].get("phase").asString(), a[1].get("dragged").truthy()});
      return Value(true);
    })));
    s = vs::newScroller(nullptr, 20, 80, p);
    for (int i = 0; i < nRows; ++i) {
      auto g = newGroup(nullptr);
      auto bar = newRect(g, 300, 50, 560, 100);
      bar->setFillColor(i % 2 ? Color{0.9f, 0.5f, 0.2f, 1} : Color{0.2f, 0.6f, 0.9f, 1});
      TextOptions t;
      t.text = "Row " + std::to_string(i + 1);
      t.x = 300;
      t.y = 50;
      t.fontSize = 36;
      auto label = newText(g, t);
      label->setFillColor({0, 0, 0, 1});
      vs::insertContent(s, g, Table::make({{"ox", 0}, {"oy", 10}}));
      vs::addTouch(s, g, Value(fn([this, i](const Args& a) {
        heard.push_back({"row" + std::to_string(i), a[1].get("phase").asString(), a[1].get("dragged").truthy()});
        return Value(true);
      })));
      rows.push_back(g);
    }
  }
  // Screen y of a point inside row i (at the content position now).
  double rowY(int i, double into = 50) const { return 80 + 10 + 110 * i + into + s->getContentPosition().second; }
  std::vector<std::string> taps() const {
    std::vector<std::string> out;
    for (auto& h : heard)
      if (h.who != "listener" && h.phase == "ended" && !h.dragged) out.push_back(h.who);
    return out;
  }
};

}  // namespace

TEST(VScroller, ATapReachesItsRowAndADragScrollsWithoutSelecting) {
  Fixture f;
  EXPECT_EQ(Value(ObjRef(f.s)).get("_isvScroller"), Value(true));
  EXPECT_DOUBLE_EQ(f.s->stackedHeight(), 12 * 110);

  input::tap(320, f.rowY(2));
  EXPECT_EQ(f.taps(), (std::vector<std::string>{"row2"}));
  EXPECT_EQ(f.heard, (std::vector<Heard>{{"row2", "began", false}, {"listener", "began", false},
                                         {"row2", "ended", false}, {"listener", "ended", false}}));

  // A drag that starts on row 1 scrolls the list; the row hears every phase, dragged once past 10.
  f.heard.clear();
  double y0 = f.rowY(1);
  input::touchBegin(320, y0);
  input::touchMove(320, y0 - 8);
  input::touchMove(320, y0 - 60);
  input::touchMove(320, y0 - 200);
  input::touchEnd(320, y0 - 200);
  EXPECT_DOUBLE_EQ(f.s->getContentPosition().second, -200);
  EXPECT_TRUE(f.taps().empty());
  std::vector<Heard> rowHeard;
  for (auto& h : f.heard)
    if (h.who == "row1") rowHeard.push_back(h);
  EXPECT_EQ(rowHeard, (std::vector<Heard>{{"row1", "began", false}, {"row1", "moved", false}, {"row1", "moved", true},
                                          {"row1", "moved", true}, {"row1", "ended", true}}));
  // The next touch starts clean: a tap on what now sits under the finger.
  f.heard.clear();
  EXPECT_TRUE(Value(ObjRef(f.s)).get("notifyObjects").table()->empty());
  input::touchBegin(320, f.rowY(4));
  EXPECT_FALSE(Value(ObjRef(f.s)).get("dragged").truthy());
  EXPECT_EQ(Value(ObjRef(f.s)).get("notifyObjects").table()->count(), 1u);
  input::touchEnd(320, f.rowY(4));
  EXPECT_EQ(f.taps(), (std::vector<std::string>{"row4"}));
}

TEST(VScroller, DragDistanceIsExclusiveInEitherAxisAndSticks) {
  struct Case {
    double dx, dy;
    bool drag;
  };
  for (auto c : {Case{0, 10, false}, Case{0, -10, false}, Case{10, 0, false}, Case{0, 11, true}, Case{0, -11, true},
                 Case{11, 0, true}, Case{-11, 3, true}}) {
    Fixture f(3);
    double y0 = f.rowY(0);
    input::touchBegin(320, y0);
    input::touchMove(320 + c.dx, y0 + c.dy);
    input::touchMove(320, y0);  // back where it began
    input::touchEnd(320, y0);
    ASSERT_FALSE(f.heard.empty());
    EXPECT_EQ(f.heard.back().dragged, c.drag) << c.dx << "," << c.dy;
    EXPECT_EQ(f.taps().size(), c.drag ? 0u : 1u) << c.dx << "," << c.dy;
  }
  // Another drag distance from the params.
  Fixture g(3, Table::make({{"dragDist", 30}}));
  double y0 = g.rowY(0);
  input::touchBegin(320, y0);
  input::touchMove(320, y0 + 25);
  input::touchEnd(320, y0 + 25);
  EXPECT_EQ(g.taps(), (std::vector<std::string>{"row0"}));
}

TEST(VScroller, TouchesBetweenRowsReachNoRowAndOverlappingRowsBothHear) {
  Fixture f(4);
  // The 10 gap above row 2: content 220..230.
  double gap = 80 + 225;
  input::touchBegin(320, gap);
  input::touchMove(320, f.rowY(2) + 5);
  input::touchMove(320, f.rowY(2));
  input::touchEnd(320, f.rowY(2));
  for (auto& h : f.heard) EXPECT_EQ(h.who, "listener") << h;

  // A badge over row 3, registered as well: a touch on it reaches both.
  f.heard.clear();
  auto badge = newCircle(nullptr, 500, 10 + 110 * 3 + 50, 30);
  vs::insertContent(f.s, badge, Table::make({{"skipScrollBuffering", true}, {"x", 500}, {"y", 10 + 110 * 3 + 50}}));
  EXPECT_DOUBLE_EQ(f.s->stackedHeight(), 4 * 110);  // skipped stacking
  vs::addTouch(f.s, badge, Value(fn([&](const Args& a) {
    f.heard.push_back({"badge", a[1].get("phase").asString(), a[1].get("dragged").truthy()});
  })));
  input::tap(500, f.rowY(3));
  std::vector<std::string> who;
  for (auto& h : f.heard)
    if (h.phase == "ended") who.push_back(h.who);
  ASSERT_EQ(who.size(), 3u);
  EXPECT_EQ(who.back(), "listener");  // after the rows
  EXPECT_TRUE((who[0] == "row3" && who[1] == "badge") || (who[0] == "badge" && who[1] == "row3"));

  // A removed row hears nothing more.
  f.heard.clear();
  removeObject(f.rows[1]);
  input::tap(320, f.rowY(1));
  for (auto& h : f.heard) EXPECT_EQ(h.who, "listener") << h;
}

TEST(VScroller, EveryRelayedTouchIsPostedOnTheBusFirst) {
  Fixture f(2);
  std::vector<std::string> order;
  Value busListener = Value(fn([&](const Args& a) {
    TableRef e = a[0].table();
    EXPECT_EQ(e->get("scroller"), Value(ObjRef(f.s)));
    order.push_back("bus:" + e->get("event").get("phase").asString());
  }));
  mirn::listen("onScrollerTouch", busListener);
  vs::addTouch(f.s, f.rows[0], Value(fn([&](const Args& a) { order.push_back("row:" + a[1].get("phase").asString()); })));
  input::tap(320, f.rowY(0));
  EXPECT_EQ(order, (std::vector<std::string>{"bus:began", "row:began", "bus:ended", "row:ended"}));
  mirn::ignore("onScrollerTouch", busListener);
}

TEST(VScroller, StackingAligningAndAutoScroll) {
  Fixture f(0);
  auto a = newRect(nullptr, 0, 0, 200, 100);
  auto b = newRect(nullptr, 0, 0, 200, 100);
  vs::insertContent(f.s, a);
  vs::insertContent(f.s, b);
  EXPECT_DOUBLE_EQ(a->y(), 50);
  EXPECT_DOUBLE_EQ(b->y(), 150);
  EXPECT_DOUBLE_EQ(a->x(), 100);  // top-left at ox = 0
  EXPECT_DOUBLE_EQ(f.s->stackedHeight(), 200);
  auto g = newGroup(nullptr);
  newRect(g, 0, 0, 50, 40);
  vs::insertContent(f.s, g, Table::make({{"ox", 7}, {"oy", 3}}));
  EXPECT_DOUBLE_EQ(g->x(), 7);
  EXPECT_DOUBLE_EQ(g->y(), 203);
  EXPECT_DOUBLE_EQ(f.s->stackedHeight(), 243);
  Value spacer = Value(ObjRef(f.s)).get("_scrollBuffer");
  ASSERT_TRUE(spacer.isObject());
  EXPECT_DOUBLE_EQ(spacer.obj()->y(), 243);
  EXPECT_DOUBLE_EQ(spacer.obj()->x(), 300);

  // Make the content 1500 long and line it up.
  auto tall = newRect(nullptr, 0, 0, 100, 1257);
  vs::insertContent(f.s, tall);
  EXPECT_DOUBLE_EQ(f.s->stackedHeight(), 1500);
  vs::alignToY(f.s, 400);
  EXPECT_DOUBLE_EQ(f.s->getContentPosition().second, -400);
  vs::alignToY(f.s, 5000, 300);  // beyond the end: only as far as the bottom
  f.app.advance(300);
  EXPECT_DOUBLE_EQ(f.s->getContentPosition().second, 800 - 1500);
  vs::alignToTop(f.s, 0);
  EXPECT_DOUBLE_EQ(f.s->getContentPosition().second, 0);
  vs::alignToBottom(f.s);
  EXPECT_DOUBLE_EQ(f.s->getContentPosition().second, -700);

  // Auto scroll shows each new entry at the bottom of the view, over 500 ms.
  Fixture h(0, Table::make({{"autoScroll", true}, {"scrollBuffer", 40}}));
  for (int i = 0; i < 9; ++i) vs::insertContent(h.s, newRect(nullptr, 0, 0, 100, 100));
  h.app.advance(500);
  // The ninth: y 850 (its centre), content height 100: 850 + 100 - 800 + 40.
  EXPECT_DOUBLE_EQ(h.s->getContentPosition().second, -190);

  // Text stacks like any object, wrapped to the view's width less the offsets.
  auto t = vs::insertText(h.s, "A line of text long enough to be wrapped onto more than one line at this width.",
                          Table::make({{"ox", 100}, {"fontSize", 30}}));
  ASSERT_TRUE(t);
  EXPECT_LE(t->contentWidth(), 400 + 0.5);
  EXPECT_GT(t->contentHeight(), 40);
  EXPECT_NEAR(t->contentBounds().xMin, 20 + 100, 0.5);
}

TEST(VScroller, DynamicFormAndTheScreenAfterAScroll) {
  Fixture f(12);
  Value sv = Value(ObjRef(f.s));
  sv.get("alignToY")(sv, 330);
  EXPECT_DOUBLE_EQ(f.s->getContentPosition().second, -330);
  EXPECT_EQ(sv.get("potentialNotifyObjects").table()->length(), 12u);

  f.app.frame();
  // Row 3 (content 340..440) now sits at 90..190 on screen; its bar is orange.
  EXPECT_TRUE(zvtest::near(f.app.pixel(60, 100), {230, 128, 51, 255}, 12));
  // Left of the bars the scroller's own background shows; outside it, the black backdrop.
  EXPECT_TRUE(zvtest::near(f.app.pixel(25, 300), {26, 26, 51, 255}, 12));
  EXPECT_TRUE(zvtest::near(f.app.pixel(320, 40), {0, 0, 0, 255}, 4));
  // Nothing of the rows above spills past the clip.
  EXPECT_TRUE(zvtest::near(f.app.pixel(320, 79), {0, 0, 0, 255}, 4));
  std::string dir = std::string(ZV_BUILD_DIR) + "/test-scratch";
  engine::makeDirectories(dir);
  EXPECT_TRUE(f.app.screenshot(dir + "/vscroller_rows.png"));
}

TEST(VScroller, LoadingRegistersTheModuleTable) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  bool ok = false;
  Value m = engine::require("mirn2/extras/vScroller", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(mirn::kit()->get("vScroller"), m);
  Value s = m.get("new")(Value(), 320, 480, Table::make({{"w", 300}, {"h", 200}}));
  ASSERT_TRUE(s.isObject());
  EXPECT_DOUBLE_EQ(s.obj()->contentBounds().xMin, 170);  // centred on x, y
  EXPECT_EQ(engine::widgetTheme(), "dark");
  EXPECT_FALSE(s.obj()->get("dragged").truthy());
}
