// The scroll view driven by scripted touches through the real hit-testing, on the virtual clock.
#include "engine/ui/scrollview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "support/headless.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // designated initialisers leave the rest defaulted

using namespace engine;
namespace input = engine::input;

namespace {

// A 600 x 800 view centred on the content area (top-left at 20, 80) holding 20 rows of 100.
struct Fixture {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  std::vector<TableRef> events;
  ScrollViewRef view;
  std::vector<std::shared_ptr<RectObject>> rows;

  explicit Fixture(ScrollViewOptions o = {}, int nRows = 20) {
    o.width = 600;
    o.height = 800;
    o.x = 320;
    o.y = 480;
    o.listener = Value(fn([this](const Args& a) {
      events.push_back(a[0].table());
      return Value();
    }));
    view = newScrollView(nullptr, o);
    for (int i = 0; i < nRows; ++i) {
      auto r = newRect(nullptr, 300, 50 + 100 * i, 600, 100);
      view->insert(r);
      rows.push_back(r);
    }
  }
  double cy() const { return view->getContentPosition().second; }
  double cx() const { return view->getContentPosition().first; }
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e->has("phase") ? e->str("phase") : "limitReached:" + e->str("direction"));
    return out;
  }
};

}  // namespace

TEST(ScrollView, DragMovesTheContentByTheDragDistanceAndRowsFollowOnScreen) {
  Fixture f;
  EXPECT_DOUBLE_EQ(f.rows[0]->contentBounds().yMin, 80);  // content starts at the view's top
  EXPECT_DOUBLE_EQ(f.view->scrollHeight(), 2000);
  EXPECT_DOUBLE_EQ(f.view->minContentY(), -1200);

  input::touchBegin(320, 600);
  input::touchMove(320, 560);
  input::touchMove(320, 470);
  EXPECT_DOUBLE_EQ(f.cy(), -130);
  EXPECT_DOUBLE_EQ(f.rows[0]->contentBounds().yMin, 80 - 130);
  EXPECT_DOUBLE_EQ(f.cx(), 0);  // content no wider than the view: nothing to scroll sideways
  input::touchEnd(320, 470);
  f.app.advance(1000);
  EXPECT_DOUBLE_EQ(f.cy(), -130);  // no time passed during the drag: no flick
  EXPECT_EQ(f.phases(), (std::vector<std::string>{"began", "moved", "moved", "ended"}));
  EXPECT_EQ(f.events[1]->str("direction"), "up");
  EXPECT_EQ(f.events[0]->get("target"), Value(ObjRef(f.view)));

  // What the finger now lands on is the row that was scrolled there: row 5 spans 500..600 in
  // content, so at offset -130 it sits on screen from 450 to 550.
  auto hit = hitTest(320, 500);
  EXPECT_EQ(hit, ObjRef(f.rows[5]));
}

TEST(ScrollView, ElasticPastTheTopThenSpringsBackExactlyOrClampsWithoutBounce) {
  {
    Fixture f;
    input::touchBegin(320, 300);
    input::touchMove(320, 400);
    EXPECT_DOUBLE_EQ(f.cy(), 100 * ScrollView::kElastic);
    input::touchEnd(320, 400);
    f.app.advance(ScrollView::kSpringBackMs / 2);
    EXPECT_GT(f.cy(), 0);
    EXPECT_LT(f.cy(), 50);
    f.app.advance(ScrollView::kSpringBackMs / 2);
    EXPECT_DOUBLE_EQ(f.cy(), 0);
  }
  {
    ScrollViewOptions o;
    o.verticalBounce = false;
    Fixture f(o);
    input::touchBegin(320, 300);
    input::touchMove(320, 400);
    EXPECT_DOUBLE_EQ(f.cy(), 0);
    // Past the bottom end as well.
    input::touchMove(320, 300 - 1500);
    EXPECT_DOUBLE_EQ(f.cy(), -1200);
    input::touchEnd(320, 300 - 1500);
  }
}

