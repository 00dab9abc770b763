// Sliders through real touches at every axis rotation and inside a moved, scaled group; the
// slider's value rules; rollers forward, backward, with duplicates and underbar swap; the
// table toggler's start.
#include "mirn2/core/interfaces/sbc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/input.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/load.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace mirn::ifc;
using engine::Args;
using engine::Table;
namespace input = engine::input;

namespace {
struct Sliders : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  void SetUp() override { easyIFC(); }
  // A 300-wide slider-to-table control (knob 29 wide: the ends lie 135.5 from the centre).
  Slider make(double rotation, const TableRef& dst, const engine::GroupRef& parent = nullptr, double x = 320,
              double y = 480) {
    return presetSlider2Table(parent, "default_slider", x, y, 300, 40, dst, "v", {}, {},
                              Table::make({{"rotation", rotation}}));
  }
  static void drag(double x0, double y0, double x1, double y1) {
    input::touchBegin(x0, y0, 4);
    input::touchMove(x1, y1, 4);
    input::touchEnd(x1, y1, 4);
  }
};
}  // namespace

TEST_F(Sliders, EachRotationMapsTouchesToValuesAndKnobPositions) {
  const double half = 150 - 29 / 2.0;  // centre to an end
  struct Case {
    double rotation;
    double dx, dy;  // one unit along the direction the value grows
  } cases[] = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {-180, -1, 0}, {270, 0, -1}, {-90, 0, -1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    auto dst = Table::make({{"v", 0.5}});
    auto s = make(c.rotation, dst);
    EXPECT_DOUBLE_EQ(getValue(s.track), 0.5) << "set from the entry";
    EXPECT_NEAR(s.knob->x(), 320, 1e-9);
    EXPECT_NEAR(s.knob->y(), 480, 1e-9);
    EXPECT_DOUBLE_EQ(s.knob->rotation(), c.rotation);

    // To the value-0 end and beyond, then to the value-1 end and beyond.
    drag(320, 480, 320 - c.dx * 400, 480 - c.dy * 400);
    EXPECT_DOUBLE_EQ(dst->num("v"), 0);
    EXPECT_NEAR(s.knob->x(), 320 - c.dx * half, 1e-9);
    EXPECT_NEAR(s.knob->y(), 480 - c.dy * half, 1e-9);
    drag(320, 480, 320 + c.dx * 400, 480 + c.dy * 400);
    EXPECT_DOUBLE_EQ(dst->num("v"), 1);
    // A quarter of the way along.
    drag(320, 480, 320 - c.dx * half / 2, 480 - c.dy * half / 2);
    EXPECT_DOUBLE_EQ(dst->num("v"), 0.25);
    s.track->removeSelf();
    s.knob->removeSelf();
  }
}

TEST_F(Sliders, TouchesInsideAMovedScaledGroupAreMeasuredInItsFrame) {
  auto g = engine::newGroup();
  g->setPosition(100, 50);
  g->setXScale(2);
  g->setYScale(2);
  auto dst = Table::make({{"v", 0}});
  auto s = make(0, dst, g, 100, 200);  // content: centre (300, 450), 600 wide
  drag(300, 450, 300 + 2 * 135.5 / 2, 450);
  EXPECT_DOUBLE_EQ(dst->num("v"), 0.75);
  EXPECT_NEAR(s.knob->x(), 100 + 135.5 / 2, 1e-9) << "in the group's frame";
}

