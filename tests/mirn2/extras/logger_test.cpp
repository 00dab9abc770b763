// The logger: the ring of 200 lines and their stamps, the capture of the global print without
// recursion, unhandled errors, the table printers and their depth limit, the show guard, and the
// viewer drawn headless (saved as logger_viewer.png in the build folder, to be looked at).
#include "mirn2/extras/logger.h"

#include <gtest/gtest.h>

#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace lg = mirn::logger;

namespace {
struct Fixture {
  zvtest::HeadlessApp app;
  zvtest::LogCapture out;  // the print in place before activation
  Fixture() {
    mirn::computeVariables();
    Value mod = engine::require("mirn2/extras/logger");
    mod.get("activate")();
  }
  std::vector<std::string> data() const {
    std::vector<std::string> v;
    for (auto& l : lg::table()->sub("data")->listPart()) v.push_back(l.asString());
    return v;
  }
};
}  // namespace

TEST(Logger, KeepsTheLast200StampedLinesAndPassesEveryPrintOn) {
  Fixture f;
  EXPECT_TRUE(mirn::kit()->get("logger").isTable());
  for (int i = 1; i <= 250; ++i) engine::logLine("line " + std::to_string(i));
  auto d = f.data();
  ASSERT_EQ(d.size(), 200u);
  EXPECT_EQ(d.front(), "000000 : line 51");
  EXPECT_EQ(d.back(), "000000 : line 250");
  EXPECT_EQ(f.out.lines.size(), 250u);  // every line still reached the earlier print
  EXPECT_EQ(f.out.lines.back(), "line 250");

  lg::purge();
  engine::advance(1234.7);
  lg::print({Value("hello"), Value(5)});
  lg::print({Value(Table::make({{"a", "x"}, {"b", 2}}))});
  lg::print({Value("{\"k\": [1, 2]}")});
  lg::print({Value("7")});
  lg::print({});
  auto e = f.data();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0], "001234 : hello 5");
  EXPECT_EQ(e[1], "001234 :   x  2");  // a table's flat text: values only
  EXPECT_EQ(e[2].find("001234 :   table: "), 0u);
  // The decoded JSON's list, flat: the entries indented by the key's length plus 8.
  EXPECT_NE(e[2].find(" {" + std::string(11, ' ') + "1" + std::string(11, ' ') + "2" + std::string(9, ' ') + "}"),
            std::string::npos) << e[2];
  EXPECT_EQ(e[3], "001234 :   7");  // JSON that is not a table: two blanks and its text
  EXPECT_EQ(e[4], "001234 : ");
  EXPECT_EQ(f.out.lines.back(), "");  // the earlier print got the call's values
}

TEST(Logger, UnhandledErrorsAreLoggedAndPrintsInsideTheLoggerDoNotRecurse) {
  Fixture f;
  lg::purge();
  Value bad = engine::fn([](const Args&) -> Value { throw std::runtime_error("boom"); });
  bad.call();
  auto d = f.data();
  // The engine's own report line, then the listener's.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], "000000 : error in callback: boom");
  EXPECT_EQ(d[1], "000000 : unhandledError:\n boom");

  // A listener that prints while the logger prints (through the engine's report of its own
  // failure) gets one line out, not a loop.
  lg::purge();
  Value noisy = engine::fn([](const Args&) -> Value {
    engine::logLine("from inside");
    return Value();
  });
  engine::runtime().add("unhandledError", noisy);
  bad.call();
  engine::runtime().remove("unhandledError", noisy);
  EXPECT_EQ(f.data().size(), 3u);
  EXPECT_EQ(f.out.count("from inside"), 1);

  // A second activate changes nothing.
  lg::activate();
  engine::logLine("after");
  EXPECT_EQ(f.out.count("after"), 1);
  EXPECT_EQ(f.data().back(), "000000 : after");
}

TEST(Logger, DumpPrintRAndPadding) {
  Fixture f;
  lg::purge();
  lg::dump(Table::make({{"a", 1}}));
  lg::dump(Table::make(), 30, "mark");
  auto d = f.data();
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(d[0], "000000 : Table Dump:");
  EXPECT_EQ(d[1], "000000 : -----");
  EXPECT_EQ(d[2], "000000 : " + lg::string_rpad("a (string)", 30) + " == " + lg::string_rpad("1 (number)", 30));
  EXPECT_EQ(d[2].size(), 9u + 30 + 4 + 30);
  EXPECT_EQ(d[3], "000000 : -----\n");
  EXPECT_EQ(d[6], "000000 : empty");
  EXPECT_EQ(d[7], "000000 : mark-----\n");

  std::string forty(40, 'x');
  EXPECT_EQ(lg::string_rpad(forty, 30), forty);
  EXPECT_EQ(lg::string_rpad("ab", 5, "."), "ab...");
  Value rpad = mirn::globals()->get("string_rpad");
  EXPECT_EQ(rpad("ab", 4), Value("ab  "));

  lg::purge();
  auto inner = Table::make({{"n", 3}});
  auto t = Table::make({{"name", "hero"}, {"pos", Value(inner)}});
  t->set("again", Value(inner));
  lg::print_r(Value(t));
  d = f.data();
  ASSERT_EQ(d.size(), 9u);
  EXPECT_EQ(d[1], "000000 :  [name] => \"hero\"");
  EXPECT_EQ(d[2], "000000 :  [pos] => " + Value(inner).toString() + " {");
  EXPECT_EQ(d[3], "000000 :      [n] => 3");
  EXPECT_EQ(d[5], "000000 :  [again] => " + Value(inner).toString() + " {");
  EXPECT_EQ(d[6], "000000 :        *" + Value(inner).toString());  // a table met again
  EXPECT_EQ(d[8], "000000 : }");

  // Deeply nested tables print with a limit instead of running the stack out.
  auto deep = Table::make();
  auto cur = deep;
  for (int i = 0; i < 5000; ++i) {
    auto next = Table::make();
    cur->set("d", Value(next));
    cur = next;
  }
  lg::purge();
  lg::print({Value(deep)});
  lg::print_r(Value(deep));
  EXPECT_NE(f.data()[0].find("..."), std::string::npos);
  auto old = lg::toString_old(Value(deep), true);
  EXPECT_LT(old->length(), 100u);
}

