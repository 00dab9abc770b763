// The one-touch and two-touch tap zones on the headless engine: posted copies of the touch
// events, one moved per frame and zone, sleeping, keys, destroy, and the two halves.
#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/easyInputs/oneTouch.h"
#include "mirn2/extras/easyInputs/twoStick.h"
#include "mirn2/extras/easyInputs/twoTouch.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/kit.h"
#include "support/window.h"

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace input = engine::input;

namespace {
// The base class is constructed first, so the engine is running before init and the extras are
// loaded. Each test makes its own as a local and starts from a new engine.
struct KitApp : zvtest::HeadlessApp {
  KitApp() {
    mirn::init(Table::make({{"extras", Table::list({"easyInputs/oneTouch", "easyInputs/twoTouch"})},
                            {"external", Table::make()}}));
    zvtest::loadExtras({"easyInputs/oneTouch", "easyInputs/twoTouch"});
  }
};

// Every event of one name heard on the bus.
struct Heard {
  // Listening lasts as long as the object. It must be declared after the app, so that its
  // destructor takes the listener off while the engine still exists.
  std::string name;
  std::vector<TableRef> events;
  Value fnv;
  explicit Heard(std::string n) : name(std::move(n)) {
    // The listener holds this object's address, so a copy or a move would leave it writing to the
    // old place. The member name is used from here on, as the parameter has been moved from.
    fnv = Value(engine::fn([this](const Args& a) { events.push_back(a[0].table()); }));
    mirn::listen(name, fnv);
  }
  ~Heard() { mirn::ignore(name, fnv); }
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e->str("phase"));
    return out;
  }
};

// The helper's methods are fields that expect the helper itself as first argument.
void call(const engine::GroupRef& helper, const char* method) { helper->get(method).call({Value(helper)}); }
}  // namespace

TEST(OneTouch, PostsCopiesWithOneMovedPerFrame) {
  KitApp app;
  ASSERT_TRUE(mirn::kit()->sub("easyInputs"));
  EXPECT_TRUE(mirn::kit()->sub("easyInputs")->sub("oneTouch"));
  EXPECT_TRUE(mirn::kit()->sub("easyInputs")->sub("twoTouch"));
  auto layer = engine::newGroup(nullptr);
  auto helper = mirn::easyInputs::oneTouch::create(layer);
  EXPECT_EQ(helper->parent(), layer);
  auto proxy = helper->get("proxy").obj();
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->width(), 640);
  EXPECT_EQ(proxy->height(), 960);
  EXPECT_EQ(proxy->alpha(), 0);
  EXPECT_EQ(proxy->get("sleeping"), Value(false));
  // Something beneath still hears the touches: the zone never consumes them.
  int beneath = 0;
  auto under = engine::newRect(nullptr, 320, 480, 640, 960);
  // Children count from 1, so this puts the rectangle at the very back, under the zone. Its
  // listener returns nothing and so consumes nothing.
  engine::stage()->insertAt(1, under);
  under->addEventListener("touch", Value(engine::fn([&] { ++beneath; })));

  Heard h("onOneTouch");
  app.frame();
  // This gives the touch a time other than zero, which the copy must carry.
  app.advance(5);
  input::touchBegin(100, 200);
  input::touchMove(110, 200);  // same frame as began: dropped
  EXPECT_EQ(engine::focusOf(1), proxy);
  // A new frame lets one moved through again. Before it, the began has already used up the frame
  // for moves.
  app.frame();
  input::touchMove(120, 210);  // first moved of the frame
  input::touchMove(130, 220);  // second: dropped
  // The limit belongs to the zone and not to the finger, so a second finger gets no moved of its
  // own in this frame.
  input::touchMove(300, 300, 2);  // another finger, same frame: dropped
  input::touchEnd(130, 220);   // an ended in the same frame is still posted
  EXPECT_EQ(h.phases(), (std::vector<std::string>{"began", "moved", "ended"}));
  EXPECT_EQ(beneath, 2) << "began and ended reach what lies beneath; moves go to the focus";
  // The zone takes the focus for the finger on began and must give it back on ended, or later
  // touches would go on reaching it alone.
  EXPECT_EQ(engine::focusOf(1), nullptr);

  // This reference points into the vector and stays good only while no further event is heard.
  auto& began = h.events[0];
  EXPECT_EQ(began->str("name"), "onOneTouch");
  EXPECT_EQ(began->num("x"), 100);
  EXPECT_EQ(began->num("y"), 200);
  EXPECT_EQ(began->num("xStart"), 100);
  EXPECT_EQ(began->num("id"), 1);
  EXPECT_EQ(began->num("time"), 5) << "the touch's own time";
  EXPECT_TRUE(began->get("target").obj() == proxy);
  EXPECT_EQ(h.events[1]->num("x"), 120);
  // The move itself is at y = 210; the start position is still that of the began.
  EXPECT_EQ(h.events[1]->num("yStart"), 200);
}

