// Buttons driven by real touches through the engine's hit-testing and focus: push, toggle and
// radio callbacks and their results, moves outside and back, disabled and edit-mode buttons,
// removal during a touch, the synthetic toggle touch, masks, placement and the dynamic form.
#include "mirn2/core/interfaces/buttons.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/ui/input.h"
#include "engine/platform/system.h"
#include "mirn2/core/interfaces/load.h"
#include "support/headless.h"
#include "support/window.h"

using namespace mirn::ifc;
using engine::Args;
using engine::Table;
using engine::Value;
namespace input = engine::input;

namespace {

// Records every callback as "key:phase" and answers with the value the test chose.
struct Recorder {
  // The callbacks made by cb() capture this recorder's address, so it has to stay in place and
  // outlive any touch on the buttons that use them.
  std::vector<std::string> calls;
  std::map<std::string, Value> answer;  // missing: true
  Value cb(const std::string& key) {
    return Value(engine::fn([this, key](const Args& a) -> Value {
      std::string phase = a.empty() ? "" : a[0].get("phase").toString();
      calls.push_back(key + ":" + phase);
      auto it = answer.find(key);
      // True is the default because a false or nil answer ends the button's callback chain, which
      // would hide the later callbacks from the record.
      return it == answer.end() ? Value(true) : it->second;
    }));
  }
  TableRef all() {
    return Table::make({{"onPress", cb("onPress")}, {"onRelease", cb("onRelease")}, {"onEvent", cb("onEvent")}});
  }
};

// A full-screen object under the buttons that reports the phases that reach it.
struct Floor {
  // Create it before the buttons, so that they lie above it and are hit first. A phase recorded
  // here is therefore one that the button let through or was not there to take.
  std::vector<std::string> phases;
  std::shared_ptr<engine::RectObject> rect;
  Floor() {
    rect = engine::newRect(nullptr, 320, 480, 640, 960);
    rect->setFillColor({0, 0, 0, 1});
    rect->addEventListener("touch", Value(engine::fn([this](const Args& a) {
                             // The listener holds a pointer to this Floor, so the rectangle must
                             // not receive touches once the Floor has gone out of scope.
                             phases.push_back(a.empty() ? "" : a[0].get("phase").toString());
                             return true;
                           })));
  }
};

struct Buttons : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  void SetUp() override { easyIFC(); }
  // A look the button was built without reads as nil and counts as not visible, so a false result
  // does not prove that the look exists.
  static bool visible(const GroupRef& b, const char* look) {
    Value v = b->get(look);
    return v.isObject() && v.obj()->isVisible();
  }
};

// Keeps a reference to n, so the variable must outlive the button that plays the sound.
Value counter(int& n) {
  return Value(engine::fn([&n] { ++n; }));
}

}  // namespace

TEST_F(Buttons, PushTapRunsTheCallbacksInOrderAndStopsTheTouch) {
  Floor floor;
  Recorder rec;
  int sounds = 0, presses = 0, releases = 0;
  auto params = rec.all();
  params->set("presetName", "default");
  params->set("x", 320);
  params->set("y", 480);
  params->set("sound", counter(sounds));
  params->set("pressSound", counter(presses));
  params->set("releaseSound", counter(releases));
  auto b = newButton(nullptr, params);
  EXPECT_TRUE(isEnabled(b));
  EXPECT_EQ(b->get("w").asNumber(), 178);

  // Touch id 3 instead of the default 1 shows that the focus is kept per touch id.
  input::touchBegin(320, 480, 3);
  EXPECT_TRUE(pressed(b));
  EXPECT_TRUE(b->get("isFocus").truthy());
  EXPECT_TRUE(visible(b, "selRect"));
  EXPECT_FALSE(visible(b, "unselRect"));
  EXPECT_EQ(engine::focusOf(3), b);
  input::touchEnd(320, 480, 3);

  // In both phases the specific callback runs before the general onEvent.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress:began", "onEvent:began", "onRelease:ended", "onEvent:ended"}));
  EXPECT_EQ(sounds, 2);  // at the press and again at a release inside
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(pressed(b));
  EXPECT_FALSE(b->get("isFocus").truthy());
  EXPECT_TRUE(visible(b, "unselRect"));
  EXPECT_TRUE(floor.phases.empty()) << "a true result stops the touch at the button";
}

