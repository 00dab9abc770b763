// The native alert, headless: answered through its buttons (by the test hook and by real
// touches on the drawn buttons), cancelled, queued, drawn on top and swallowing touches.
#include "engine/ui/alert.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "support/headless.h"

using namespace engine;
namespace al = engine::alert;

namespace {
// Each case starts with no alert left over from another case run in the same process.
struct AlertApp : zvtest::HeadlessApp {
  // The table-listener case ends with an alert still showing, so the state is cleared on the way
  // out too; this destructor body runs before the HeadlessApp base is torn down.
  AlertApp() { al::resetAlerts(); }
  ~AlertApp() { al::resetAlerts(); }
};

// Records each completion as an (action, index) pair. The listener captures this object's address,
// so the object must stay where it is until the last completion has been delivered.
struct Answers {
  std::vector<std::pair<std::string, int>> got;
  Value listener() {
    return Value(fn([this](const Args& a) {
      TableRef ev = a.empty() ? nullptr : a[0].table();
      EXPECT_TRUE(ev);
      if (!ev) return;
      EXPECT_EQ(ev->str("name"), "completion");
      // A missing index is recorded as -1, which keeps it apart from the 0 that a cancelled alert
      // reports.
      got.emplace_back(ev->str("action"), static_cast<int>(ev->num("index", -1)));
    }));
  }
};

// Presses at the centre of a button of the alert now showing, moves by dx and ends there with
// endPhase. The touch id is 3 throughout, the one the cases ask focusOf about. A failed ASSERT
// leaves this helper only, and the calling case runs on.
void touchButton(int index, const char* endPhase = "ended", double dx = 0) {
  Bounds b;
  ASSERT_TRUE(al::buttonBounds(index, b));
  double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
  input::touchBegin(x, y, 3);
  input::touchMove(x + dx, y, 3);
  deliverTouch(endPhase, x + dx, y, 3, nowMs());
}
}  // namespace

TEST(Alert, ButtonsAnswerLaterWithTheirIndexByHookAndByTouch) {
  AlertApp app;
  Answers ans;
  auto a = al::showAlert("Login Error", "Please check your e-mail and password.", {"Cancel", "Retry"}, ans.listener());
  auto view = al::currentAlert();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->title, "Login Error");
  EXPECT_EQ(view->message, "Please check your e-mail and password.");
  EXPECT_EQ(view->buttons, (std::vector<std::string>{"Cancel", "Retry"}));
  // Buttons count from 1, so with two of them 0 and 3 are both out of range; a refused press
  // leaves the alert up for the valid one below.
  EXPECT_FALSE(al::pressAlertButton(0));
  EXPECT_FALSE(al::pressAlertButton(3));
  EXPECT_TRUE(al::pressAlertButton(2));
  EXPECT_FALSE(al::currentAlert());
  EXPECT_TRUE(ans.got.empty()) << "the completion never comes from inside the press";
  app.frame();
  ASSERT_EQ(ans.got.size(), 1u);
  EXPECT_EQ(ans.got[0], (std::pair<std::string, int>{"clicked", 2}));
  EXPECT_FALSE(al::cancelAlert(a)) << "an answered alert cannot be cancelled";

  // A real touch on the drawn first button; the content beneath hears neither touch nor tap.
  int beneath = 0;
  // Centred on (320, 480) and 640 by 960 in size, it spans 0..640 by 0..960, so it lies under the
  // alert's buttons wherever they are drawn.
  auto under = newRect(nullptr, 320, 480, 640, 960);
  under->addEventListener("touch", Value(fn([&] { ++beneath; return true; })));
  under->addEventListener("tap", Value(fn([&] { ++beneath; return true; })));
  int idx = -1;
  al::showAlert("Server Problem", "", {"OK", "Help"}, [&](int i) { idx = i; });
  touchButton(1);
  EXPECT_FALSE(al::currentAlert());
  app.frame();
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(beneath, 0);
  // Once the alert has gone, touches reach the content again.
  input::tap(320, 480);
  EXPECT_EQ(beneath, 3);  // began, ended and the tap
}

TEST(Alert, TouchesThatLeaveTheButtonOrAreCancelledPressNothingAndReleaseFocus) {
  AlertApp app;
  Answers ans;
  al::showAlert("Get Song?", "Do you want it?", {"Yes", "No Thanks"}, ans.listener());
  touchButton(1, "cancelled");
  EXPECT_EQ(focusOf(3), nullptr);
  // The empty answer list below covers both buttons: a touch that began on button 1 presses
  // neither that one nor whatever it ends over.
  touchButton(1, "ended", 400);  // slid off to the other side of the card
  EXPECT_EQ(focusOf(3), nullptr);
  app.frame();
  EXPECT_TRUE(ans.got.empty());
  ASSERT_TRUE(al::currentAlert());
  // The alert survived both failed touches and still answers a plain one with the same touch id.
  touchButton(2);
  app.frame();
  ASSERT_EQ(ans.got.size(), 1u);
  EXPECT_EQ(ans.got[0].second, 2);
}

