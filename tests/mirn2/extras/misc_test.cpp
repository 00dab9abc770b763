// misc's interaction operations on the headless engine: alerts answered by function and by
// touch, the blocker's times on the virtual clock, the focus-keeping touch and drag handlers,
// the physics drag's joint, the shake and the underline.
#include "mirn2/extras/misc.h"

#include <gtest/gtest.h>

#include "engine/ui/alert.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/physics/physics.h"
#include "mirn2/core/functions.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/kit.h"

using namespace mirn::misc;
using engine::Args;
using engine::Table;
using engine::Value;
namespace al = engine::alert;
namespace input = engine::input;

namespace {
struct KitApp : zvtest::HeadlessApp {
  KitApp() {
    al::resetAlerts();
    mirn::init(Table::make({{"extras", Table::list({"misc"})}, {"external", Table::make()}}));
    zvtest::loadExtras({"misc"});
  }
  ~KitApp() { al::resetAlerts(); }
};

// A full-screen object beneath that counts the touches reaching it.
struct Beneath {
  int touches = 0;
  engine::ObjRef obj;
  Beneath() {
    obj = engine::newRect(nullptr, 320, 480, 640, 960);
    obj->addEventListener("touch", Value(engine::fn([this] { ++touches; return true; })));
  }
};

void pressDrawn(int index) {
  engine::Bounds b;
  ASSERT_TRUE(al::buttonBounds(index, b));
  input::tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 2);
}
}  // namespace

TEST(EasyAlert, ButtonsRunTheirFunctionsAndNothingElse) {
  KitApp app;
  EXPECT_TRUE(mirn::kit()->sub("misc"));
  std::vector<std::string> ran;
  Value h = easyAlert("Are You Sure?", "You can skip logging in.",
                      {{"Skip Anyways", [&] { ran.push_back("skip"); }}, {"Let Me Log In", nullptr}});
  ASSERT_TRUE(al::currentAlert());
  EXPECT_EQ(al::currentAlert()->buttons, (std::vector<std::string>{"Skip Anyways", "Let Me Log In"}));
  pressDrawn(2);  // the entry without a function only closes the alert
  app.frame();
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(al::cancelAlert(h));

  // Table form as the app calls it; a real touch on the first button.
  Value f = Value(engine::fn([&] { ran.push_back("login"); }));
  Value dyn = mirn::kit()->sub("misc")->get("easyAlert");
  dyn("Thanks for signing up!", "", Table::list({Value(Table::list({"Log In", f}))}));
  pressDrawn(1);
  app.frame();
  EXPECT_EQ(ran, std::vector<std::string>{"login"});

  // Default: one OK that does nothing; a cancelled alert runs nothing either.
  easyAlert("No Leaders", "");
  ASSERT_TRUE(al::currentAlert());
  EXPECT_EQ(al::currentAlert()->buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(al::pressAlertButton(1));
  Value c = easyAlert("Get Song?", "Add it?", {{"Yes", [&] { ran.push_back("yes"); }}, {"No Thanks", nullptr}});
  EXPECT_TRUE(al::cancelAlert(c));
  app.frame();
  EXPECT_EQ(ran.size(), 1u);
}

TEST(Blocker, SwallowsTouchesForItsTimeThenLetsThemThrough) {
  KitApp app;
  Beneath below;
  auto b = blockTouchesForDuration(3000);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->parent(), engine::stage());
  EXPECT_TRUE(b->get("myTimer").truthy());
  app.advance(400);
  EXPECT_DOUBLE_EQ(b->alpha(), 0.5);
  input::tap(100, 100);
  input::tap(600, 900);
  EXPECT_EQ(below.touches, 0);
  // Inserted later: above the blocker, and reached.
  int later = 0;
  auto top = engine::newRect(nullptr, 320, 480, 50, 50);
  top->addEventListener("touch", Value(engine::fn([&] { ++later; return true; })));
  input::tap(320, 480);
  EXPECT_EQ(later, 2);

  app.advance(2600);  // 3000: the fade begins
  EXPECT_TRUE(b->isValid());
  EXPECT_TRUE(b->get("myTimer").isNil());
  app.advance(200);  // 3200: still fading, still blocking
  EXPECT_TRUE(b->isValid());
  EXPECT_LT(b->alpha(), 0.5);
  input::tap(100, 100);
  EXPECT_EQ(below.touches, 0);
  app.advance(100);  // 3300: gone
  EXPECT_FALSE(b->isValid());
  input::tap(100, 100);
  EXPECT_EQ(below.touches, 2);
  stopBlocking(b);  // nothing once it has gone
}