TEST_F(Buttons, MovesOutsideAndBackAndAnEndOutsideRunNoReleaseCallbacks) {
  Recorder rec;
  int sounds = 0;
  // The empty width and height leave the preset's own size in force, here 100 wide. The callback
  // argument becomes onRelease, while the options record supplies the remaining keys.
  auto b = presetPush(nullptr, "default_play", 320, 480, {}, {}, "", rec.cb("onRelease"),
                      Table::make({{"onEvent", rec.cb("onEvent")}, {"sound", counter(sounds)}}));
  EXPECT_EQ(b->get("w").asNumber(), 100);
  input::touchBegin(320, 480);
  // The pressed look is shifted by the preset's touch offset while inside.
  EXPECT_EQ(b->x(), 321);
  EXPECT_EQ(b->y(), 482);
  EXPECT_TRUE(visible(b, "selImg"));
  // Dragging out takes the button back to its start position and its unpressed look, but the touch
  // stays focused on it: the move back to (320, 480) restores the pressed look without a new
  // touch.
  input::touchMove(600, 900);
  EXPECT_EQ(b->x(), 320);
  EXPECT_EQ(b->y(), 480);
  EXPECT_TRUE(visible(b, "unselImg"));
  EXPECT_FALSE(visible(b, "selImg"));
  input::touchMove(320, 480);
  EXPECT_EQ(b->x(), 321);
  EXPECT_TRUE(visible(b, "selImg"));
  input::touchEnd(600, 900);
  // Both moves reach onEvent, the one outside included. The end outside adds nothing, neither
  // onRelease nor onEvent.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onEvent:began", "onEvent:moved", "onEvent:moved"}));
  EXPECT_EQ(sounds, 1) << "no sound at a release outside";
  EXPECT_FALSE(pressed(b));
  EXPECT_EQ(b->x(), 320);
  EXPECT_EQ(b->y(), 480);
  EXPECT_TRUE(visible(b, "unselImg"));
  EXPECT_EQ(engine::focusOf(1), nullptr);

  // The edge of the content bounds counts as inside.
  rec.calls.clear();
  input::touchBegin(320, 480);
  engine::Bounds bb = b->contentBounds();  // taken while pressed, so at the shifted place
  // The far corner, xMax and yMax together, tests both edges in a single release. With the offset
  // of (1, 2) it lies beyond the unshifted bounds.
  input::touchEnd(bb.xMax, bb.yMax);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onEvent:began", "onRelease:ended", "onEvent:ended"}));
}

TEST_F(Buttons, CallbacksThatAnswerFalseOrNothingStopTheChainAndPassTheTouch) {
  // An explicit false and a nil answer must act alike, so a callback that returns nothing also
  // breaks the chain.
  struct Case {
    Value answer;
  } cases[] = {{Value(false)}, {Value()}};
  for (auto& c : cases) {
    Floor floor;
    Recorder rec;
    rec.answer["onPress"] = c.answer;
    auto params = rec.all();
    params->set("x", 320);
    params->set("y", 480);
    params->set("presetName", "default");
    auto b = newButton(nullptr, params);
    input::touchBegin(320, 480);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress:began"})) << "onEvent is skipped at began";
    EXPECT_EQ(floor.phases, (std::vector<std::string>{"began"})) << "a false result lets the touch through";
    // The refused press does not drop the touch: its end still reaches the button and runs the
    // release callbacks.
    input::touchEnd(320, 480);
    // The release starts from a fresh true result.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress:began", "onRelease:ended", "onEvent:ended"}));
    // Both objects leave the stage before the next round, because their listeners point at the
    // Floor and Recorder that end with this one.
    engine::removeObject(b);
    engine::removeObject(floor.rect);
  }
  // A release callback answering false makes the ended phase pass on as well.
  Recorder rec;
  rec.answer["onRelease"] = Value(false);
  auto params = rec.all();
  params->set("x", 320);
  params->set("y", 480);
  auto b = newButton(nullptr, params);
  // Sent straight to the button, the event hands back the listener's own result, which a touch
  // passed through hit-testing would not show. The position lies on the button, so the end counts
  // as a release inside.
  auto ev = Table::make({{"name", "touch"}, {"phase", "began"}, {"id", 7}, {"x", 320}, {"y", 480}});
  EXPECT_TRUE(engine::dispatchTouchTo(b, ev).truthy());
  ev->set("phase", "ended");
  EXPECT_FALSE(engine::dispatchTouchTo(b, ev).truthy());
  // onEvent would come after onRelease; that onRelease is the last entry shows the chain stopped
  // there.
  EXPECT_EQ(rec.calls.back(), "onRelease:ended");
}

TEST_F(Buttons, ToggleFlipsAtEachTapInsideAndCallbacksSeeTheNewState) {
  Recorder rec;
  int sounds = 0;
  auto params = rec.all();
  params->set("sound", counter(sounds));
  // A toggle files the callback argument under onEvent, not under onRelease as a push button does.
  auto b = presetToggle(nullptr, "default_check", 320, 480, 60, 60, "Sound", rec.cb("onEvent"), params);
  EXPECT_EQ(b->get("buttonType").asString(), "toggle");

  // Switching on reports the phase "began", although the callbacks run at the end of the tap. The
  // touch further down that starts on the unpressed toggle and ends outside shows this: it runs no
  // callback at its start.
  input::tap(320, 480);
  EXPECT_TRUE(pressed(b));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress:began", "onEvent:began"}));
  EXPECT_TRUE(visible(b, "selImg"));
  EXPECT_FALSE(visible(b, "unselImg"));

  rec.calls.clear();
  // Switching off reports "ended" and runs the release pair. The end at x = 330 is still inside
  // the 60 wide button, whose right edge is at 350.
  input::touchBegin(320, 480);
  input::touchMove(330, 480);  // onEvent runs; its answer is ignored
  input::touchEnd(330, 480);
  EXPECT_FALSE(pressed(b));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onEvent:moved", "onRelease:ended", "onEvent:ended"}));
  EXPECT_TRUE(visible(b, "unselImg"));
  EXPECT_FALSE(visible(b, "selImg"));

  // Outside at the end: no change and no callback.
  rec.calls.clear();
  input::touchBegin(320, 480);
  input::touchEnd(10, 10);
  EXPECT_FALSE(pressed(b));
  EXPECT_TRUE(rec.calls.empty());
  // One sound for each of the two taps that ended inside, none for the release outside.
  EXPECT_EQ(sounds, 2);

  // A toggle whose override makes it a push button keeps the callback in onEvent.
  Recorder r2;
  // A push button runs onEvent at both phases, so one tap gives two calls where the toggle gave
  // one.
  auto p = presetToggle(nullptr, "default", 100, 100, {}, {}, "", r2.cb("onEvent"),
                        Table::make({{"buttonType", "push"}}));
  EXPECT_EQ(p->get("buttonType").asString(), "push");
  input::tap(100, 100);
  EXPECT_EQ(r2.calls, (std::vector<std::string>{"onEvent:began", "onEvent:ended"}));
}

