// misc's formats, images and tweens on the headless engine: timers and text shortening (UTF-8
// kept whole), filler text, the pie chart and nine-slice panel on screen, remote images from a
// local server, the reachability probe against a loopback listener, the screen blur's touches,
// the endless tweens stopping with their object, and the screenshot key.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/http.h"
#include "engine/display/mask.h"
#include "engine/ui/transition.h"
#include "mirn2/extras/misc.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"
#include "support/loopback.h"
#include "support/kit.h"

using namespace mirn::misc;
using engine::Table;
using engine::Value;
using zvtest::near;
using Px = std::array<uint8_t, 4>;

namespace {
struct KitApp : zvtest::HeadlessApp {
  KitApp() {
    mirn::init(Table::make({{"extras", Table::list({"misc"})}, {"external", Table::make()}}));
    zvtest::loadExtras({"misc"});
  }
};
}  // namespace

TEST(MiscFormats, TimersTextAndFiller) {
  struct Case {
    double s;
    int version;
    const char* want;
  };
  for (const Case& c : {Case{59, 1, "0:59"}, Case{60, 1, "1:00"}, Case{65, 1, "1:05"}, Case{600, 1, "10:00"},
                        Case{65.5, 1, "1:05.5"}, Case{3725, 2, "01:02.05"}})
    EXPECT_EQ(secondsToTimer(c.s, c.version).value_or("-"), c.want) << c.s << " v" << c.version;
  EXPECT_FALSE(secondsToTimer(10, 4));
  DayTimer d = secondsToDays(90061);
  EXPECT_EQ(d.days, 1);
  EXPECT_EQ(d.hours, 1);
  EXPECT_EQ(d.minutes, 1);
  EXPECT_EQ(d.seconds, "01");

  EXPECT_EQ(shortenString("abcdef", 3, "..."), "abc...");
  EXPECT_EQ(shortenString2("abcdef", 3, "..."), "...def");
  EXPECT_EQ(shortenString("abc", 3, "..."), "abc");
  // "h\xC3\xA9llo" is h, é (two bytes), l, l, o: a cut inside é moves to its start.
  EXPECT_EQ(shortenString("h\xC3\xA9llo", 2, "~"), "h~");
  EXPECT_EQ(shortenString2("abc\xC3\xA9", 1, "~"), "~");
  EXPECT_EQ(shortenString2("abc\xC3\xA9", 2, "~"), "~\xC3\xA9");

  for (const char* bad : {"", "nobody", "@start.com", "end@"}) EXPECT_FALSE(isValidEmail(Value(bad))) << bad;
  EXPECT_FALSE(isValidEmail(Value()));
  EXPECT_TRUE(isValidEmail(Value("a@b.com")));

  std::string l = getLorem(20);
  EXPECT_LE(l.size(), 20u);
  EXPECT_EQ(l.back(), '.');
  std::string first = getLorem();
  EXPECT_EQ(first.back(), '.');
  EXPECT_EQ(first.find('.'), first.size() - 1) << "one sentence";
  EXPECT_GT(getLorem(400, " ", false).size(), 400u) << "the sentences come round again";
  EXPECT_EQ(getUTCStamp().size(), 12u);

  EXPECT_EQ(offset_xy({0, 0, 10, 4}), (std::pair<double, double>{5, 2}));
  EXPECT_EQ(offset_xy({0, 0, 10, 4, 99}), (std::pair<double, double>{5, 2})) << "a trailing odd value is ignored";
  EXPECT_TRUE(safeRequire("no/such/module").isNil());
  EXPECT_EQ(countLocals(), 0);
}