TEST_F(Sliders, NewSliderValueRulesAndDisable) {
  auto s = presetSlider(nullptr, "default_slider", 320, 480, 300, 40);
  EXPECT_EQ(getValue(s.track), 0);
  EXPECT_NEAR(s.knob->x(), 320 - 135.5, 1e-9) << "at the value-0 end";
  EXPECT_TRUE(s.knob->get("selImg").obj()->isVisible() == false);
  struct Case {
    Value in;
    double out;
  } cases[] = {{Value(1.5), 1}, {Value(-2), 0}, {Value(0.333), 0.33}, {Value(0.336), 0.34}, {Value(0.5), 0.5}};
  for (auto& c : cases) {
    setValue(s.track, c.in);
    EXPECT_DOUBLE_EQ(getValue(s.track), c.out);
  }
  EXPECT_NEAR(s.knob->x(), 320, 1e-9);

  zvtest::LogCapture log;
  for (Value bad : {Value("lots"), Value(std::nan("")), Value()}) {
    setValue(s.track, Value(0.8));
    setValue(s.track, bad);
    EXPECT_EQ(getValue(s.track), 0);
  }
  EXPECT_TRUE(log.has("not a number"));
  auto dst = Table::make({{"v", "loud"}});
  auto t = make(0, dst);
  EXPECT_EQ(getValue(t.track), 0) << "an entry that is no number starts the slider at 0";

  // The slider's own disable dims the track's looks and the knob; enable restores them.
  s.track->get("disable").call({Value(engine::ObjRef(s.track))});
  EXPECT_FALSE(isEnabled(s.track));
  EXPECT_DOUBLE_EQ(s.knob->alpha(), 0.3);
  EXPECT_DOUBLE_EQ(s.track->get("unselImg").obj()->alpha(), 0.3);
  s.track->get("enable").call({});
  EXPECT_DOUBLE_EQ(s.knob->alpha(), 1);
  EXPECT_TRUE(isEnabled(s.track));
}

// The button library's disable and enable, typed or by name through the button's methods, are
// the slider's own for a slider: the knob dims with the track.
TEST_F(Sliders, TheButtonLibrarysDisableIsTheSlidersOwn) {
  auto s = presetSlider(nullptr, "default_slider", 320, 480, 300, 40);
  disable(s.track);
  EXPECT_FALSE(isEnabled(s.track));
  EXPECT_DOUBLE_EQ(s.knob->alpha(), 0.3);
  EXPECT_DOUBLE_EQ(s.track->get("selImg").obj()->alpha(), 0.3);
  enable(s.track);
  EXPECT_TRUE(isEnabled(s.track));
  EXPECT_DOUBLE_EQ(s.knob->alpha(), 1);
  EXPECT_DOUBLE_EQ(s.track->get("unselImg").obj()->alpha(), 1);
  EXPECT_DOUBLE_EQ(s.track->alpha(), 1);

  // A plain button keeps the plain disable.
  auto b = presetPush(nullptr, "default", 320, 200, 100, 40, "b");
  disable(b);
  EXPECT_DOUBLE_EQ(b->alpha(), 0.3);
}

// By name a slider comes as {track, knob}, and its value methods take the track first (a colon
// call) or not; once the slider is removed they answer nothing.
TEST_F(Sliders, ByNameBuildersAndValueMethods) {
  Value built = easyIFC()->get("presetSlider")(Value(easyIFC()), Value(), "default_slider", 320, 480, 300, 40);
  ASSERT_TRUE(built.isTable());
  Value track = built.get(1);
  ASSERT_TRUE(track.isObject());
  EXPECT_TRUE(built.get(2).isObject()) << "the knob";
  track.get("setValue")(track, 0.336);
  EXPECT_EQ(track.get("getValue")(track).asNumber(), 0.34);
  track.get("setValue")(0.5);
  EXPECT_EQ(track.get("getValue")().asNumber(), 0.5);
  Value getter = track.get("getValue");
  engine::removeObject(track.obj());
  EXPECT_TRUE(getter(track).isNil());
}

// A slider from a preset that is not registered: a diagnostic, no slider, nothing on screen.
TEST_F(Sliders, AnUnregisteredPresetMakesNoSlider) {
  zvtest::LogCapture log;
  int before = engine::stage()->numChildren();
  Value built = easyIFC()->get("presetSlider")(Value(easyIFC()), Value(), "no_such_preset", 320, 480, 300, 40);
  EXPECT_TRUE(built.isNil());
  EXPECT_TRUE(log.has("no button preset 'no_such_preset'"));
  auto dst = Table::make({{"v", 0.5}});
  Slider s = presetSlider2Table(nullptr, "no_such_preset", 320, 480, 300, 40, dst, "v");
  EXPECT_FALSE(s.track);
  EXPECT_FALSE(s.knob);
  EXPECT_EQ(engine::stage()->numChildren(), before);
  EXPECT_EQ(dst->num("v"), 0.5);
}