TEST_F(Buttons, SyntheticToggleSwitchesWithoutCallbacksAndNeverTakesALiveTouchId) {
  Recorder rec;
  int sounds = 0, presses = 0;
  auto params = rec.all();
  params->set("sound", counter(sounds));
  params->set("pressSound", counter(presses));
  auto b = presetToggle(nullptr, "default_check", 320, 480, 60, 60, "", rec.cb("onEvent"), params);

  // Every id of the synthetic range but one is held by a touch in progress.
  auto holder = engine::newRect(nullptr, 10, 10, 5, 5);
  const int freeId = 31234;
  for (int id = 10000; id <= 50000; ++id)
    if (id != freeId) engine::setFocus(holder, id);
  // The true asks for silence towards the callbacks only: the state, the look and both press
  // sounds still follow. With 40000 of the 40001 ids taken, the switch has to find the single free
  // one.
  toggle(b, true);
  EXPECT_TRUE(pressed(b));
  EXPECT_TRUE(visible(b, "selImg"));
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(presses, 1);
  for (int id = 10000; id <= 50000; ++id)
    if (id != freeId) { ASSERT_EQ(engine::focusOf(id), holder) << "touch " << id << " lost its focus"; }
  // The borrowed id is given back, so the synthetic touch leaves no focus that a real touch could
  // run into.
  EXPECT_EQ(engine::focusOf(freeId), nullptr);
  engine::setFocus(nullptr, -1);

  // With callbacks: off again through onRelease and onEvent, seen as "ended".
  toggle(b);
  EXPECT_FALSE(pressed(b));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onRelease:ended", "onEvent:ended"}));
  // Through the dynamic form, as a method of the button.
  b->get("toggle").call({Value(engine::ObjRef(b)), Value(true)});
  EXPECT_TRUE(pressed(b));
}

TEST_F(Buttons, RadiosInOneParentGroupExcludeEachOtherAndOtherGroupsStayIndependent) {
  // The parent group is what ties radios together: a and b share g1, while c is alone in g2.
  auto g1 = engine::newGroup(nullptr), g2 = engine::newGroup(nullptr);
  Recorder rec;
  std::vector<GroupRef> chosen;
  // The event carries the button as theButton, which lets one callback serve the three radios.
  auto onRelease = Value(engine::fn([&](const Args& a) {
    chosen.push_back(asGroup(a[0].get("theButton")));
    return true;
  }));
  auto a = presetRadio(g1, "default_radio", 100, 200, 60, 60, "A", onRelease);
  auto b = presetRadio(g1, "default_radio", 300, 200, 60, 60, "B", onRelease);
  auto c = presetRadio(g2, "default_radio", 500, 200, 60, 60, "C", onRelease);
  // Before a first choice there is no current radio, and the answer is null instead of some
  // default button.
  EXPECT_EQ(getCurrentRadio(g1), nullptr);

  input::tap(100, 200);
  EXPECT_TRUE(pressed(a));
  EXPECT_EQ(getCurrentRadio(g1), a);
  input::tap(500, 200);
  EXPECT_TRUE(pressed(a)) << "a radio of another group changes nothing here";
  EXPECT_TRUE(pressed(c));
  input::tap(300, 200);
  EXPECT_FALSE(pressed(a));
  EXPECT_TRUE(pressed(b));
  EXPECT_TRUE(visible(a, "unselImg"));
  EXPECT_FALSE(visible(a, "selImg"));
  EXPECT_TRUE(visible(b, "selImg"));
  EXPECT_EQ(getCurrentRadio(g1), b);
  EXPECT_EQ(getCurrentRadio(g2), c);
  input::tap(300, 200);  // tapped again: stays selected and runs onRelease again
  EXPECT_TRUE(pressed(b));
  // The list also shows that a radio switched off by its neighbour runs no onRelease: choosing b
  // adds b alone, with no second entry for a.
  EXPECT_EQ(chosen, (std::vector<GroupRef>{a, c, b, b}));

  // A release outside selects nothing but still runs onEvent.
  int events = 0;
  // The callback is set after the button was built and still runs, so callbacks are looked up at
  // the touch, not fixed at creation. It counts 2 for the began and the ended phase.
  a->set("onEvent", Value(engine::fn([&] { ++events; return true; })));
  input::touchBegin(100, 200);
  input::touchEnd(620, 940);
  EXPECT_FALSE(pressed(a));
  EXPECT_EQ(getCurrentRadio(g1), b);
  EXPECT_EQ(events, 2);
}