TEST(OneTouch, SleepWakeKeysAndDestroy) {
  KitApp app;
  auto helper = mirn::easyInputs::oneTouch::create(nullptr, Table::make({{"keyboardEn", true}, {"debugEn", true},
                                                                       {"eventName", "onTap"}}));
  auto proxy = helper->get("proxy").obj();
  // The zone, invisible by default, is shown at a quarter strength with debugEn.
  EXPECT_DOUBLE_EQ(proxy->alpha(), 0.25);
  Heard h("onTap");
  call(helper, "sleep");
  input::touchBegin(10, 10);
  EXPECT_TRUE(h.events.empty());
  EXPECT_EQ(engine::focusOf(1), nullptr) << "a sleeping zone takes no focus";
  input::key("w", "down");
  EXPECT_TRUE(h.events.empty());
  call(helper, "wake");
  // The ended doesn't depend on a began having been posted, so a listener must cope with an ended
  // that stands alone.
  input::touchEnd(10, 10);  // began asleep, ends awake: the ended is posted
  EXPECT_EQ(h.phases(), std::vector<std::string>{"ended"});

  // Keys: "up" acts as a touch, with pressed following it; the key is never consumed.
  EXPECT_FALSE(input::key("up", "down"));
  // A key press sets the same pressed state as a touch, and the release clears it.
  EXPECT_EQ(helper->get("getPressed").call({Value(helper)}), Value(true));
  EXPECT_EQ(proxy->fill().color.g, 1) << "debug shows the press in white";
  // This key adds nothing to the list of phases checked below.
  input::key("x", "down");  // not one of its keys
  input::key("up", "up");
  EXPECT_EQ(helper->get("getPressed").call({Value(helper)}), Value(false));
  EXPECT_EQ(proxy->fill().color.g, 0);
  ASSERT_EQ(h.phases(), (std::vector<std::string>{"ended", "began", "ended"}));
  // Index 1 is the began from the key, after the lone ended at index 0. It carries keyName in
  // place of a position.
  auto& k = h.events[1];
  EXPECT_EQ(k->str("name"), "onTap");
  EXPECT_EQ(k->str("keyName"), "up");
  EXPECT_TRUE(k->get("x").isNil());

  call(helper, "destroy");
  EXPECT_TRUE(helper->get("destroy").isNil()) << "destroy runs once";
  input::key("w", "down");
  // The three are the lone ended and the key's began and ended. The tap that follows adds two
  // more, since destroy takes off the key listener but not the zone's touch handling.
  EXPECT_EQ(h.events.size(), 3u) << "no key listener after destroy";
  input::tap(50, 50);
  EXPECT_EQ(h.events.size(), 5u) << "the touch handling stays until the group goes";
}

// The schemes by name: a first argument that is no group stands for the stage, the params are
// read, and twoStick's create answers nothing while its destroy removes what it made.
TEST(OneTouch, SchemesByName) {
  KitApp app;
  // The wrong type in first place must not shift the arguments: the params are still read from the
  // second, as the alpha of 0.25 shows.
  Value helper = mirn::kit()->sub("easyInputs")->sub("oneTouch")->get("create").call(
      {Value("no group"), Value(Table::make({{"debugEn", true}}))});
  ASSERT_TRUE(helper.isObject());
  EXPECT_EQ(helper.obj()->parent(), engine::stage());
  EXPECT_DOUBLE_EQ(helper.get("proxy").obj()->alpha(), 0.25);

  auto two = mirn::easyInputs::twoStick::moduleTable();
  auto layer = engine::newGroup(nullptr);
  // Nil comes back although the group was made, so it has to be fetched as the layer's first
  // child.
  EXPECT_TRUE(two->get("create").call({Value(engine::ObjRef(layer))}).isNil());
  ASSERT_EQ(layer->numChildren(), 1);
  auto made = layer->child(1);
  two->get("destroy").call();
  EXPECT_FALSE(made->isValid());
}

TEST(OneTouch, RemoteTapAndRemovalRunsDestroy) {
  KitApp app;
  auto helper = mirn::easyInputs::oneTouch::create(nullptr, Table::make({{"appleTVEn", true}, {"debugEn", true}}));
  auto proxy = helper->get("proxy").obj();
  Heard h("onOneTouch");
  // The remote's button posts one began for a down and up together, with no ended. The pressed
  // state stays true after the release, and only the white fill goes back, within 150 ms.
  input::key("buttonZ", "down");
  input::key("buttonZ", "up");
  EXPECT_EQ(h.phases(), std::vector<std::string>{"began"});
  EXPECT_EQ(helper->get("getPressed").call({Value(helper)}), Value(true));
  EXPECT_EQ(proxy->fill().color.g, 1);
  app.advance(150);
  EXPECT_EQ(proxy->fill().color.g, 0);
  // The zone object itself is registered as the key listener, so it is what the runtime is asked
  // about.
  EXPECT_TRUE(engine::runtime().has("key", Value(proxy)));
  engine::removeObject(helper);
  EXPECT_FALSE(engine::runtime().has("key", Value(proxy))) << "removing the group ran destroy";
}