TEST(ScrollView, TimedScrollLandsAtItsTimeAndTheEndsAreReachedByName) {
  Fixture f;
  int done = 0;
  TableRef doneEvent;
  f.view->scrollToPosition(std::nullopt, -300, 250, Value(fn([&](const Args& a) {
                             ++done;
                             doneEvent = a[0].table();
                           })));
  f.app.advance(249);
  EXPECT_EQ(done, 0);
  EXPECT_LT(f.cy(), 0);
  EXPECT_GT(f.cy(), -300);
  f.app.advance(1);
  EXPECT_EQ(done, 1);
  EXPECT_DOUBLE_EQ(f.cy(), -300);
  ASSERT_TRUE(doneEvent);
  EXPECT_EQ(doneEvent->get("target"), Value(ObjRef(f.view)));
  f.app.advance(500);
  EXPECT_EQ(done, 1);

  EXPECT_TRUE(f.view->scrollTo("bottom", 0));
  EXPECT_DOUBLE_EQ(f.cy(), -1200);
  f.view->scrollTo("top", 100);
  f.app.advance(100);
  EXPECT_DOUBLE_EQ(f.cy(), 0);
  EXPECT_FALSE(f.view->scrollTo("middle", 100));

  // The dynamic form: {y, time, onComplete} and the position as a record.
  Value sp = Value(ObjRef(f.view)).get("scrollToPosition");
  sp(Value(ObjRef(f.view)), Table::make({{"y", -40}, {"time", 0}}));
  Value pos = Value(ObjRef(f.view)).get("getContentPosition")(Value(ObjRef(f.view)));
  EXPECT_DOUBLE_EQ(pos.get("y").asNumber(), -40);
}

TEST(ScrollView, ATouchStopsATimedScrollWithoutItsCompletion) {
  Fixture f;
  int done = 0;
  f.view->scrollToPosition(std::nullopt, -600, 300, Value(fn([&] { ++done; })));
  f.app.advance(100);
  double mid = f.cy();
  input::touchBegin(320, 500);
  f.app.advance(400);
  EXPECT_EQ(done, 0);
  EXPECT_DOUBLE_EQ(f.cy(), mid);
  input::touchEnd(320, 500);
}

TEST(ScrollView, DisabledAxesIgnoreTheFingerAlongThem) {
  struct Case {
    bool hOff, vOff;
    double wantX, wantY;
  };
  for (auto c : {Case{false, true, -200, 0}, Case{true, false, 0, -150}, Case{true, true, 0, 0}}) {
    ScrollViewOptions o;
    o.horizontalScrollDisabled = c.hOff;
    o.verticalScrollDisabled = c.vOff;
    o.scrollWidth = 1800;
    Fixture f(o);
    input::touchBegin(500, 600);
    input::touchMove(300, 450);
    EXPECT_DOUBLE_EQ(f.cx(), c.wantX) << c.hOff << c.vOff;
    EXPECT_DOUBLE_EQ(f.cy(), c.wantY) << c.hOff << c.vOff;
    input::touchEnd(300, 450);
  }
}

TEST(ScrollView, FlickKeepsMovingWithFrictionAndReportsTheLimit) {
  Fixture f;
  input::touchBegin(320, 800);
  for (int i = 1; i <= 5; ++i) {
    f.app.advance(10);
    input::touchMove(320, 800 - 40 * i);  // 4 units per ms upwards
  }
  input::touchEnd(320, 600);
  double atRelease = f.cy();
  EXPECT_DOUBLE_EQ(atRelease, -200);
  f.app.advance(100);
  EXPECT_LT(f.cy(), atRelease);
  f.app.advance(5000);
  EXPECT_DOUBLE_EQ(f.cy(), -1200);  // that flick runs into the end
  auto ph = f.phases();
  EXPECT_EQ(ph.back(), "limitReached:up");
  EXPECT_TRUE(f.events.back()->flag("limitReached"));

  // A slow drag whose finger rests before lifting gives no momentum.
  Fixture g;
  input::touchBegin(320, 800);
  g.app.advance(10);
  input::touchMove(320, 700);
  g.app.advance(300);
  input::touchEnd(320, 700);
  g.app.advance(1000);
  EXPECT_DOUBLE_EQ(g.cy(), -100);
}