TEST_F(Buttons, DisabledButtonsSwallowTouchesAndEditModePassesThem) {
  Floor floor;
  Recorder rec;
  auto b = presetPush(nullptr, "default", 320, 480, {}, {}, "", rec.cb("onRelease"));
  disable(b);
  EXPECT_FALSE(isEnabled(b));
  // Without a locked look, fading is what marks a disabled button; 0.3 is the default and a second
  // argument replaces it.
  EXPECT_DOUBLE_EQ(b->alpha(), 0.3);
  input::tap(320, 480);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(floor.phases.empty()) << "the disabled button swallows the touch";
  EXPECT_TRUE(visible(b, "unselRect")) << "its look does not change";
  enable(b);
  EXPECT_DOUBLE_EQ(b->alpha(), 1);
  input::tap(320, 480);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onRelease:ended"}));
  disable(b, 0.5);
  EXPECT_DOUBLE_EQ(b->alpha(), 0.5);

  // With a locked look: the state looks are hidden and come back as they were.
  auto l = newButton(nullptr, Table::make({{"x", 100}, {"y", 100}, {"unselRectFillColor", Table::list({0.2, 0.2, 0.2})},
                                           {"selRectFillColor", Table::list({0.6, 0.6, 0.6})},
                                           {"lockedRectFillColor", Table::list({1, 0, 0})}, {"lockedRectEn", true}}));
  disable(l);
  // If the second call remembered the looks again, it would find them hidden by the first, and
  // enable() would bring nothing back.
  disable(l);  // a second disable keeps what the first remembered
  // The locked look stands in for fading, so the alpha stays at 1.
  EXPECT_DOUBLE_EQ(l->alpha(), 1);
  EXPECT_TRUE(visible(l, "lockedRect"));
  EXPECT_FALSE(visible(l, "unselRect"));
  enable(l);
  EXPECT_FALSE(visible(l, "lockedRect"));
  EXPECT_TRUE(visible(l, "unselRect"));
  EXPECT_FALSE(visible(l, "selRect"));

  // Disabled while held, the hold cancelled: the press is let go all the same, silently.
  enable(b);
  rec.calls.clear();
  // The press is taken while the button is enabled and cancelled while it is disabled, so the
  // cancel must get past the check that ignores touches on a disabled button.
  input::touchBegin(320, 480, 4);
  disable(b);
  input::touchCancel(320, 480, 4);
  EXPECT_FALSE(pressed(b));
  EXPECT_FALSE(b->get("isFocus").truthy());
  EXPECT_EQ(engine::focusOf(4), nullptr);
  EXPECT_TRUE(rec.calls.empty());

  // Edit mode: touches go to what lies beneath.
  engine::removeObject(b);
  auto e = presetPush(nullptr, "default", 320, 480, {}, {}, "", rec.cb("onRelease"), Table::make({{"editMode", true}}));
  input::tap(320, 480);
  EXPECT_EQ(floor.phases, (std::vector<std::string>{"began", "ended"}));
  // The preset is 178 wide, so 356 gives a scale of 2. The label gets the inverse, 0.5, which
  // keeps its text at the original size inside the stretched group.
  setSize(e, 356, 28);
  EXPECT_DOUBLE_EQ(e->xScale(), 2);
  EXPECT_DOUBLE_EQ(e->get("myLabel").obj()->xScale(), 0.5);
  setSize(e, 10, 10);
}

TEST_F(Buttons, AButtonRemovedDuringItsTouchLeavesNoFocusBehind) {
  Floor floor;
  Recorder rec;
  auto b = presetPush(nullptr, "default", 320, 480, {}, {}, "", rec.cb("onRelease"),
                      Table::make({{"onEvent", rec.cb("onEvent")}}));
  input::touchBegin(320, 480, 5);
  ASSERT_EQ(engine::focusOf(5), b);
  // Removing the object drops its focus at once. A stale focus would go on sending the rest of
  // touch 5 to a button that is gone.
  engine::removeObject(b);
  EXPECT_EQ(engine::focusOf(5), nullptr);
  input::touchMove(330, 480, 5);
  input::touchEnd(330, 480, 5);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onEvent:began"}));
  EXPECT_EQ(floor.phases, (std::vector<std::string>{"moved", "ended"})) << "later phases reach what is beneath";

  // Removed by its own press callback: the rest of the touch finds no focus either.
  GroupRef self;
  auto params = Table::make({{"x", 320}, {"y", 480}, {"presetName", "default"}});
  // The lambda takes self by reference, because the button does not exist yet when its callback is
  // built. self is filled in before the touch that runs it.
  params->set("onPress", Value(engine::fn([&] {
                engine::removeObject(self);
                return true;
              })));
  self = newButton(nullptr, params);
  input::touchBegin(320, 480, 6);
  // The listener has to go on after its callback without treating the removed button as live, and
  // must not leave the focus it took for this touch.
  EXPECT_FALSE(self->isValid());
  EXPECT_EQ(engine::focusOf(6), nullptr);
  input::touchEnd(320, 480, 6);

  // A focus another object took over is not released by the button's end.
  auto c = presetPush(nullptr, "default", 320, 480, {}, {}, "", rec.cb("onRelease"));
  auto thief = engine::newRect(nullptr, 10, 10, 5, 5);
  input::touchBegin(320, 480, 8);
  // The focus changes hands while the button is still held. Its clean-up must therefore check who
  // owns the touch before releasing it.
  engine::setFocus(thief, 8);
  engine::removeObject(c);
  EXPECT_EQ(engine::focusOf(8), thief);
}