TEST(Alert, CancelAndQueueOneShownAtATime) {
  AlertApp app;
  Answers first, second, third;
  auto a = al::showAlert("One", "first", {}, first.listener());
  auto b = al::showAlert("Two", "second", {"A", "B"}, second.listener());
  auto c = al::showAlert("Three", "third", {"X"}, third.listener());
  // The count takes in the alert on screen as well as the two waiting behind it.
  EXPECT_EQ(al::pendingCount(), 3u);
  ASSERT_TRUE(al::currentAlert());
  EXPECT_EQ(al::currentAlert()->title, "One");
  EXPECT_EQ(al::currentAlert()->buttons, std::vector<std::string>{"OK"}) << "no buttons means one OK";

  // A queued alert can be cancelled before it is ever shown.
  EXPECT_TRUE(al::cancelAlert(al::handleValue(c)));
  EXPECT_FALSE(al::cancelAlert(c));
  EXPECT_EQ(al::currentAlert()->title, "One");

  // Cancelling the shown alert brings up the next at once, while its own completion still waits
  // for the frame. "Three" is already gone, so "Two" is the last one left.
  EXPECT_TRUE(al::cancelAlert(a));
  ASSERT_TRUE(al::currentAlert());
  EXPECT_EQ(al::currentAlert()->title, "Two");
  app.frame();
  EXPECT_EQ(first.got, (std::vector<std::pair<std::string, int>>{{"cancelled", 0}}));
  EXPECT_EQ(third.got, (std::vector<std::pair<std::string, int>>{{"cancelled", 0}}));
  EXPECT_TRUE(second.got.empty());
  EXPECT_TRUE(al::pressAlertButton(1));
  app.frame();
  EXPECT_EQ(second.got, (std::vector<std::pair<std::string, int>>{{"clicked", 1}}));
  EXPECT_EQ(al::pendingCount(), 0u);
  EXPECT_FALSE(al::cancelAlert(Value()));
}

TEST(Alert, TableListenerAndAnAlertShownFromACompletion) {
  AlertApp app;
  auto obj = Table::make();
  int calls = 0;
  // A table listener is called with the table itself first, hence two arguments; a plain function,
  // as in Answers, finds the event at a[0].
  obj->set("completion", fn([&](const Args& a) {
             ++calls;
             EXPECT_EQ(a.size(), 2u);
             EXPECT_TRUE(a[0].table() == obj);
             al::showAlert("No Leaders", "", {"OK"}, Value());
           }));
  al::showAlert("No Songs?", "", {"OK"}, Value(obj));
  al::pressAlertButton(1);
  app.frame();
  EXPECT_EQ(calls, 1);
  // The alert opened inside the completion is current after the same frame. It has no listener, so
  // calls stays at 1.
  ASSERT_TRUE(al::currentAlert());
  EXPECT_EQ(al::currentAlert()->title, "No Leaders");
}

TEST(Alert, DrawnOnTopDimmingTheContent) {
  AlertApp app;
  auto red = newRect(nullptr, 320, 100, 640, 200);
  red->setFillColor({1, 0, 0, 1});
  al::showAlert("Connected To Internet?", "Your device seems to be offline.\nPlease check your connection.",
                {"Cancel", "OK"}, Value());
  // Drawn after the alert opened, still beneath it once a frame has run.
  auto late = newRect(nullptr, 320, 480, 100, 100);
  late->setFillColor({0, 1, 0, 1});
  app.frame();
  // Children count from 1 and the last is drawn topmost, so the overlay has moved above the late
  // rectangle.
  EXPECT_EQ(stage()->child(stage()->numChildren()), al::overlayGroup());
  auto dimmed = app.pixel(320, 20);
  // The point lies in the red strip (y 0..200) and outside the card. Full red is 255, so 101..179
  // means roughly 40 to 70 percent of it shows through.
  EXPECT_GT(dimmed[0], 100);
  EXPECT_LT(dimmed[0], 180) << "red beneath the dim";
  auto card = app.pixel(320, 480);
  EXPECT_TRUE(zvtest::near(card, {255, 255, 255, 255})) << "the white card covers the late object";
  Bounds b;
  ASSERT_TRUE(al::buttonBounds(2, b));
  EXPECT_LT(b.xMax, 640);
  EXPECT_GE(b.xMin, 320);
  app.screenshot(app.tempPath("alert.png"));
  if (const char* keep = std::getenv("ZV_KEEP_SHOT")) app.screenshot(keep);
  al::pressAlertButton(1);
  app.frame();
  // With no alert left the overlay group is gone, and the same point is back to full red.
  EXPECT_EQ(al::overlayGroup(), nullptr);
  EXPECT_TRUE(zvtest::near(app.pixel(320, 20), {255, 0, 0, 255}));
}
