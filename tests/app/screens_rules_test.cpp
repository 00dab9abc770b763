// The rules of the screens that need no service: the handler names, the e-mail and password
// tests of sign-up page 1, the state list, and the cover-fit scale per device shape.
#include <gtest/gtest.h>

#include "engine/platform/system.h"
#include "engine/core/value.h"
#include "mirn2/core/variables.h"
#include "scenes/signup1.h"
#include "scenes/signup2.h"
#include "scripts/screens.h"
#include "support/headless.h"

using namespace engine;

TEST(ScreenRules, MethodNamesAndRouting) {
  struct Case {
    const char* name;
    const char* phase;
    const char* method;
  };
  // Show and hide each split into a will and a did method by phase, while create and destroy map
  // straight from the name.
  for (const Case& c : {Case{"create", nullptr, "create"}, Case{"show", "will", "willShow"},
                        Case{"show", "did", "didShow"}, Case{"hide", "will", "willHide"},
                        Case{"hide", "did", "didHide"}, Case{"destroy", nullptr, "destroy"}}) {
    auto e = Table::make({{"name", c.name}});
    // Events without a phase leave the key out altogether, so the lookup has to cope with its
    // absence.
    if (c.phase) e->set("phase", c.phase);
    EXPECT_EQ(zv::screens::methodName(e), c.method);
  }
  // An event with no name yields an empty string rather than an error.
  EXPECT_EQ(zv::screens::methodName(Table::make()), "");

  std::vector<std::string> calls;
  zv::screens::Methods m;
  m.willShow = [&](const TableRef& screen, const TableRef& e) {
    calls.push_back("willShow:" + e->get("params").get("k").asString());
    EXPECT_TRUE(screen);
  };
  m.didHide = [&](const TableRef&, const TableRef&) { throw std::runtime_error("boom"); };
  auto screen = zv::screens::screenTable(m);
  zv::screens::commonHandler(screen, Table::make({{"name", "show"}, {"phase", "will"},
                                                  {"params", Table::make({{"k", "v"}})}}));
  zv::screens::commonHandler(screen, Table::make({{"name", "hide"}, {"phase", "did"}}));  // reported, not thrown
  zv::screens::commonHandler(screen, Table::make({{"name", "create"}}));                 // empty method
  zv::screens::commonHandler(screen, Table::make({{"name", "resize"}}));                 // no such method
  // One entry proves two things: the willShow call received the event's own params, and none of
  // the three later events reached that method again.
  EXPECT_EQ(calls, std::vector<std::string>{"willShow:v"});
}

TEST(ScreenRules, EmailAndPasswordTests) {
  struct Case {
    Value email;
    bool ok;
  };
  for (const Case& c : {Case{"a@b.c", true}, Case{"first.last@zorvel.test", true}, Case{"@zorvel.test", false},
                        Case{"a@zorvel", false}, Case{"a.b@zorvel", false}, Case{"a@b.c@", true},
                        Case{"a@", false}, Case{"a@@b.c", true}, Case{"", false}, Case{Value(), false},
                        Case{"nobody.example", false}}) {
    EXPECT_EQ(zv::signup::isValidEmail(c.email), c.ok) << c.email.toString();
  }
  // Lengths 8 to 50 pass, both ends included; each limit is tested on either side.
  EXPECT_FALSE(zv::signup::isValidPassword(std::string(7, 'x')));
  EXPECT_TRUE(zv::signup::isValidPassword(std::string(8, 'x')));
  EXPECT_TRUE(zv::signup::isValidPassword(std::string(50, 'x')));
  EXPECT_FALSE(zv::signup::isValidPassword(std::string(51, 'x')));
  EXPECT_FALSE(zv::signup::isValidPassword(Value()));
}

TEST(ScreenRules, FiftyStatesInOrder) {
  auto s = zv::signup::stateList();
  ASSERT_EQ(s->length(), 50u);
  EXPECT_EQ(s->get(1).get("name"), Value("Alabama"));
  // Positions count from 1, and the last entry's id equals its position.
  EXPECT_EQ(s->get(50).get("name"), Value("Wyoming"));
  EXPECT_EQ(s->get(50).get("id"), Value(50));
}

// A tall phone is narrower than the art: scaled by the height, cropped at the sides, bottom on
// `bottom`.
TEST(ScreenRules, CoverFitOnATallPhone) {
  zvtest::HeadlessOptions o;
  o.render = false;
  // The profile must be filled in before the app is built from these options.
  findDeviceProfile("tall-phone", o.device);
  zvtest::HeadlessApp app(o);
  mirn::computeVariables();
  double s = zv::screens::coverScale();
  // Scaling by width is kept unless the 1104-high art would then fall short of the screen. For
  // example, at 640 by 1386 the width scale gives a height of about 1138, so the height scale 1386
  // / 1104, about 1.255, is used; the art becomes about 780 wide and loses about 70 on each side.
  EXPECT_DOUBLE_EQ(s, mirn::fullw / 621 * 1104 < mirn::fullh ? mirn::fullh / 1104 : mirn::fullw / 621);
  auto pic = zv::screens::coverBackdrop(nullptr, "images/game/login.png");
  ASSERT_TRUE(pic);
  Bounds b = pic->contentBounds();
  // Only the bottom edge must match; the other three may overhang the screen but leave no gap,
  // with 1e-6 allowed for rounding.
  EXPECT_NEAR(b.yMax, mirn::bottom, 1e-6);
  EXPECT_LE(b.xMin, mirn::left + 1e-6);
  EXPECT_GE(b.xMax, mirn::right - 1e-6);
  EXPECT_LE(b.yMin, mirn::top + 1e-6);
}