TEST_F(Buttons, SecondFingerOnAHeldButtonAndRemovalReleaseEveryFocusItHolds) {
  auto b = presetPush(nullptr, "default", 320, 480);
  // Both fingers fall on the 178 wide button, which spans 231 to 409. It has to remember more than
  // one touch id, or the removal would free just the last.
  input::touchBegin(300, 480, 1);
  input::touchBegin(340, 480, 2);
  EXPECT_EQ(engine::focusOf(1), b);
  EXPECT_EQ(engine::focusOf(2), b);
  engine::removeObject(b);
  EXPECT_EQ(engine::focusOf(1), nullptr);
  EXPECT_EQ(engine::focusOf(2), nullptr);
}

// A 20 by 10 mask: left half white, right half black.
bool writeHalfMask(const std::string& path) {
  // The colours go through SDL_MapRGBA, so the byte order of the format does not matter. The
  // surface starts black and the white half is painted over it.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 255));
  SDL_Rect left{0, 0, 10, 10};
  SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  // The result is kept before the surface is freed, so a failed save is reported to the caller
  // without leaking the surface.
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

TEST_F(Buttons, TouchMaskLetsTouchesOnItsDarkPartThrough) {
  // Mask: left half white (takes touches), right half black.
  ASSERT_TRUE(writeHalfMask(app.tempPath("mask.png")));

  Floor floor;
  Recorder rec;
  // The mask file is found through baseFolder, which names the temporary folder it was written to.
  // Its 20 by 10 size is stretched over the 200 by 100 button, hence a scale of 10 on both axes.
  auto b = presetPush(nullptr, "default", 320, 480, 200, 100, "", rec.cb("onRelease"),
                      Table::make({{"touchMask", "mask.png"}, {"touchMaskW", 20}, {"touchMaskH", 10},
                                   {"baseFolder", "TemporaryDirectory"}}));
  EXPECT_DOUBLE_EQ(b->get("maskScaleX").asNumber(), 10);
  EXPECT_DOUBLE_EQ(b->get("maskScaleY").asNumber(), 10);
  // The button's left edge is at 220, so x = 380 falls on mask column (380 - 220) / 10 = 16, in
  // the black half that starts at 10.
  input::tap(380, 480);  // right half: dark
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(floor.phases, (std::vector<std::string>{"began", "ended"}));
  // Here the column is (260 - 220) / 10 = 4, in the white half. The floor's count stays at 2, so
  // the button kept this tap.
  input::tap(260, 480);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"onRelease:ended"}));
  EXPECT_EQ(floor.phases.size(), 2u);
}

TEST(ButtonsDrawn, TouchMaskAlsoLimitsWhatIsDrawn) {
  // Rendering stays on here, unlike in the fixture, because the test reads pixels back from a
  // drawn frame.
  zvtest::HeadlessApp app;
  easyIFC();
  // The button fills 200 by 100 around (320, 480); the mask hides its right half.
  ASSERT_TRUE(writeHalfMask(app.tempPath("mask.png")));
  auto opts = [](bool masked) {
    auto t = Table::make({{"baseFolder", "TemporaryDirectory"}});
    if (masked) t->set("touchMask", "mask.png"), t->set("touchMaskW", 20), t->set("touchMaskH", 10);
    return t;
  };
  // The same button without a mask is the control: if its right half were dark as well, the masked
  // result would prove nothing.
  presetPush(nullptr, "default", 320, 200, 200, 100, "", {}, opts(false));
  presetPush(nullptr, "default", 320, 480, 200, 100, "", {}, opts(true));
  app.frame();
  auto lit = [&](double x, double y) {
    // A sum above 30 over the three channels counts as lit, which leaves room for a background
    // that is not quite black.
    auto p = app.pixel(x, y);
    return p[0] + p[1] + p[2] > 30;
  };
  ASSERT_TRUE(lit(280, 200) && lit(380, 200)) << "the unmasked button shows on both halves";
  EXPECT_TRUE(lit(280, 480));
  EXPECT_FALSE(lit(380, 480)) << "the dark half of the mask hides the button";
}