// By name the formats take their arguments as they always have: a version that is not a number
// is none (nothing comes back), version 3 is a list, a text length is no length, and
// offset_xy takes the flat list as one table or as the arguments after the first.
TEST(MiscFormats, ByNameArgumentsAndResults) {
  KitApp app;
  Value misc = engine::require("mirn2/extras/misc");
  Value timer = misc.get("secondsToTimer");
  EXPECT_EQ(timer(65).toString(), "1:05") << "version 1 by default";
  EXPECT_EQ(timer(65, "2").toString(), "00:01.05") << "numeric text is a number";
  EXPECT_TRUE(timer(65, "x").isNil()) << "a version that is not a number reads as 0";
  Value days = timer(90061, 3);
  ASSERT_TRUE(days.isTable());
  EXPECT_EQ(days.table()->length(), 4u);
  EXPECT_EQ(days.get(4).toString(), "01");

  EXPECT_EQ(misc.get("shortenString")(Value(), 1, "...").toString(), "");
  EXPECT_EQ(misc.get("shortenString")("abcdef", 3, "...").toString(), "abc...");
  EXPECT_EQ(misc.get("getLorem")("20").toString(), getLorem()) << "a length in text is no length";
  EXPECT_LE(misc.get("getLorem")(20).toString().size(), 20u);
  EXPECT_EQ(misc.get("getLorem")(400, Value(), false).toString(), getLorem(400, " ", false));

  for (Value xy : {misc.get("offset_xy")(Value(Table::list({0, 0, 10, 4}))), misc.get("offset_xy")(Value(), 0, 0, 10, 4)}) {
    ASSERT_TRUE(xy.isTable());
    EXPECT_EQ(xy.get(1).asNumber(), 5);
    EXPECT_EQ(xy.get(2).asNumber(), 2);
  }
  EXPECT_EQ(misc.get("countLocals")().asNumber(-1), 0);
  EXPECT_TRUE(misc.get("isValidEmail")("a@b.com").truthy());
  EXPECT_FALSE(misc.get("isValidEmail")(Value()).truthy());
}

TEST(MiscImages, PieChartNineSliceAndImageSize) {
  KitApp app;
  zvtest::LogCapture log;
  auto size = getImageSize("mirn2/fillW.png");
  EXPECT_EQ(size, (std::pair<double, double>{16, 16}));
  EXPECT_EQ(getImageSize("no-such.png"), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(engine::stage()->numChildren(), 0) << "measuring leaves nothing behind";

  // The default chart: three thirds in red, green and blue, cut to a disc of radius 100.
  auto chart = createPieChart(nullptr, 320, 300);
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->numChildren(), 3);
  app.frame();
  EXPECT_TRUE(near(app.pixel(370, 270), Px{255, 0, 0, 255}, 20)) << "first slice: from the top, clockwise";
  EXPECT_TRUE(near(app.pixel(320, 370), Px{0, 255, 0, 255}, 20));
  EXPECT_TRUE(near(app.pixel(270, 270), Px{0, 0, 255, 255}, 20));
  EXPECT_TRUE(near(app.pixel(320 + 90, 300 + 90), Px{0, 0, 0, 255})) << "outside the disc";
  // One slice of 360 degrees is drawn as 99.9 percent.
  auto one = createPieChart(nullptr, 320, 700,
                            Table::make({{"slices", Table::list({Value(Table::make({{"degrees", 360.0}, {"color", Table::list({1, 1, 0})}}))})},
                                         {"radius", 50.0}}));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->numChildren(), 1);
  // Without its mask there is no chart, and nothing is left on the stage.
  int before = engine::stage()->numChildren();
  EXPECT_EQ(createPieChart(nullptr, 0, 0, Table::make({{"mask", "no-mask.png"}})), nullptr);
  EXPECT_EQ(engine::stage()->numChildren(), before);
  EXPECT_TRUE(log.has("no-mask.png"));

  // The nine-slice panel: corners keep their size, edges and centre stretch to 200 by 120.
  auto panel = createSlicedImage(nullptr, "mirn2/images/sliced", 320, 480, 200, 120);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->numChildren(), 9);
  engine::Bounds b = panel->contentBounds();
  EXPECT_NEAR(b.xMax - b.xMin, 200, 0.01);
  EXPECT_NEAR(b.yMax - b.yMin, 120, 0.01);
  EXPECT_DOUBLE_EQ(panel->child(5)->xScale(), (200 - 32) / 16.0);
  before = engine::stage()->numChildren();
  EXPECT_EQ(createSlicedImage(nullptr, "images", 0, 0, 10, 10), nullptr);
  EXPECT_EQ(engine::stage()->numChildren(), before) << "no half-built panel";
}