TEST(Blocker, StopBlockingEarlyAndSubtle) {
  KitApp app;
  Beneath below;
  auto b = blockTouchesForDuration(3000, true);
  app.advance(1000);
  EXPECT_EQ(b->alpha(), 0) << "subtle stays invisible";
  input::tap(10, 10);
  EXPECT_EQ(below.touches, 0) << "and still swallows";
  stopBlocking(b);
  EXPECT_TRUE(b->get("myTimer").isNil());
  stopBlocking(b);  // a second fade during the first finds it gone and does nothing more
  app.advance(200);
  EXPECT_TRUE(b->isValid());
  app.advance(100);
  EXPECT_FALSE(b->isValid());
  app.advance(3000);  // the cancelled stop timer never fires on the removed blocker
  input::tap(10, 10);
  EXPECT_EQ(below.touches, 2);

  // The largest number: only stopBlocking ends it.
  auto forever = blockTouchesForDuration(std::numeric_limits<double>::max());
  app.advance(5000);
  EXPECT_TRUE(forever->isValid());
  Value(forever).get("stopBlocking")(forever);
  app.advance(300);
  EXPECT_FALSE(forever->isValid());
}

TEST(SmartTouch, FocusInBoundsAndAnswers) {
  KitApp app;
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  std::vector<std::pair<std::string, Value>> seen;
  Value answer;  // what the listener gives
  addSmartTouch(obj, Table::make({{"retval", true}, {"listener", Value(engine::fn([&](const Args& a) {
                                     seen.emplace_back(a[1].get("phase").asString(), a[1].get("inBounds"));
                                     EXPECT_TRUE(a[0].obj() == obj);
                                     return answer;
                                   }))}}));
  int reachedRuntime = 0;
  Value rt = Value(engine::fn([&] { ++reachedRuntime; }));
  engine::runtime().add("touch", rt);
  // A listener answering nothing, with retval true: handled, so the runtime never hears it.
  input::touchBegin(100, 100);
  EXPECT_TRUE(obj->get("isFocus").truthy());
  EXPECT_EQ(engine::focusOf(1), obj);
  input::touchMove(110, 110);
  input::touchEnd(300, 300);  // ended outside
  EXPECT_EQ(reachedRuntime, 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].second.isNil());
  EXPECT_EQ(seen[1].second, Value(true));
  EXPECT_EQ(seen[2].second, Value(false));
  EXPECT_FALSE(obj->get("isFocus").truthy());
  EXPECT_EQ(engine::focusOf(1), nullptr);

  // Began elsewhere, ended on obj: no inBounds and no focus change.
  seen.clear();
  input::touchBegin(400, 400, 2);
  input::touchEnd(100, 100, 2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].second.isNil());
  EXPECT_FALSE(obj->get("isFocus").truthy());

  // A cancelled touch releases the focus it took.
  input::touchBegin(100, 100, 3);
  input::touchCancel(100, 100, 3);
  EXPECT_FALSE(obj->get("isFocus").truthy());
  EXPECT_EQ(engine::focusOf(3), nullptr);

  // Without retval the answer is false and the touch goes on to the runtime.
  int before = reachedRuntime;
  addSmartTouch(obj);  // replaces the handler
  input::touchBegin(100, 100, 4);
  EXPECT_EQ(reachedRuntime, before + 1);
  engine::runtime().remove("touch", rt);
}

TEST(SmartDrag, MovesByTheTouchOffsetAndReportsInOrder) {
  KitApp app;
  auto back = engine::newRect(nullptr, 300, 300, 20, 20);
  auto obj = engine::newRect(nullptr, 200, 300, 60, 60);
  engine::stage()->insertAt(1, obj);  // at the bottom, to see toFront
  std::vector<std::string> order;
  obj->set("onDragged", Value(engine::fn([&](const Args& a) {
             order.push_back("m:dragged:" + a[1].get("phase").asString() + ":" + a[1].get("dx").toString());
           })));
  obj->set("onDropped", Value(engine::fn([&](const Args& a) { order.push_back("m:dropped"); })));
  Value onD = Value(engine::fn([&](const Args& a) { order.push_back("p:dragged:" + a[0].get("dy").toString()); }));
  Value onP = Value(engine::fn([&](const Args& a) {
    order.push_back("p:dropped");
    EXPECT_TRUE(a[0].get("obj").obj() == obj);
  }));
  mirn::listen("onDragged", onD);
  mirn::listen("onDropped", onP);
  Value lastEvent;
  addSmartDrag(obj, Table::make({{"toFront", true}, {"listener", Value(engine::fn([&](const Args& a) {
                                   order.push_back("l");
                                   lastEvent = a[1];
                                 }))}}));
  input::touchBegin(200, 300);
  EXPECT_EQ(engine::stage()->child(engine::stage()->numChildren()), obj);
  obj->setPosition(0, 0);  // moved behind the drag's back: the drag still goes from where it began
  input::touchMove(207, 301);
  input::touchEnd(230, 310);  // the moves between were skipped
  EXPECT_EQ(obj->x(), 230);
  EXPECT_EQ(obj->y(), 310);
  EXPECT_EQ(lastEvent.get("dx"), Value(30));
  EXPECT_EQ(lastEvent.get("dy"), Value(10));
  EXPECT_EQ(order, (std::vector<std::string>{"m:dragged:began:0", "p:dragged:0", "l", "m:dragged:moved:7",
                                             "p:dragged:1", "l", "m:dragged:ended:30", "m:dropped", "p:dragged:10",
                                             "p:dropped", "l"}));
  EXPECT_EQ(engine::focusOf(1), nullptr);
  mirn::ignore("onDragged", onD);
  mirn::ignore("onDropped", onP);
  (void)back;
}