TEST_F(Buttons, PlaceRelativePushesButtonsOutwardOnTallerScreens) {
  engine::DeviceProfile tall;
  ASSERT_TRUE(engine::findDeviceProfile("tall-phone", tall));
  // The profile is switched before the buttons are built, as placement happens at creation. The
  // screen metrics are read afterwards, so they describe the tall device.
  engine::setSystem(engine::ContentConfig{}, tall);
  const auto& m = engine::screen();
  double unusedH = m.actualContentHeight - m.contentHeight;
  ASSERT_GT(unusedH, 0);
  auto rel = Table::make({{"placeRelative", true}});
  auto top = presetPush(nullptr, "default", 100, 100, {}, {}, "", {}, rel);
  auto mid = presetPush(nullptr, "default", 320, 480, {}, {}, "", {}, rel);
  auto low = presetPush(nullptr, "default", 500, 900, {}, {}, "", {}, rel);
  auto plain = presetPush(nullptr, "default", 100, 100);
  // The space beyond the content height is split between top and bottom, so a button in the upper
  // half moves up by half of it and one in the lower half moves down by the same amount. A button
  // at the exact centre stays.
  EXPECT_DOUBLE_EQ(top->y(), 100 - unusedH / 2);
  EXPECT_DOUBLE_EQ(mid->y(), 480);
  EXPECT_DOUBLE_EQ(mid->x(), 320);
  EXPECT_DOUBLE_EQ(low->y(), 900 + unusedH / 2);
  EXPECT_DOUBLE_EQ(plain->y(), 100);
  EXPECT_DOUBLE_EQ(top->get("y0").asNumber(), top->y()) << "the start position is the placed one";
}

TEST_F(Buttons, StickyLooksWithAToggledImageAndLabelColours) {
  const std::string dir = "mirn2/core/interfaces/presets/default/images/";
  // Three pictures give three states: unselImg at rest, selImg while held and toggledImg once
  // switched on. The pressed colour and the offset are set as well, to show how the toggled image
  // changes their effect.
  auto t = newButton(nullptr, Table::make({{"x", 320}, {"y", 480}, {"w", 80}, {"h", 80}, {"buttonType", "toggle"},
                                           {"unselImgSrc", dir + "soundOn.png"}, {"selImgSrc", dir + "play.png"},
                                           {"toggledImgSrc", dir + "soundOff.png"}, {"touchOffset", Table::list({1, 2})},
                                           {"labelColor", Table::list({1, 0, 0})},
                                           {"selLabelColor", Table::list({0, 1, 0})}}));
  auto label = t->get("myLabel").obj();
  input::touchBegin(320, 480);
  EXPECT_TRUE(visible(t, "selImg"));
  EXPECT_EQ(t->x(), 320) << "a button with a toggled image never shows the pressed shift";
  input::touchEnd(320, 480);
  EXPECT_TRUE(pressed(t));
  EXPECT_TRUE(visible(t, "toggledImg"));
  EXPECT_FALSE(visible(t, "selImg"));
  EXPECT_FALSE(visible(t, "unselImg"));
  EXPECT_FLOAT_EQ(label->fill().color.r, 1) << "no pressed appearance, so the plain label colour";
  // The second tap goes back to the resting picture, so the toggled one lasts exactly as long as
  // the on state.
  input::tap(320, 480);
  EXPECT_FALSE(visible(t, "toggledImg"));
  EXPECT_TRUE(visible(t, "unselImg"));

  // Without an emboss colour the label takes the pressed colour while held.
  auto p = newButton(nullptr, Table::make({{"x", 100}, {"y", 100}, {"unselRectFillColor", Table::list({0.2, 0.2, 0.2})},
                                           {"selRectFillColor", Table::list({0.6, 0.6, 0.6})},
                                           {"labelColor", Table::list({1, 0, 0})},
                                           {"selLabelColor", Table::list({0, 1, 0})}}));
  auto pl = p->get("myLabel").obj();
  // The colour was given with three parts; the fourth is filled in on the button's stored
  // labelColor.
  EXPECT_EQ(p->get("labelColor").table()->get(4).asNumber(), 1) << "a missing alpha is set to 1";
  input::touchBegin(100, 100);
  EXPECT_FLOAT_EQ(pl->fill().color.g, 1);
  input::touchEnd(100, 100);
  EXPECT_FLOAT_EQ(pl->fill().color.r, 1);
  EXPECT_FLOAT_EQ(pl->fill().color.g, 0);

  // A preset button (which carries an emboss colour) keeps one label colour.
  auto q = presetPush(nullptr, "default", 320, 800, {}, {}, "Go", {},
                      Table::make({{"selLabelColor", Table::list({0, 1, 0})}}));
  auto ql = q->get("myLabel").obj();
  input::touchBegin(320, 800);
  EXPECT_FLOAT_EQ(ql->fill().color.g, 1);
  EXPECT_FLOAT_EQ(ql->fill().color.r, 1);
  input::touchEnd(320, 800);
}