TEST(ScrollView, PaddingAndTouchesOutsideTheClip) {
  ScrollViewOptions o;
  o.topPadding = 30;
  o.bottomPadding = 20;
  Fixture f(o, 10);  // 1000 of content in 800 - 50 of room
  EXPECT_DOUBLE_EQ(f.rows[0]->contentBounds().yMin, 80 + 30);
  EXPECT_DOUBLE_EQ(f.view->minContentY(), -250);
  f.view->scrollTo("bottom", 0);
  EXPECT_DOUBLE_EQ(f.rows[9]->contentBounds().yMax, 80 + 800 - 20);

  // Rows scrolled under the clip's edge take no touches there; outside the view nothing does.
  EXPECT_EQ(hitTest(320, 60), nullptr);
  input::touchBegin(320, 40);
  input::touchEnd(320, 40);
  EXPECT_TRUE(f.events.empty());
}

TEST(ScrollView, RowsWithTheirOwnListenersAreCancelledWhenTheTouchBecomesADrag) {
  Fixture f;
  std::vector<std::string> passive, holder;
  // Row 2 hears touches but lets them go on to the view.
  f.rows[2]->addEventListener("touch", Value(fn([&](const Args& a) {
    passive.push_back(a[0].get("phase").asString());
    return Value(false);
  })));
  // Row 4 keeps its touches, and hands the touch over once it has moved 15.
  f.rows[4]->addEventListener("touch", Value(fn([&](const Args& a) {
    TableRef e = a[0].table();
    std::string ph = e->str("phase");
    holder.push_back(ph);
    if (ph == "began") setFocus(e->get("target").obj(), e->get("id").asInt());
    if (ph == "moved" && std::abs(e->num("y") - e->num("yStart")) > 15) f.view->takeFocus(e);
    return Value(true);
  })));

  input::touchBegin(320, 330);  // row 2 (content 200..300, on screen 280..380)
  input::touchMove(320, 325);
  EXPECT_EQ(passive, (std::vector<std::string>{"began"}));  // within the focus distance
  input::touchMove(320, 319);
  EXPECT_EQ(passive, (std::vector<std::string>{"began", "cancelled"}));
  input::touchMove(320, 300);
  input::touchEnd(320, 300);
  EXPECT_EQ(passive, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_DOUBLE_EQ(f.cy(), -30);

  f.view->scrollTo("top", 0);
  f.events.clear();
  input::touchBegin(320, 530);  // row 4 (on screen 480..580)
  input::touchMove(320, 520);
  EXPECT_DOUBLE_EQ(f.cy(), 0);  // the row still holds it
  input::touchMove(320, 510);   // 20 from the start: handed over
  EXPECT_EQ(holder, (std::vector<std::string>{"began", "moved", "moved", "cancelled"}));
  EXPECT_DOUBLE_EQ(f.cy(), -20);  // from where the touch began
  input::touchMove(320, 480);
  input::touchEnd(320, 480);
  EXPECT_EQ(holder.size(), 4u);   // nothing more for the row
  EXPECT_DOUBLE_EQ(f.cy(), -50);
  EXPECT_EQ(f.phases(), (std::vector<std::string>{"began", "moved", "moved", "ended"}));
}

TEST(ScrollView, RemovedViewStopsItsScrollAndItsCallbacks) {
  Fixture f;
  int done = 0;
  f.view->scrollToPosition(std::nullopt, -500, 200, Value(fn([&] { ++done; })));
  f.app.advance(50);
  removeObject(f.view);
  f.app.advance(500);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(f.rows[0]->isValid());
}

// Objects built straight into the view (the builders' parent argument) land in its content and
// scroll with it, like those inserted by hand.
TEST(ScrollView, BuildersWithTheViewAsParentFillTheContent) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  ScrollViewOptions o;
  o.width = 600;
  o.height = 800;
  o.x = 320;
  o.y = 480;
  auto view = newScrollView(nullptr, o);
  int partsBefore = view->numChildren();
  auto r = newRect(view, 300, 50, 600, 100);
  EXPECT_EQ(view->numChildren(), partsBefore);
  EXPECT_EQ(r->parent().get(), view->content().get());
}