TEST(PhysicsDrag, JointFromBeganToEndedAndTheListenersAnswer) {
  KitApp app;
  engine::physics::start();
  engine::physics::setGravity(0, 0);
  auto obj = engine::newRect(nullptr, 200, 200, 40, 40);
  ASSERT_TRUE(engine::physics::addBody(obj, "dynamic", Table::make()));
  int drops = 0;
  Value onP = Value(engine::fn([&](const Args& a) {
    ++drops;
    EXPECT_TRUE(a[0].get("dx").isNil());
  }));
  mirn::listen("onDropped", onP);
  addPhysicsDrag(obj, Table::make({{"retval", true}, {"force", 1000}, {"listener", Value(engine::fn([] { return Value(); }))}}));
  int reachedRuntime = 0;
  Value rt = Value(engine::fn([&] { ++reachedRuntime; }));
  engine::runtime().add("touch", rt);
  input::touchBegin(210, 200);
  EXPECT_TRUE(obj->get("tempJoint").truthy());
  input::touchMove(300, 200);
  app.advance(500);
  EXPECT_GT(obj->x(), 230) << "the joint pulls the body towards the finger";
  input::touchEnd(300, 200);
  EXPECT_TRUE(obj->get("tempJoint").isNil());
  EXPECT_FALSE(obj->get("isFocus").truthy());
  EXPECT_EQ(drops, 1);
  // The listener's own nil answer stands, retval aside (later phases go to the focus only).
  EXPECT_EQ(reachedRuntime, 1);
  engine::runtime().remove("touch", rt);
  mirn::ignore("onDropped", onP);
  engine::physics::stop();
}

TEST(EasyShake, OffsetsShrinkAndTheFirstPositionComesBack) {
  KitApp app;
  auto obj = engine::newRect(nullptr, 100, 200, 10, 10);
  int done = 0;
  easyShake(obj, 0, 1000, std::nullopt, Value(engine::fn([&] { ++done; })));
  app.advance(500);
  EXPECT_DOUBLE_EQ(obj->x(), 100.5);
  EXPECT_DOUBLE_EQ(obj->y(), 200.5);
  app.advance(600);
  EXPECT_EQ(obj->x(), 100);
  EXPECT_EQ(obj->y(), 200);
  EXPECT_EQ(done, 1);

  // A real shake stays within ±amplitude/2 (+1) and narrows.
  easyShake(obj, 100, 1000);
  double early = 0, late = 0;
  for (int i = 0; i < 10; ++i) {
    app.advance(33.4);
    early = std::max(early, std::abs(obj->x() - 100));
  }
  app.advance(500);
  for (int i = 0; i < 5; ++i) {
    app.advance(33.4);
    late = std::max(late, std::abs(obj->x() - 100));
  }
  EXPECT_LE(early, 51);
  EXPECT_LE(late, 16);
  app.advance(500);

  // Moved between shakes: the second shake still returns to the first position.
  obj->setPosition(300, 300);
  mirn::kit()->sub("misc")->get("easyShake")(obj, 20, 200, 100);
  app.advance(150);
  EXPECT_NEAR(obj->x(), 300, 11);
  app.advance(300);
  EXPECT_EQ(obj->x(), 100);
  EXPECT_EQ(obj->y(), 200);

  // A removed object neither moves nor calls back.
  easyShake(obj, 10, 300, std::nullopt, Value(engine::fn([&] { ++done; })));
  engine::removeObject(obj);
  app.advance(500);
  EXPECT_EQ(done, 1);
}

TEST(EasyUnderline, UnderTheLabel) {
  KitApp app;
  auto g = engine::newGroup(nullptr);
  auto label = engine::newRect(g, 320, 400, 200, 30);
  auto line = easyUnderline(label, Table::list({0.5, 0.5, 0.5}), 2, 0, -4);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->parent(), g);
  auto* l = static_cast<engine::LineObject*>(line.get());
  auto pts = l->points();
  ASSERT_GE(pts.size(), 4u);
  double x1, y1, x2, y2;
  line->localToContent(pts[0], pts[1], x1, y1);
  line->localToContent(pts[2], pts[3], x2, y2);
  EXPECT_DOUBLE_EQ(x1, 220);
  EXPECT_DOUBLE_EQ(x2, 420);
  EXPECT_DOUBLE_EQ(y1, 400 + 15 + 2 - 4);
  EXPECT_EQ(line->strokeWidth(), 2);
  EXPECT_FLOAT_EQ(line->stroke().color.r, 0.5f);
}
