// The standalone logger: set up by its load and kept out of the kit table, its own lines logged
// while the global print is left alone, its layout values from the content size (on a taller
// screen while the kit's globals were never computed), and its viewer at size 14, drawn headless
// (saved as logger_standalone_viewer.png in the build folder, to be looked at).
#include "mirn2/extras/logger/logger.h"

#include <gtest/gtest.h>

#include "engine/core/events.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/ui/scrollview.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using engine::Args;
using engine::Table;
using engine::Value;
namespace lg = mirn::logger;

namespace {
std::vector<std::string> data(const Value& mod) {
  std::vector<std::string> v;
  for (auto& l : mod.get("data").table()->listPart()) v.push_back(l.asString());
  return v;
}
}  // namespace

TEST(StandaloneLogger, SetsItselfUpAtLoadOutsideTheKitTableAndLogsOnlyItsOwnLines) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture out;  // the global print at load
  ASSERT_TRUE(mirn::library("table")->get("toString_old").isNil());
  Value mod = engine::require("mirn2/extras/logger/logger");
  ASSERT_TRUE(mod.isTable());
  EXPECT_EQ(mod.table(), lg::standalone().table());
  EXPECT_TRUE(lg::standalone().active());
  EXPECT_TRUE(mod.get("activate").isNil());
  EXPECT_TRUE(mirn::kit()->get("logger").isNil());
  EXPECT_FALSE(lg::activated());  // the kit's logger is another one
  EXPECT_FALSE(mod.get("isOpen").truthy());
  // The table library's printers and the global pad come with the load.
  auto lib = mirn::library("table");
  EXPECT_EQ(lib->get("toString")(Value(Table::make({{"a", "x"}})), true), Value("  x"));
  EXPECT_EQ(lib->get("toString_old")(Value(Table::list({Value(1), Value(2)})), true).table()->length(), 2u);
  EXPECT_EQ(mirn::globals()->get("string_rpad")("ab", 4), Value("ab  "));

  // The global print passes it by; its own print logs and hands the values on.
  engine::logLine("from elsewhere");
  EXPECT_TRUE(data(mod).empty());
  EXPECT_EQ(out.count("from elsewhere"), 1);
  engine::advance(1234.7);
  mod.get("print")("hello", 5);
  ASSERT_EQ(data(mod).size(), 1u);
  EXPECT_EQ(data(mod)[0], "001234 : hello 5");
  EXPECT_EQ(out.lines.back(), "hello\t5");

  // dump and print_r go through its print.
  mod.get("purge")();
  mod.get("dump")(Value(Table::make({{"a", 1}})));
  mod.get("print_r")(Value(Table::make({{"name", "hero"}})));
  auto d = data(mod);
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0], "001234 : Table Dump:");
  EXPECT_EQ(d[2], "001234 : " + lg::string_rpad("a (string)", 30) + " == " + lg::string_rpad("1 (number)", 30));
  EXPECT_EQ(d[5], "001234 :  [name] => \"hero\"");
  EXPECT_TRUE(out.has("[name] => \"hero\""));

  // An unhandled error: the listener's line is logged, the engine's own report line is not.
  mod.get("purge")();
  Value bad = engine::fn([](const Args&) -> Value { throw std::runtime_error("boom"); });
  bad.call();
  ASSERT_EQ(data(mod).size(), 1u);
  EXPECT_EQ(data(mod)[0], "001234 : unhandledError:\n boom");
  EXPECT_TRUE(out.has("error in callback: boom"));

  // A second load gives the same table and sets nothing up again.
  EXPECT_EQ(engine::require("mirn2/extras/logger/logger"), mod);
  engine::logLine("still not captured");
  EXPECT_EQ(data(mod).size(), 1u);
}

TEST(StandaloneLogger, TheKitLoggersCaptureStaysWhenTheStandaloneLoads) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture out;
  mirn::computeVariables();
  engine::require("mirn2/extras/logger").get("activate")();
  Value mod = engine::require("mirn2/extras/logger/logger");
  lg::purge();
  engine::logLine("a kit line");
  ASSERT_EQ(lg::table()->sub("data")->length(), 1u);
  EXPECT_TRUE(data(mod).empty());
  EXPECT_EQ(out.count("a kit line"), 1);
}

TEST(StandaloneLogger, ItsViewerUsesItsOwnLayoutValuesAndSize14) {
  zvtest::HeadlessOptions o;
  ASSERT_TRUE(engine::findDeviceProfile("tall-phone", o.device));
  zvtest::HeadlessApp app(o);
  ASSERT_EQ(mirn::fullh, 0) << "the kit's globals are not computed in this case";
  Value mod = engine::require("mirn2/extras/logger/logger");

  mirn::Layout L = lg::standalone().layout();
  EXPECT_EQ(L.w, 640);
  EXPECT_EQ(L.h, 960);
  EXPECT_EQ(L.centerX, 320);
  EXPECT_EQ(L.centerY, 480);
  EXPECT_EQ(L.fullw, 640);
  EXPECT_EQ(L.fullh, 1136);
  EXPECT_EQ(L.left, 0);
  EXPECT_EQ(L.top, -88);
  EXPECT_EQ(L.right, 640);
  EXPECT_EQ(L.bottom, 1048);

  auto scene = engine::newRect(nullptr, 320, 480, 640, 1136);
  scene->setFillColor({1, 0, 0, 1});
  for (int i = 1; i <= 120; ++i) mod.get("print")("standalone line number " + std::to_string(i) + " of the session");
  mod.get("show")();
  EXPECT_TRUE(mod.get("isOpen").truthy());
  app.advance(2100);

  std::string shot = std::string(ZV_BUILD_DIR) + "/logger_standalone_viewer.png";
  ASSERT_TRUE(app.screenshot(shot));
  // The black-out covers the letterbox margins too; the view, 1036 tall round y 480, reaches into
  // the top margin and stops 50 short of the bottom edge.
  EXPECT_NEAR(app.pixel(20, -80)[0], 0.4 * 255, 12) << "no black-out over the top margin";
  EXPECT_NEAR(app.pixel(20, 1040)[0], 0.4 * 255, 12) << "no black-out over the bottom margin";
  EXPECT_GT(app.pixel(60, -20)[0], 200) << "the view does not reach into the top margin";
  EXPECT_GT(app.pixel(60, 990)[1], 200) << "the view does not reach its bottom";
  EXPECT_LT(app.pixel(60, 1010)[1], 20) << "the view is taller than the screen allows";

  // Every line is a text at size 14.
  std::shared_ptr<engine::ScrollView> view;
  for (auto& c : engine::stage()->children())
    if (auto g = std::dynamic_pointer_cast<engine::Group>(c))
      for (auto& cc : g->children())
        if (auto v = std::dynamic_pointer_cast<engine::ScrollView>(cc)) view = v;
  ASSERT_TRUE(view);
  ASSERT_EQ(view->content()->numChildren(), 120);
  for (auto& c : view->content()->children()) {
    auto text = std::dynamic_pointer_cast<engine::TextObject>(c);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fontSize(), lg::kStandaloneTextSize);
  }

  // hide closes it: the view slides away below the screen.
  mod.get("hide")();
  EXPECT_FALSE(mod.get("isOpen").truthy());
  app.advance(1500);
  EXPECT_GT(app.pixel(60, -20)[0], 240);
  EXPECT_LT(app.pixel(60, -20)[1], 20);
}