TEST_F(Buttons, TextMethodsAndLabelPlacement) {
  auto b = presetPush(nullptr, "default", 320, 480, 200, 50, "Play");
  auto label = std::dynamic_pointer_cast<engine::TextObject>(b->get("myLabel").obj());
  ASSERT_TRUE(label);
  EXPECT_EQ(getText(b), "Play");
  EXPECT_EQ(label->y(), 1) << "the default preset's label offset";
  // A number is accepted and turned into text, both on the label and in what getText() returns.
  setText(b, 42);
  EXPECT_EQ(getText(b), "42");
  EXPECT_EQ(label->text(), "42");
  // The getter reports the colour stored on the button, so it is nil until one has been set.
  EXPECT_TRUE(getTextColor(b).isNil());
  auto red = Table::list({1, 0, 0, 1});
  setLabelColor(b, Value(red));
  EXPECT_EQ(getTextColor(b), Value(red));
  EXPECT_FLOAT_EQ(label->fill().color.g, 0);
  adjustLabelOffset(b, Table::list({5, 6}));
  EXPECT_EQ(label->x(), 5);
  EXPECT_EQ(label->y(), 6);
  // Without an argument the offset falls back to zero and does not keep the last one.
  adjustLabelOffset(b);
  EXPECT_EQ(label->x(), 0);

  // Label positions are relative to the button's centre: the left edge of a 200 wide button is
  // -100, and the label's left end is anchored there.
  auto l = presetPush(nullptr, "default", 320, 200, 200, 50, "L", {}, Table::make({{"labelHorizAlign", "left"}}));
  auto ll = l->get("myLabel").obj();
  EXPECT_EQ(ll->anchorX(), 0);
  EXPECT_EQ(ll->x(), -100);
  // On the right the edge is at 100, and the offset of -4 is added to it, giving 96.
  auto r = presetPush(nullptr, "default", 320, 300, 200, 50, "R", {},
                      Table::make({{"labelHorizAlign", "right"}, {"labelOffset", Table::list({-4, 0})}}));
  EXPECT_EQ(r->get("myLabel").obj()->anchorX(), 1);
  EXPECT_EQ(r->get("myLabel").obj()->x(), 96);

  setSelColor(b, Value(Table::list({0, 0, 1})));
  setUnselColor(b, Value(Table::list({0, 1, 0})));
  EXPECT_FLOAT_EQ(b->get("selRect").obj()->fill().color.b, 1);
  EXPECT_FLOAT_EQ(b->get("unselRect").obj()->fill().color.g, 1);

  // Other keys of the record go onto the group; display properties take effect.
  auto a = presetPush(nullptr, "default", 1, 2, {}, {}, "", {}, Table::make({{"alpha", 0.5}, {"row", 3}}));
  EXPECT_DOUBLE_EQ(a->alpha(), 0.5);
  EXPECT_EQ(a->get("row").asNumber(), 3);
}

TEST_F(Buttons, TheDynamicFormBuildsAndTouchesThroughEasyIFC) {
  auto ifc = easyIFC();
  ASSERT_TRUE(ifc);
  // The combined table and the buttons module share one catalogue and one touch function, so a
  // preset registered through either is seen by both.
  EXPECT_EQ(ifc->get("buttonPresetsCatalog"), Value(buttonPresetsCatalog()));
  EXPECT_EQ(ifc->get("touch"), buttonsModuleTable()->get("touch"));
  int releases = 0;
  // The first argument is the table that a method call would pass along. The nil parent and sizes
  // take the defaults, as the empty arguments do in the C++ form.
  Value b = ifc->get("presetPush").call({Value(ifc), Value(), Value("default"), Value(320), Value(480), Value(),
                                         Value(), Value("Go"), Value(engine::fn([&] { ++releases; return true; }))});
  ASSERT_TRUE(b.isObject());
  EXPECT_TRUE(b.obj()->listeners().has("touch", Value(ifc))) << "the table the call was made on listens";
  input::tap(320, 480);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(b.get("getText").call({b}).asString(), "Go");
  EXPECT_TRUE(b.get("isEnabled").call({b}).asBool());
  b.get("disable").call({b});
  EXPECT_DOUBLE_EQ(b.obj()->alpha(), 0.3);
  // isInBounds takes no library table, just a point and an object. Without an object it answers
  // false instead of failing.
  EXPECT_TRUE(ifc->get("isInBounds").call({Value(Table::make({{"x", 320}, {"y", 480}})), b}).asBool());
  EXPECT_FALSE(ifc->get("isInBounds").call({Value(Table::make({{"x", 0}, {"y", 0}})), b}).asBool());
  EXPECT_FALSE(ifc->get("isInBounds").call({Value(Table::make({{"x", 0}, {"y", 0}}))}).asBool());

  // A radio group through the dynamic form, read back with the plain getCurrentRadio.
  auto g = engine::newGroup(nullptr);
  Value r = ifc->get("presetRadio").call({Value(ifc), Value(engine::ObjRef(g)), Value("default_radio"), Value(100),
                                          Value(100), Value(40), Value(40)});
  // Switching the radio silently still makes it the group's current one, so the selection does not
  // depend on its callbacks.
  r.get("toggle").call({r, Value(true)});
  EXPECT_EQ(ifc->get("getCurrentRadio").call({Value(engine::ObjRef(g))}), r);
}