TEST_F(Sliders, TheChainedCallbackRunsOnEveryEventAndItsAnswerCounts) {
  std::vector<std::string> phases;
  auto dst = Table::make({{"v", 0}});
  auto s = presetSlider2Table(nullptr, "default_slider", 320, 480, 300, 40, dst, "v", {},
                              Value(engine::fn([&](const Args& a) {
                                phases.push_back(a[0].get("phase").toString());
                                return false;
                              })));
  int below = 0;
  auto floor = engine::newRect(nullptr, 320, 480, 640, 960);
  floor->toBack();
  floor->addEventListener("touch", Value(engine::fn([&] { ++below; })));
  drag(320, 480, 400, 480);
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "ended"}));
  EXPECT_EQ(below, 1) << "false lets the began through, as a button callback's answer does";
  EXPECT_GT(dst->num("v"), 0.5);
}

TEST(Rollers, StepForwardBackwardWithDuplicatesAndUnderbarSwap) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  easyIFC();
  int chained = 0;
  auto r = presetTableRoller(nullptr, "default", 320, 480, 200, 50, Table::list({"a", "b", "c"}),
                             Value(engine::fn([&] { ++chained; return true; })));
  EXPECT_EQ(getText(r), "a");
  auto step = [&](bool back) {
    return tableRoller_CB(Table::make({{"target", Value(engine::ObjRef(r))}, {"backwards", back}}));
  };
  input::tap(320, 480);
  EXPECT_EQ(getText(r), "b");
  step(false);
  EXPECT_EQ(getText(r), "c");
  step(false);
  EXPECT_EQ(getText(r), "a") << "past the end: the first";
  step(true);
  EXPECT_EQ(getText(r), "c") << "before the first: the last";
  EXPECT_EQ(chained, 4);

  // Duplicates: forward from the first match, backward from the last.
  prep_tableRoller(r, Table::list({"x", "d", "y", "d", "z"}));
  setText(r, Value("d"));
  step(false);
  EXPECT_EQ(getText(r), "y");
  setText(r, Value("d"));
  step(true);
  EXPECT_EQ(getText(r), "y");
  setText(r, Value("nothing"));
  step(true);
  EXPECT_EQ(getText(r), "z") << "no match backwards: the last";

  prep_tableRoller(r, Table::list({"big_red", "small_blue"}), {}, true);
  setText(r, Value("big red"));
  EXPECT_EQ(step(false), Value(true)) << "no chained callback: true";
  EXPECT_EQ(getText(r), "small blue");

  prep_tableRoller(r, Table::make());
  step(false);
  EXPECT_EQ(getText(r), "small blue") << "an empty list changes nothing";

  // Table to table: forward only, writing the entry.
  auto dst = Table::make({{"level", 2}});
  auto t = presetTable2TableRoller(nullptr, "default", 320, 700, 200, 50, Table::list({1, 2, 3}), dst, "level");
  EXPECT_EQ(getText(t), "2");
  input::tap(320, 700);
  EXPECT_EQ(dst->num("level"), 3);
  input::tap(320, 700);
  EXPECT_EQ(dst->num("level"), 1);
  EXPECT_EQ(getText(t), "1");
}

TEST(TableToggler, StartsFromTheEntryAndWritesItsState) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  easyIFC();
  std::vector<std::string> phases;
  Value chained = Value(engine::fn([&](const Args& a) {
    phases.push_back(a[0].get("phase").toString());
    return true;
  }));
  auto on = Table::make({{"music", true}});
  auto b = presetTableToggler(nullptr, "default_check", 100, 100, 40, 40, "Music", on, "music", chained);
  EXPECT_TRUE(pressed(b));
  EXPECT_EQ(on->get("music"), Value(true));
  EXPECT_EQ(phases, (std::vector<std::string>{"began"}));

  phases.clear();
  auto off = Table::make({{"music", false}});
  auto c = presetTableToggler(nullptr, "default_check", 300, 100, 40, 40, "Music", off, "music", chained);
  EXPECT_FALSE(pressed(c));
  EXPECT_EQ(phases, (std::vector<std::string>{"ended"})) << "the synthetic call";
  input::tap(300, 100);
  EXPECT_EQ(off->get("music"), Value(true));
  input::tap(300, 100);
  EXPECT_EQ(off->get("music"), Value(false));
}