TEST(Logger, TheLogFontIsTheLastCourierInSortedOrder) {
  EXPECT_EQ(lg::pickLogFont({"Arial", "Courier New", "courier", "DejaVu Sans"}), "courier");
  EXPECT_EQ(lg::pickLogFont({"Courier-New", "Arial"}), "Courier-New");
  EXPECT_EQ(lg::pickLogFont({"Courier Prime", "DejaVu Sans Mono"}), "");
}

TEST(Logger, ShowIsGuardedForTwoSecondsAndTheViewerShowsTheNewestLines) {
  Fixture f;
  auto scene = engine::newRect(nullptr, mirn::centerX, mirn::centerY, mirn::fullw, mirn::fullh);
  scene->setFillColor({1, 0, 0, 1});
  for (int i = 1; i <= 120; ++i) engine::logLine("log line number " + std::to_string(i) + " of the session");
  lg::show();
  EXPECT_TRUE(lg::table()->flag("isOpen"));
  EXPECT_TRUE(lg::table()->flag("ignoringOpenHide"));
  lg::show();  // within 2000 ms: ignored
  EXPECT_TRUE(lg::table()->flag("isOpen"));
  f.app.advance(2100);
  EXPECT_FALSE(lg::table()->flag("ignoringOpenHide"));

  // Open: the black-out at 60 % over the scene, the white view in the middle, scrolled to its end.
  std::string shot = std::string(ZV_BUILD_DIR) + "/logger_viewer.png";
  ASSERT_TRUE(f.app.screenshot(shot));
  auto edge = f.app.pixel(20, 20);
  EXPECT_NEAR(edge[0], 0.4 * 255, 12) << "no black-out at 60 % over the red scene";
  auto middle = f.app.pixel(mirn::centerX - 260, mirn::centerY);
  EXPECT_GT(middle[0], 200) << "no light viewer in the middle";

  // A tap on the black-out closes it, sliding the view away.
  engine::input::tap(20, 20);
  EXPECT_FALSE(lg::table()->flag("isOpen"));
  f.app.advance(1500);
  auto gone = f.app.pixel(mirn::centerX - 260, mirn::centerY);
  EXPECT_GT(gone[0], 240) << "the viewer or the black-out is still there";
  EXPECT_LT(gone[1], 20);

  // The next show after the guard opens a fresh viewer; a show within the guard of that one closes nothing.
  lg::show();
  EXPECT_TRUE(lg::table()->flag("isOpen"));
  f.app.advance(2100);
  lg::show();  // past the guard: closes
  EXPECT_FALSE(lg::table()->flag("isOpen"));
}

// A tap on the log text is the view's own: the viewer stays open. Only a tap outside the view,
// on the black-out, closes it.
TEST(Logger, ATapOnTheLogTextKeepsTheViewerOpen) {
  Fixture f;
  for (int i = 1; i <= 30; ++i) engine::logLine("line " + std::to_string(i));
  Value logger = mirn::kit()->get("logger");
  logger.get("show")();
  f.app.advance(1500);  // the opening move and the black-out's fade are over
  ASSERT_TRUE(logger.get("isOpen").truthy());
  engine::input::tap(mirn::centerX, mirn::centerY);
  EXPECT_TRUE(logger.get("isOpen").truthy()) << "a tap on the text closed the viewer";
  f.app.advance(500);
  engine::input::tap(20, 20);
  EXPECT_FALSE(logger.get("isOpen").truthy());
}

// The logger passes lines on to the print handler in place at the time, never to the one in
// place when it was set up: that one may be gone since.
TEST(Logger, PassesLinesOnToTheHandlerInPlaceNotOneThatIsGone) {
  zvtest::HeadlessApp app;
  auto first = std::make_unique<zvtest::LogCapture>();
  Value logger = engine::require("mirn2/extras/logger");
  logger.get("activate")();
  engine::logLine("while the first is in place");
  EXPECT_EQ(first->count("while the first is in place"), 1);
  first.reset();  // its handler is gone; the one before it is back

  zvtest::LogCapture later;
  logger.get("purge")();
  logger.get("print")("by name", 2);
  engine::logLine("through the print");
  EXPECT_EQ(later.count("by name\t2"), 1);
  EXPECT_EQ(later.count("through the print"), 1);
  auto data = logger.get("data").table();
  ASSERT_EQ(data->length(), 2u);
  EXPECT_EQ(data->get(1), Value("000000 : by name 2"));
  EXPECT_EQ(data->get(2), Value("000000 : through the print"));
}