TEST(TwoTouch, HalvesPostTheirOwnEventsAndThinOnTheirOwn) {
  KitApp app;
  auto helper = mirn::easyInputs::twoTouch::create(nullptr, Table::make({{"keyboardEn", true}}));
  auto left = helper->get("left").obj(), right = helper->get("right").obj();
  ASSERT_TRUE(left && right);
  // The halves are placed by their centres: 160 and 480 with a width of 320 cover 0 to 320 and 320
  // to 640.
  EXPECT_EQ(left->x(), 160);
  EXPECT_EQ(right->x(), 480);
  EXPECT_EQ(left->width(), 320);
  EXPECT_EQ(left->height(), 960);
  EXPECT_EQ(left->get("myEventName"), Value("onTwoTouchLeft"));
  EXPECT_EQ(right->get("myFill").get(1), Value(1));
  Heard l("onTwoTouchLeft"), r("onTwoTouchRight");
  app.frame();
  input::touchBegin(100, 500, 1);
  input::touchBegin(500, 500, 2);
  app.frame();
  input::touchMove(110, 500, 1);
  input::touchMove(510, 500, 2);  // the other zone's first moved of this frame
  // This is the left zone's second moved in the frame and is dropped. The right zone's move before
  // it got through, so each half keeps its own count.
  input::touchMove(120, 500, 1);
  EXPECT_EQ(l.phases(), (std::vector<std::string>{"began", "moved"}));
  EXPECT_EQ(r.phases(), (std::vector<std::string>{"began", "moved"}));
  EXPECT_TRUE(l.events[0]->get("target").obj() == left);

  input::key("d", "down");
  // A key's up posts an ended even though no down came before it.
  input::key("left", "up");
  EXPECT_EQ(r.phases().back(), "began");
  EXPECT_EQ(l.phases().back(), "ended");
  call(helper, "sleep");
  // While the helper sleeps, neither the finger's ended nor the key is posted. The left half stays
  // at three events: began, moved and ended.
  input::touchEnd(120, 500, 1);
  input::key("a", "down");
  EXPECT_EQ(l.events.size(), 3u);
  call(helper, "wake");
  input::touchEnd(510, 500, 2);
  EXPECT_EQ(r.phases().back(), "ended");
  call(helper, "destroy");
  EXPECT_FALSE(engine::runtime().has("key", Value(left)));
  EXPECT_FALSE(engine::runtime().has("key", Value(right)));
}

// Fingers and keys as the window sends them.
struct ZonesInWindow : ::testing::Test {
  // The app is declared before the window session, so it is constructed first and destroyed last.
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  zvtest::WindowSession win;
  void SetUp() override {
    // Skipping in SetUp also skips the test body, so machines that can't open a window don't fail
    // here.
    if (!win.ok()) GTEST_SKIP() << win.why();
    mirn::init(Table::make({{"extras", Table::list({"easyInputs/oneTouch", "easyInputs/twoTouch"})},
                            {"external", Table::make()}}));
  }
};

TEST_F(ZonesInWindow, TwoTouchZonesTakeAFingerEach) {
  auto helper = mirn::easyInputs::twoTouch::create();
  Heard l("onTwoTouchLeft"), r("onTwoTouchRight");
  zvtest::WindowSession::finger(SDL_FINGERDOWN, 21, 100, 500);
  zvtest::WindowSession::finger(SDL_FINGERDOWN, 22, 500, 500);
  // The events sent to the window are handled by the next frame, so the downs and ups each need a
  // frame of their own.
  app.frame();
  zvtest::WindowSession::finger(SDL_FINGERUP, 21, 100, 500);
  zvtest::WindowSession::finger(SDL_FINGERUP, 22, 500, 500);
  app.frame();
  EXPECT_EQ(l.phases(), (std::vector<std::string>{"began", "ended"}));
  EXPECT_EQ(r.phases(), (std::vector<std::string>{"began", "ended"})) << "the second finger is delivered";
  EXPECT_TRUE(engine::input::multitouch());
}

TEST_F(ZonesInWindow, AHeldKeyPressesOnceThoughTheWindowRepeatsItsDown) {
  // Both helpers live at once and listen to different keys: w for the single zone, d for the right
  // half. The two exact lists at the end also show that neither answers the other's key.
  auto one = mirn::easyInputs::oneTouch::create(nullptr, Table::make({{"keyboardEn", true}}));
  auto two = mirn::easyInputs::twoTouch::create(nullptr, Table::make({{"keyboardEn", true}}));
  Heard tap("onOneTouch"), right("onTwoTouchRight");
  for (SDL_Keycode k : {SDLK_w, SDLK_d}) {
    zvtest::WindowSession::key(k, true);
    // The last argument marks the event as a repeat. Four downs reach the window for each key, and
    // only the first may post a began.
    for (int i = 0; i < 3; ++i) zvtest::WindowSession::key(k, true, KMOD_NONE, true);
    app.frame();
    if (k == SDLK_w) { EXPECT_EQ(one->get("getPressed").call({Value(one)}), Value(true)); }
    zvtest::WindowSession::key(k, false);
    app.frame();
  }
  EXPECT_EQ(tap.phases(), (std::vector<std::string>{"began", "ended"}));
  EXPECT_EQ(right.phases(), (std::vector<std::string>{"began", "ended"}));
}
