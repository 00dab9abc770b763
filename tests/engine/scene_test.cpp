// The scene manager on the virtual clock: event order and phases, params, effect positions
// and alphas, exact end times, queued changes, removal, overlays and touch blocking, and
// listeners that throw.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/ui/scene.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;
namespace sc = engine::scene;

namespace {

// Every event any recording scene hears, as "name:event" or "name:event.phase".
std::vector<std::string> journal;
// Touches that reached each scene's button.
std::map<std::string, int> touches;

// A scene that records its events and, on create, puts a 200 x 200 button in its view at
// (x, y) that counts the touches it gets.
void registerRecording(const std::string& name, double x = 320, double y = 480) {
  sc::registerScene(name, [name, x, y] {
    auto s = sc::newScene();
    std::weak_ptr<sc::Scene> weak = s;
    for (const char* ev : {"create", "show", "hide", "destroy"}) {
      s->addEventListener(ev, [name, weak, x, y](const TableRef& e) {
        std::string line = name + ":" + e->str("name");
        if (e->has("phase")) line += "." + e->str("phase");
        journal.push_back(line);
        auto self = weak.lock();
        if (e->str("name") == "create" && self && self->view()) {
          auto r = newRect(self->view(), x, y, 200, 200);
          r->addEventListener("touch", Value(fn([name](const Args& a) {
            if (a[0].get("phase").asString() == "began") touches[name]++;
            return Value(true);
          })));
        }
      });
    }
    return s;
  });
}

class SceneTest : public ::testing::Test {
 protected:
  // 40 fps: frames fall on whole multiples of 25 ms, so mid-way samples land on frames.
  SceneTest() : app(options()) {
    journal.clear();
    touches.clear();
    for (const char* n : {"scenes/a", "scenes/b", "scenes/c"}) registerRecording(n);
    registerRecording("scenes/popup", 100, 100);
  }
  static zvtest::HeadlessOptions options() {
    zvtest::HeadlessOptions o;
    o.fps = 40;
    o.render = false;
    return o;
  }
  ~SceneTest() override { sc::reset(); }
  std::vector<std::string> take() { return std::exchange(journal, {}); }
  GroupRef view(const char* n) { return sc::getScene(n)->view(); }
  zvtest::HeadlessApp app;
};

using Lines = std::vector<std::string>;

TEST_F(SceneTest, EventOrderOnFirstAndReturnVisits) {
  EXPECT_TRUE(sc::gotoScene("scenes/a"));  // no effect: the whole change happens in the call
  EXPECT_EQ(take(), (Lines{"scenes/a:create", "scenes/a:show.will", "scenes/a:show.did"}));

  ASSERT_TRUE(sc::gotoScene("scenes/b", {.effect = "slideLeft", .time = 500}));
  EXPECT_EQ(take(), (Lines{"scenes/a:hide.will", "scenes/b:create", "scenes/b:show.will"}));
  app.advance(500);
  EXPECT_EQ(take(), (Lines{"scenes/a:hide.did", "scenes/b:show.did"}));

  // Back to a kept scene: no second create.
  sc::gotoScene("scenes/a", {.effect = "slideRight", .time = 500});
  app.advance(500);
  EXPECT_EQ(take(), (Lines{"scenes/b:hide.will", "scenes/a:show.will", "scenes/b:hide.did", "scenes/a:show.did"}));
  EXPECT_EQ(sc::getSceneName("current"), "scenes/a");
  EXPECT_EQ(sc::getSceneName("previous"), "scenes/b");
  EXPECT_TRUE(view("scenes/a")->isVisible());
  EXPECT_FALSE(view("scenes/b")->isVisible());

  // Going to the current scene, or to a scene nobody registered, changes nothing.
  {
    zvtest::LogCapture log;
    EXPECT_FALSE(sc::gotoScene("scenes/a"));
    EXPECT_FALSE(sc::gotoScene("scenes/nowhere"));
    EXPECT_EQ(log.lines.size(), 2u);
  }
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(sc::getSceneName("current"), "scenes/a");
}

TEST_F(SceneTest, ParamsReachCreateAndShow) {
  std::vector<Value> seen;
  sc::registerScene("scenes/p", [&] {
    auto s = sc::newScene();
    for (const char* ev : {"create", "show", "hide"})
      s->addEventListener(ev, [&](const TableRef& e) { seen.push_back(e->get("params")); });
    return s;
  });
  auto first = Table::make({{"song", 7}});
  sc::gotoScene("scenes/p", {.effect = "crossFade", .time = 300, .params = first});
  app.advance(300);
  ASSERT_EQ(seen.size(), 3u);  // create, show will, show did
  for (auto& v : seen) EXPECT_EQ(v, Value(first));

  sc::gotoScene("scenes/a");
  seen.clear();
  auto second = Table::make({{"song", 8}});
  sc::gotoScene("scenes/p", sc::optionsFrom(Table::make({{"params", second}})));
  ASSERT_EQ(seen.size(), 2u);  // show will and did; no second create
  EXPECT_EQ(seen[0], Value(second));
  EXPECT_EQ(seen[1], Value(second));
}

TEST_F(SceneTest, EffectPositionsAndAlphasMidWayAndAtTheEnd) {
  struct Sample {
    double at;              // ms after the change began
    double inX, inY, inA;   // incoming view
    double outX, outY, outA;
  };
  struct Case {
    const char* effect;
    std::vector<Sample> samples;
  };
  const Case cases[] = {
      {"slideLeft", {{250, 320, 0, 1, -320, 0, 1}, {375, 160, 0, 1, -480, 0, 1}}},
      {"slideRight", {{250, -320, 0, 1, 320, 0, 1}}},
      {"slideUp", {{250, 0, 480, 1, 0, -480, 1}}},
      {"fromRight", {{250, 320, 0, 1, 0, 0, 1}}},
      {"crossFade", {{125, 0, 0, 0.25, 0, 0, 0.75}, {250, 0, 0, 0.5, 0, 0, 0.5}}},
      // Out first, then in.
      {"fade", {{125, 0, 0, 0, 0, 0, 0.5}, {250, 0, 0, 0, 0, 0, 0}, {375, 0, 0, 0.5, 0, 0, 0}}},
  };
  sc::gotoScene("scenes/a");
  const char* from = "scenes/a";
  for (auto& c : cases) {
    const char* to = std::string(from) == "scenes/a" ? "scenes/b" : "scenes/a";
    ASSERT_TRUE(sc::gotoScene(to, {.effect = c.effect, .time = 500}));
    double t = 0;
    for (auto& s : c.samples) {
      app.advance(s.at - t);
      t = s.at;
      auto in = view(to), out = view(from);
      EXPECT_NEAR(in->x(), s.inX, 1e-9) << c.effect << " at " << s.at;
      EXPECT_NEAR(in->y(), s.inY, 1e-9) << c.effect << " at " << s.at;
      EXPECT_NEAR(in->alpha(), s.inA, 1e-9) << c.effect << " at " << s.at;
      EXPECT_NEAR(out->x(), s.outX, 1e-9) << c.effect << " at " << s.at;
      EXPECT_NEAR(out->y(), s.outY, 1e-9) << c.effect << " at " << s.at;
      EXPECT_NEAR(out->alpha(), s.outA, 1e-9) << c.effect << " at " << s.at;
      EXPECT_TRUE(in->isVisible() && out->isVisible()) << c.effect;
    }
    app.advance(500 - t);
    auto in = view(to), out = view(from);
    EXPECT_EQ(in->x(), 0) << c.effect;
    EXPECT_EQ(in->y(), 0) << c.effect;
    EXPECT_EQ(in->alpha(), 1) << c.effect;
    EXPECT_TRUE(in->isVisible()) << c.effect;
    EXPECT_FALSE(out->isVisible()) << c.effect;
    EXPECT_EQ(out->x(), 0) << c.effect;  // kept at rest for its next showing
    from = to;
  }
}

TEST(SceneTiming, HalfSecondChangeEndsAtExactly500ms) {
  zvtest::HeadlessApp app({.fps = 30, .render = false});  // 30 fps: no frame falls on 500 ms
  journal.clear();
  registerRecording("scenes/a");
  registerRecording("scenes/b");
  sc::gotoScene("scenes/a");
  app.advance(10);
  double didAt = -1;
  sc::registerScene("scenes/t", [&] {
    auto s = sc::newScene();
    s->addEventListener("show", [&](const TableRef& e) {
      if (e->str("phase") == "did") didAt = nowMs();
    });
    return s;
  });
  double began = nowMs();
  sc::gotoScene("scenes/t", {.effect = "slideLeft", .time = 500});
  app.advance(499.5);
  EXPECT_EQ(didAt, -1);
  EXPECT_GT(sc::getScene("scenes/t")->view()->x(), 0);
  app.advance(1);
  EXPECT_DOUBLE_EQ(didAt, began + 500);
  EXPECT_EQ(sc::getScene("scenes/t")->view()->x(), 0);
  sc::reset();
}

TEST_F(SceneTest, ChangesAskedForDuringAChangeRunInOrderAfterIt) {
  sc::gotoScene("scenes/a");
  take();
  sc::gotoScene("scenes/b", {.effect = "slideLeft", .time = 500});
  app.advance(100);
  EXPECT_TRUE(sc::gotoScene("scenes/c", {.effect = "crossFade", .time = 200}));  // queued
  EXPECT_EQ(sc::getSceneName("current"), "scenes/b");
  app.advance(400);  // b's change ends, c's begins at once
  EXPECT_EQ(take(), (Lines{"scenes/a:hide.will", "scenes/b:create", "scenes/b:show.will", "scenes/a:hide.did",
                           "scenes/b:show.did", "scenes/b:hide.will", "scenes/c:create", "scenes/c:show.will"}));
  EXPECT_EQ(sc::getSceneName("current"), "scenes/c");
  EXPECT_EQ(sc::getSceneName("previous"), "scenes/b");
  app.advance(200);
  EXPECT_EQ(take(), (Lines{"scenes/b:hide.did", "scenes/c:show.did"}));

  // A change asked for by a did listener also waits for the change to end first.
  bool asked = false;
  sc::getScene("scenes/a")->addEventListener("show", [&](const TableRef& e) {
    if (e->str("phase") == "did" && !asked) {
      asked = true;
      sc::gotoScene("scenes/b");
    }
  });
  sc::gotoScene("scenes/a");
  EXPECT_EQ(take(), (Lines{"scenes/c:hide.will", "scenes/a:show.will", "scenes/c:hide.did", "scenes/a:show.did",
                           "scenes/a:hide.will", "scenes/b:show.will", "scenes/a:hide.did", "scenes/b:show.did"}));
  EXPECT_EQ(sc::getSceneName("current"), "scenes/b");
}

TEST_F(SceneTest, TouchesAreBlockedDuringAChange) {
  sc::gotoScene("scenes/a");
  input::tap(320, 480);
  EXPECT_EQ(touches["scenes/a"], 1);
  sc::gotoScene("scenes/b", {.effect = "crossFade", .time = 500});
  app.advance(250);
  input::tap(320, 480);  // both buttons lie under this point
  EXPECT_EQ(touches["scenes/a"], 1);
  EXPECT_EQ(touches["scenes/b"], 0);
  app.advance(250);
  input::tap(320, 480);
  EXPECT_EQ(touches["scenes/b"], 1);
  EXPECT_EQ(touches["scenes/a"], 1);  // the hidden scene takes none
}

TEST_F(SceneTest, RemovedSceneIsCreatedAgainOnTheNextVisit) {
  sc::gotoScene("scenes/a");
  GroupRef oldView = view("scenes/a");
  {
    zvtest::LogCapture log;
    EXPECT_FALSE(sc::removeScene("scenes/a"));  // on screen
    EXPECT_EQ(log.lines.size(), 1u);
  }
  sc::gotoScene("scenes/b", {.effect = "slideLeft", .time = 500});
  app.advance(200);
  EXPECT_FALSE(sc::removeScene("scenes/a"));  // still leaving
  app.advance(300);
  take();
  EXPECT_TRUE(sc::removeScene("scenes/a"));
  EXPECT_EQ(take(), (Lines{"scenes/a:destroy"}));
  EXPECT_FALSE(oldView->isValid());
  EXPECT_EQ(view("scenes/a"), nullptr);
  EXPECT_FALSE(sc::removeScene("scenes/a"));  // nothing left to remove
  sc::gotoScene("scenes/a");
  EXPECT_EQ(take(), (Lines{"scenes/b:hide.will", "scenes/a:create", "scenes/a:show.will", "scenes/b:hide.did",
                           "scenes/a:show.did"}));
  ASSERT_NE(view("scenes/a"), nullptr);
  EXPECT_NE(view("scenes/a"), oldView);
  EXPECT_EQ(view("scenes/a")->numChildren(), 1);  // one button: the old view's went with it

  // The usual clean-up: the new scene drops the one it came from once it has shown.
  bool removed = false;
  sc::gotoScene("scenes/c", {.effect = "slideLeft", .time = 100});
  sc::getScene("scenes/c")->addEventListener("show", [&](const TableRef& e) {
    if (e->str("phase") == "did") removed = sc::removeScene(sc::getSceneName("previous"));
  });
  app.advance(100);
  EXPECT_TRUE(removed);
  EXPECT_EQ(view("scenes/a"), nullptr);
}

TEST_F(SceneTest, ModalOverlayBlocksTouchesBeneathAndParentKeepsShowing) {
  sc::gotoScene("scenes/a");
  take();
  ASSERT_TRUE(sc::showOverlay("scenes/popup", {.effect = "fromBottom", .time = 300, .isModal = true}));
  EXPECT_EQ(sc::getSceneName("overlay"), "scenes/popup");
  app.advance(150);
  EXPECT_NEAR(view("scenes/popup")->y(), 480, 1e-9);  // half of the visible height still to go
  EXPECT_EQ(view("scenes/a")->y(), 0);                 // the parent stays put
  app.advance(150);
  EXPECT_EQ(take(), (Lines{"scenes/popup:create", "scenes/popup:show.will", "scenes/popup:show.did"}));

  input::tap(320, 480);  // on a's button, outside the overlay's
  EXPECT_EQ(touches["scenes/a"], 0);
  input::tap(100, 100);  // on the overlay's button
  EXPECT_EQ(touches["scenes/popup"], 1);
  EXPECT_EQ(sc::getSceneName("current"), "scenes/a");

  ASSERT_TRUE(sc::hideOverlay({.effect = "slideRight", .time = 200}));
  EXPECT_EQ(sc::getSceneName("overlay"), "");
  app.advance(100);
  EXPECT_NEAR(view("scenes/popup")->x(), 320, 1e-9);
  app.advance(100);
  EXPECT_EQ(take(), (Lines{"scenes/popup:hide.will", "scenes/popup:hide.did"}));
  input::tap(320, 480);
  EXPECT_EQ(touches["scenes/a"], 1);

  // Not modal: touches outside the overlay reach the scene below.
  sc::showOverlay("scenes/popup");
  EXPECT_EQ(take(), (Lines{"scenes/popup:show.will", "scenes/popup:show.did"}));
  input::tap(320, 480);
  EXPECT_EQ(touches["scenes/a"], 2);
  input::tap(100, 100);
  EXPECT_EQ(touches["scenes/popup"], 2);
  EXPECT_EQ(touches["scenes/a"], 2);

  // A change of scene hides the overlay first.
  sc::gotoScene("scenes/b");
  EXPECT_EQ(take(), (Lines{"scenes/popup:hide.will", "scenes/popup:hide.did", "scenes/a:hide.will",
                           "scenes/b:create", "scenes/b:show.will", "scenes/a:hide.did", "scenes/b:show.did"}));
  EXPECT_EQ(sc::getSceneName("overlay"), "");
  EXPECT_FALSE(sc::hideOverlay());
}

TEST_F(SceneTest, SceneViewsStayBelowObjectsOnTheStage) {
  auto widget = newRect(nullptr, 320, 480, 100, 100);  // made before the first scene
  sc::gotoScene("scenes/a");
  EXPECT_EQ(stage()->indexOf(sc::scenesGroup().get()), 1);
  EXPECT_EQ(hitTest(320, 480), widget);
}

TEST_F(SceneTest, ThrowingListenersDoNotBreakTheManager) {
  int showsSeen = 0;
  sc::registerScene("scenes/bad", [&] {
    auto s = sc::newScene();
    s->addEventListener("create", [](const TableRef&) { throw std::runtime_error("create failed"); });
    s->addEventListener("show", [&](const TableRef& e) {
      ++showsSeen;
      if (e->str("phase") == "did") throw std::runtime_error("did failed");
    });
    return s;
  });
  sc::registerScene("scenes/nofactory", []() -> sc::SceneRef { throw std::runtime_error("no"); });
  {
    zvtest::LogCapture log;
    sc::gotoScene("scenes/a");
    sc::gotoScene("scenes/bad", {.effect = "slideLeft", .time = 200});
    app.advance(200);
    EXPECT_EQ(showsSeen, 2);
    EXPECT_EQ(sc::getSceneName("current"), "scenes/bad");
    EXPECT_FALSE(sc::gotoScene("scenes/nofactory"));
    EXPECT_EQ(sc::getSceneName("current"), "scenes/bad");
    EXPECT_GE(log.lines.size(), 3u);  // each failure reported
  }

  take();
  sc::gotoScene("scenes/a", {.effect = "slideRight", .time = 200});
  app.advance(200);
  EXPECT_EQ(take(), (Lines{"scenes/a:show.will", "scenes/a:show.did"}));
  input::tap(320, 480);
  EXPECT_EQ(touches["scenes/a"], 1);  // nothing left blocking touches
}

}  // namespace