TEST(MiscImages, CircleMaskIsWrittenOnTheNextFrame) {
  KitApp app;
  genCircleMask(64, "disc.png");
  EXPECT_EQ(engine::stage()->numChildren(), 1);
  app.advance(40);
  EXPECT_EQ(engine::stage()->numChildren(), 0);
  std::string path = app.documentsDir() + "/disc.png";
  ASSERT_TRUE(std::filesystem::exists(path));
  auto probe = engine::newRect(nullptr, 320, 480, 64, 64);
  ASSERT_TRUE(engine::setMask(probe, "disc.png", engine::Dir::Documents));
  EXPECT_DOUBLE_EQ(engine::maskCoverage(*probe, 0, 0), 1);
  EXPECT_DOUBLE_EQ(engine::maskCoverage(*probe, 31, 31), 0) << "black corner";
}

namespace {
// A local image server: /img.png a real image, /text.png text, /slow.png an image after 300 ms.
struct ImageServer {
  httplib::Server svr;
  std::thread th;
  int port = 0;
  std::string png;
  ImageServer() {
    png = *engine::readFile(engine::pathFor("mirn2/fillW.png", engine::Dir::Resource));
    svr.Get("/img.png", [this](const httplib::Request&, httplib::Response& r) { r.set_content(png, "image/png"); });
    svr.Get("/text.png", [](const httplib::Request&, httplib::Response& r) { r.set_content("not an image", "image/png"); });
    svr.Get("/slow.png", [this](const httplib::Request&, httplib::Response& r) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      r.set_content(png, "image/png");
    });
    port = svr.bind_to_any_port("127.0.0.1");
    th = std::thread([this] { svr.listen_after_bind(); });
    for (int i = 0; i < 200 && !svr.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~ImageServer() {
    svr.stop();
    th.join();
  }
  std::string url(const char* p) const { return "http://127.0.0.1:" + std::to_string(port) + p; }
};
}  // namespace

TEST(MiscImages, RemoteImagesFromALocalServer) {
  KitApp app;
  zvtest::LogCapture log;
  ImageServer srv;
  auto rect = [] { return engine::newRect(nullptr, 100, 100, 20, 20); };
  auto hasImage = [](const engine::ObjRef& o) { return o->fill().type == engine::Paint::Type::Image; };

  auto good = rect(), missing = rect(), junk = rect(), slow = rect();
  easyRemoteImage(good, "good.png", srv.url("/img.png"));
  easyRemoteImage(missing, "missing.png", srv.url("/nothing.png"));
  easyRemoteImage(junk, "junk.png", srv.url("/text.png"));
  easyRemoteImage(slow, "slow.png", srv.url("/slow.png"));
  engine::removeObject(slow);  // gone before its reply: never touched
  ASSERT_TRUE(engine::http::runUntilIdle(5000));
  EXPECT_TRUE(hasImage(good));
  EXPECT_FALSE(hasImage(missing)) << "a 404 leaves it as it was";
  EXPECT_FALSE(std::filesystem::exists(app.temporaryDir() + "/missing.png"));
  EXPECT_FALSE(hasImage(junk));
  EXPECT_TRUE(log.has("'junk.png' is not an image"));
  EXPECT_TRUE(std::filesystem::exists(app.temporaryDir() + "/slow.png")) << "the file is still cached";

  // A cached file is used without asking the server; a cached non-image is reported.
  auto again = rect(), junk2 = rect();
  easyRemoteImage(again, "good.png", "http://127.0.0.1:1/never");
  EXPECT_TRUE(hasImage(again));
  EXPECT_EQ(engine::http::pendingRequests(), 0u);
  easyRemoteImage(junk2, "junk.png", srv.url("/text.png"));
  EXPECT_TRUE(log.has("cached 'junk.png' is not an image"));
  // Names that climb out of their folder are refused before anything is fetched.
  easyRemoteImage(rect(), "../escape.png", srv.url("/img.png"));
  EXPECT_TRUE(log.has("refused file name '../escape.png'"));
  EXPECT_EQ(engine::http::pendingRequests(), 0u);
}

TEST(MiscReachability, LoopbackListenerAndABoundedFailure) {
  httplib::Server svr;
  int port = svr.bind_to_any_port("127.0.0.1");
  std::thread th([&] { svr.listen_after_bind(); });
  for (int i = 0; i < 200 && !svr.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  setConnectivityTarget("127.0.0.1", port);
  EXPECT_TRUE(isConnectedToWWW());
  EXPECT_TRUE(isConnectedToWWW("http://127.0.0.1/some/page"));
  svr.stop();
  th.join();
  setConnectivityTarget("127.0.0.1", zvtest::unusedPort());
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(isConnectedToWWW());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
  zvtest::LogCapture log;
  EXPECT_FALSE(isConnectedToWWW("http://bad host"));
  EXPECT_TRUE(log.has("refused host"));
}

TEST(MiscBlur, SwallowsTouchesAndFadesOutOnRelease) {
  KitApp app;
  int below = 0;
  auto under = engine::newRect(nullptr, 320, 480, 640, 960);
  under->setFillColor({1, 0, 0, 1});
  under->addEventListener("touch", Value(engine::fn([&] { ++below; return true; })));
  int done = 0;
  auto blur = easyBlur(nullptr, 200, nullptr,
                       Table::make({{"touchEn", true}, {"onComplete", engine::fn([&] { ++done; })}}));
  ASSERT_TRUE(blur);
  app.advance(250);
  EXPECT_DOUBLE_EQ(blur->alpha(), 1);
  EXPECT_TRUE(near(app.pixel(320, 480), Px{128, 0, 0, 255}, 6)) << "the red screen tinted grey";
  engine::input::tap(320, 480);
  engine::input::tap(320, 480);  // a second release during the fade changes nothing
  EXPECT_EQ(below, 0);
  app.advance(250);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(blur->isValid());
}

TEST(MiscTweens, EndlessTweensRunUntilTheirObjectGoes) {
  KitApp app;
  auto a = engine::newRect(nullptr, 300, 100, 10, 10);
  pingPong(a, Table::make({{"time", 400.0}}));
  auto s = engine::newRect(nullptr, 100, 300, 10, 10);
  easySpin(s, Table::make({{"time", 100.0}}));
  // Over two seconds: a swings between x - 100 and x + 100, turning at each end; s's
  // horizontal scale runs down to 0.01 and back to 1 again and again.
  double lo = 1e9, hi = -1e9, sLo = 1e9, sHi = -1e9, lastX = a->x(), dir = 0;
  int turns = 0, sTurns = 0;
  double lastS = s->xScale(), sDir = 0;
  for (int i = 0; i < 60; ++i) {
    app.advance(1000.0 / 30);
    lo = std::min(lo, a->x()), hi = std::max(hi, a->x());
    sLo = std::min(sLo, s->xScale()), sHi = std::max(sHi, s->xScale());
    double d = a->x() - lastX, ds = s->xScale() - lastS;
    if (d != 0 && dir != 0 && (d > 0) != (dir > 0)) ++turns;
    if (ds != 0 && sDir != 0 && (ds > 0) != (sDir > 0)) ++sTurns;
    if (d != 0) dir = d;
    if (ds != 0) sDir = ds;
    lastX = a->x(), lastS = s->xScale();
  }
  EXPECT_NEAR(lo, 200, 0.5);
  EXPECT_NEAR(hi, 400, 0.5);
  EXPECT_GE(turns, 4);
  EXPECT_NEAR(sLo, 0.01, 1e-9);
  EXPECT_NEAR(sHi, 1, 1e-9);
  EXPECT_GE(sTurns, 8);
  EXPECT_TRUE(s->get("onComplete").isFunction());

  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  int finished = 0;
  rotateAbout(o, 320, 480, Table::make({{"radius", 100.0}, {"time", 900.0}, {"onComplete", engine::fn([&] { ++finished; })}}));
  app.advance(260);  // about a quarter turn: 0 is up, clockwise, so it is right of the centre
  EXPECT_NEAR(std::hypot(o->x() - 320, o->y() - 480), 100, 0.01);
  EXPECT_GT(o->x(), 410);
  EXPECT_NEAR(o->get("_pathRot").asNumber(), 90, 15);
  app.advance(700);
  EXPECT_EQ(finished, 1);

  // Removed objects end their tweens: no transitions stay alive for them.
  auto orbit = engine::newRect(nullptr, 0, 0, 10, 10);
  rotateAbout(orbit, 320, 480, Table::make({{"time", 100000.0}}));
  for (auto& obj : {a, s, orbit}) engine::removeObject(obj);
  app.advance(500);
  EXPECT_EQ(engine::transition::activeCount(), 0u);
}

// As the kit's touch blocker, the blur takes taps as well as touches: a tap listener beneath it
// never hears of a tap on it.
TEST(MiscBlur, TakesTapsAsWellAsTouches) {
  KitApp app;
  int touches = 0, taps = 0;
  auto under = engine::newRect(nullptr, 320, 480, 640, 960);
  under->addEventListener("touch", Value(engine::fn([&] { ++touches; return false; })));
  under->addEventListener("tap", Value(engine::fn([&] { ++taps; return true; })));
  Value blur = engine::require("mirn2/extras/misc").get("easyBlur")(Value(), 0, Value(), Value(Table::make({{"touchEn", true}})));
  ASSERT_TRUE(blur.isObject());
  app.advance(100);
  engine::input::tap(320, 480);
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(taps, 0) << "the tap went through the blur";
}

// Cancelling or pausing the object's tweens, as with any other tween of it, reaches the orbit:
// paused it stands, cancelled it stops for good and its onComplete never runs.
TEST(MiscTweens, TheOrbitIsTheObjectsTweenToPauseAndCancel) {
  KitApp app;
  Value rotateAbout = engine::require("mirn2/extras/misc").get("rotateAbout");
  auto o = engine::newRect(nullptr, 0, 0, 10, 10);
  int finished = 0;
  rotateAbout(Value(o), 320, 480,
              Value(Table::make({{"radius", 100.0}, {"time", 900.0}, {"onComplete", engine::fn([&] { ++finished; })}})));
  app.advance(150);
  engine::transition::pause(Value(o));
  double x = o->x(), y = o->y();
  app.advance(300);
  EXPECT_DOUBLE_EQ(o->x(), x);
  EXPECT_DOUBLE_EQ(o->y(), y);
  engine::transition::resume(Value(o));
  app.advance(100);
  EXPECT_NE(o->x(), x) << "resumed, it moves on";
  EXPECT_NEAR(std::hypot(o->x() - 320, o->y() - 480), 100, 0.01);

  engine::transition::cancel(Value(o));
  o->setPosition(5, 5);  // the caller's own placing stays
  app.advance(1500);
  EXPECT_EQ(finished, 0) << "onComplete after a cancel";
  EXPECT_DOUBLE_EQ(o->x(), 5);
  EXPECT_DOUBLE_EQ(o->y(), 5);

  // A whole orbit ends where its last step put it, then calls onComplete once.
  auto whole = engine::newRect(nullptr, 0, 0, 10, 10);
  rotateAbout(Value(whole), 320, 480, Value(Table::make({{"radius", 100.0}, {"time", 300.0}, {"endA", 90.0},
                                                          {"onComplete", engine::fn([&] { ++finished; })}})));
  app.advance(500);
  EXPECT_EQ(finished, 1);
  EXPECT_NEAR(whole->x(), 420, 0.01);
  EXPECT_NEAR(whole->y(), 480, 0.01);
}

TEST(MiscScreenshots, ReleasingTheKeySavesIntoPictures) {
  KitApp app;
  engine::newRect(nullptr, 320, 480, 100, 100);
  enableScreenshotHelper("tab");
  engine::input::key("tab", "down");
  engine::input::key("tab", "up");
  engine::input::key("a", "up");
  engine::input::key("tab", "up");
  int shots = 0;
  for (auto& e : std::filesystem::directory_iterator(app.documentsDir() + "/Pictures")) {
    EXPECT_EQ(e.path().extension(), ".png");
    ++shots;
  }
  EXPECT_EQ(shots, 2) << "one file per release, never one over another";
  EXPECT_EQ(engine::stage()->numChildren(), 1) << "no capture left on the display";
}