// A preset registered by name and a button built from it by name, both called on the library.
TEST_F(Buttons, ByNameAPresetIsAddedAndBuiltOnTheTableCalledOn) {
  auto lib = easyIFC();  // not the library's own table, which a null one would stand for
  lib->get("addButtonPreset").call({Value(lib), Value("byName"), Value(Table::make({{"labelSize", 31}}))});
  ASSERT_TRUE(buttonPresetsCatalog()->sub("byName"));
  EXPECT_EQ(buttonPresetsCatalog()->sub("byName")->num("labelSize"), 31);
  auto g = engine::newGroup(nullptr);
  Value b = lib->get("newButton").call(
      {Value(lib), Value(engine::ObjRef(g)), Value(Table::make({{"presetName", "byName"}, {"x", 50}, {"y", 60}}))});
  // The preset has no pictures or colours, just a label size, and that is enough to build a
  // button.
  ASSERT_TRUE(b.isObject());
  EXPECT_EQ(b.obj()->parent(), g);
  EXPECT_TRUE(b.obj()->listeners().has("touch", Value(lib)));
  EXPECT_DOUBLE_EQ(b.obj()->x(), 50);
  EXPECT_TRUE(b.get("setHighlight").call({b, Value(true)}).isNil());
  b.obj()->removeSelf();
  EXPECT_TRUE(b.get("isEnabled").call({b}).isNil()) << "a removed button's methods answer nil";
}

// Held with the mouse in the window, then disabled or put in edit mode: the touch is ignored,
// but its end still lets the press go (no callback), and once the button is usable again a
// drag that began elsewhere and ends on it is no press of it.
TEST(ButtonsInWindow, AHoldEndingWhileDisabledOrInEditModeLetsGoWithoutCallbacks) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  // Mouse input has to travel through a real window, so where none can be opened the test is
  // skipped, not failed.
  zvtest::WindowSession win;
  if (!win.ok()) GTEST_SKIP() << win.why();
  easyIFC();
  using W = zvtest::WindowSession;
  // stop makes the button ignore touches during the hold and restart undoes it, so both kinds of
  // blocking run through the same steps.
  struct Case {
    const char* how;
    std::function<void(const GroupRef&)> stop, restart;
  } cases[] = {
      {"disabled", [](const GroupRef& b) { disable(b); }, [](const GroupRef& b) { enable(b); }},
      {"in edit mode", [](const GroupRef& b) { b->set("editMode", true); },
       [](const GroupRef& b) { b->set("editMode", false); }},
  };
  for (const auto& c : cases) {
    Recorder rec;
    auto params = rec.all();
    for (auto [k, v] : std::initializer_list<std::pair<const char*, Value>>{
             {"x", 320}, {"y", 480}, {"unselRectFillColor", Value(Table::list({0.2, 0.2, 0.2}))},
             {"selRectFillColor", Value(Table::list({0.8, 0.8, 0.8}))}, {"touchOffset", Value(Table::list({4, 4}))}})
      params->set(k, v);
    auto b = newButton(nullptr, params);
    W::mouseButton(true, 320, 480);
    // Mouse events wait in the queue until a frame is run, so the press has no effect on the
    // button before this call.
    app.frame();
    ASSERT_TRUE(pressed(b)) << c.how;
    ASSERT_EQ(b->x(), 324) << "the pressed look";
    c.stop(b);
    // The motion and the release are handled in one frame while the button is blocked. They must
    // still clear the press, or the button would stay shifted and focused with no touch left to
    // end it.
    W::mouseMotion(330, 480);
    W::mouseButton(false, 330, 480);
    app.frame();
    EXPECT_FALSE(pressed(b)) << c.how;
    EXPECT_FALSE(b->get("isFocus").truthy()) << c.how;
    // The mouse acts as touch 1, so this is the focus taken by the press above.
    EXPECT_EQ(engine::focusOf(1), nullptr) << c.how;
    EXPECT_FALSE(b->get("selRect").obj()->isVisible()) << c.how;
    EXPECT_TRUE(b->get("unselRect").obj()->isVisible()) << c.how;
    EXPECT_EQ(b->x(), 320) << c.how << ": back at its start";
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress:began", "onEvent:began"})) << c.how;

    c.restart(b);
    // The press lands on an empty spot, so the button receives no began phase. Its release over
    // the button must then be ignored, even though it lies inside the bounds.
    W::mouseButton(true, 100, 100);
    W::mouseMotion(320, 480);
    W::mouseButton(false, 320, 480);
    app.frame();
    EXPECT_EQ(rec.calls.size(), 2u) << c.how << ": a drag from elsewhere is no press";
    W::mouseButton(true, 320, 480);
    W::mouseButton(false, 320, 480);
    app.frame();
    EXPECT_EQ(rec.calls.back(), "onEvent:ended") << c.how << ": a tap presses it again";
    // Removed before the recorder of this round goes out of scope, and so that the next case finds
    // a single button at this place.
    engine::removeObject(b);
  }
}
