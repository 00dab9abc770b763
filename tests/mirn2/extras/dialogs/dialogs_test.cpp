// Dialog frames on the headless engine: the default basic dialog on screen, touches on its
// blocker, closing (at once, through onClose, after a fade, twice), the shadow's pieces and
// picture, and custom dialogs without their images.
#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/display/snapshot.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/dialogs/basic.h"
#include "mirn2/extras/dialogs/custom.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace mirn::dialogs;
using engine::Table;
using engine::Value;
using zvtest::near;
using Px = std::array<uint8_t, 4>;

namespace {
// The app base is built first, so the kit starts on a running engine. Default options are kept
// because these tests read pixels back.
struct KitApp : zvtest::HeadlessApp {
  KitApp() { mirn::init(Table::make({{"extras", Table::make()}, {"external", Table::make()}})); }
};
// What create returns is the dialog's body group. The blocker, the close function and the shadow
// hang on the frame group it points to; a frame that is no group gives null.
engine::GroupRef frameOf(const engine::GroupRef& d) {
  return std::dynamic_pointer_cast<engine::Group>(d->get("frame").obj());
}
// A full-screen red backdrop that counts the touches reaching it.
struct Backdrop {
  // The touch listener holds this object's address, so a Backdrop must stay where it is for as
  // long as touches can arrive.
  int touches = 0;
  engine::ObjRef obj;
  Backdrop() {
    obj = engine::newRect(nullptr, 320, 480, 640, 960);
    obj->setFillColor({1, 0, 0, 1});
    obj->addEventListener("touch", Value(engine::fn([this] { ++touches; return true; })));
  }
};
}  // namespace

TEST(Dialogs, DefaultBasicDialogOverItsBlocker) {
  KitApp app;
  Backdrop back;
  auto d = basic::create();
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->x(), mirn::centerX);
  app.frame();
  EXPECT_TRUE(near(app.pixel(320, 480), Px{255, 255, 255, 255})) << "white body";
  // By default the body is half the 640 by 960 screen, so it reaches 160 left and 240 up from the
  // centre. An offset of 150 by 220 is just inside, and 170 to the left is just outside.
  EXPECT_TRUE(near(app.pixel(320 - 150, 480 - 220), Px{255, 255, 255, 255})) << "inside its half-size box";
  // Half dimming leaves 255 / 2, about 128, of the backdrop's red.
  EXPECT_TRUE(near(app.pixel(320 - 170, 480), Px{128, 0, 0, 255}, 4)) << "the red backdrop at half dimming";
  for (const char* f : {"_top", "_bot", "_left", "_right", "_center", "_ul", "_ur", "_ll", "_lr"})
    EXPECT_TRUE(d->get(f).isObject()) << f;
  engine::input::tap(50, 50);
  EXPECT_EQ(back.touches, 0) << "the blocker swallows touches";
  // Time passes before the check so that a close put off to a later frame would be noticed.
  app.advance(100);
  EXPECT_TRUE(d->isValid()) << "and does not close by itself";
  EXPECT_EQ(d->get("frame").obj()->get("shadow").isNil(), true);
  // Loading the modules registers both in the kit's dialogs table.
  for (const char* m : {"basic", "custom"}) {
    engine::require(std::string("mirn2/extras/dialogs/") + m);
    auto t = mirn::kit()->get("dialogs").table();
    ASSERT_TRUE(t && t->get(m).isTable()) << m;
    EXPECT_TRUE(t->get(m).table()->get("create").isFunction());
  }
}

TEST(Dialogs, BlockerTouchesActionsAndClosing) {
  KitApp app;
  int actions = 0;
  Value closer;
  // The second argument handed to onClose is the function that really closes the dialog. It is
  // kept here to show that nothing closes until it is called.
  auto onClose = engine::fn([&](const engine::Args& a) { closer = engine::arg(a, 1); });
  auto d = basic::create(nullptr, 320, 480,
                         Table::make({{"closeOnTouchBlocker", true}, {"onClose", Value(onClose)},
                                      {"blockerAction", engine::fn([&] { ++actions; })}}));
  ASSERT_TRUE(d);
  engine::input::tap(20, 20);
  app.advance(40);
  EXPECT_EQ(actions, 1);
  ASSERT_TRUE(closer.isFunction());
  EXPECT_TRUE(d->isValid()) << "open until onClose's function is called";
  closer.call({});
  EXPECT_FALSE(d->isValid());
  closer.call({});  // closing again changes nothing

  // blockerAction without closeOnTouchBlocker runs on every release; the dialog stays.
  int n = 0;
  auto d2 = basic::create(nullptr, 320, 480, Table::make({{"blockerAction", engine::fn([&] { ++n; })}}));
  engine::input::tap(20, 20);
  engine::input::tap(20, 20);
  app.advance(40);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(d2->isValid());

  // With a fade: touches during the fade-out do nothing and the frame goes when it ends.
  int m = 0;
  auto d3 = basic::create(nullptr, 320, 480,
                          Table::make({{"blockerAlphaTime", 300.0}, {"blockerAction", engine::fn([&] { ++m; })}}));
  // Goes past the 300 of the fade-in, so the blocker has settled at its full 0.5.
  app.advance(340);
  // Taken while the dialog is open; holding it lets the test see that the frame goes together with
  // the body.
  auto frame = frameOf(d3);
  EXPECT_NEAR(frame->get("blocker").obj()->alpha(), 0.5, 1e-9);
  // The second call falls into the running fade and must neither restart it nor close at once.
  frame->get("close").call({});
  frame->get("close").call({});
  engine::input::tap(20, 20);
  EXPECT_EQ(m, 0);
  // At 150 the fade is only half done and the dialog must still exist; 200 more makes 350, past
  // its end.
  app.advance(150);
  EXPECT_TRUE(d3->isValid());
  app.advance(200);
  EXPECT_FALSE(d3->isValid());
  EXPECT_FALSE(frame->isValid());
}

TEST(Dialogs, ShadowPiecesAndPicture) {
  using S = std::set<std::string>;
  // The signs of the offsets pick the sides: positive x shows the right, negative x the left,
  // positive y the bottom. A zero offset shows both sides of its axis. The centre joins in for 30
  // and -12 but not for 2.
  EXPECT_EQ(basic::shadowPieces(2, 2), (S{"bottom", "right", "ur", "ll", "lr"}));
  EXPECT_EQ(basic::shadowPieces(0, 30), (S{"bottom", "left", "right", "center", "ll", "lr"}));
  EXPECT_EQ(basic::shadowPieces(-12, 0), (S{"top", "bottom", "left", "center", "ul", "ll"}));

  KitApp app;
  // On white, with a blockerAlpha of 0, any darkening beside the body can come only from the
  // shadow.
  engine::newRect(nullptr, 320, 480, 640, 960)->setFillColor({1, 1, 1, 1});
  auto d = basic::create(nullptr, 320, 480,
                         Table::make({{"softShadow", true}, {"softShadowOX", 12.0}, {"softShadowOY", 12.0},
                                      {"width", 200.0}, {"height", 100.0}, {"blockerAlpha", 0.0},
                                      {"fill", Table::list({1, 1, 0})}}));
  ASSERT_TRUE(d);
  auto shadow = std::dynamic_pointer_cast<engine::SnapshotObject>(frameOf(d)->get("shadow").obj());
  ASSERT_TRUE(shadow);
  EXPECT_EQ(d->indexOf(shadow.get()), 1) << "behind the body";
  ASSERT_TRUE(shadow->blur().has_value());
  app.frame();
  // The body's right edge is at 320 + 100 = 420 and the shadow, moved by 12, reaches 432 before
  // blurring. The first sample at 426 lies in that strip, the second at 460 well beyond it.
  auto beside = app.pixel(320 + 100 + 6, 480 + 10), far = app.pixel(320 + 100 + 40, 480 + 10);
  EXPECT_LT(beside[0], 200) << "the shadow darkens the white beside the body";
  EXPECT_GT(beside[0], 100) << "at its half opacity";
  EXPECT_TRUE(near(far, Px{255, 255, 255, 255}));
  EXPECT_TRUE(near(app.pixel(320, 480), Px{255, 255, 0, 255})) << "the body over its shadow";
}

TEST(Dialogs, CustomDialogsNeedTheirImages) {
  KitApp app;
  zvtest::LogCapture log;
  // The stage is counted first because a failed create must return null and also take back
  // whatever it had already put on screen.
  int before = engine::stage()->numChildren();
  EXPECT_EQ(custom::create(), nullptr);
  EXPECT_EQ(custom::create(nullptr, 0, 0, Table::make({{"trayImage", "no-such.png"}})), nullptr);
  // The tray image exists here, but asking for a soft shadow with nothing more than that is
  // refused as well.
  EXPECT_EQ(custom::create(nullptr, 0, 0, Table::make({{"trayImage", "mirn2/fillW.png"}, {"softShadow", true}})), nullptr);
  EXPECT_EQ(engine::stage()->numChildren(), before) << "no half-built blocker left to swallow touches";
  EXPECT_TRUE(log.has("trayImage"));
  auto d = custom::create(nullptr, 320, 480,
                          Table::make({{"trayImage", "mirn2/fillW.png"}, {"fill", Table::list({0, 0, 1})},
                                       {"width", 100.0}, {"height", 60.0}}));
  ASSERT_TRUE(d);
  app.frame();
  // The fill colours the tray picture, so blue at the centre shows that both the image and its
  // fill were used.
  EXPECT_TRUE(near(app.pixel(320, 480), Px{0, 0, 255, 255}));
  EXPECT_TRUE(d->get("_img").isObject());
}
