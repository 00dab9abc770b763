// Builders from parameter tables, built headless: sizes and defaults, the table written back,
// automatic listeners, body settings (through the real physics world), pill shapes, the sheet
// cache and the sprite scale, and a key pixel of the drawn result.
#include "mirn2/core/display/extended.h"

#include <gtest/gtest.h>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "mirn2/core/cc.h"
#include "mirn2/core/load.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace mirn::display;
using engine::Table;
using engine::Value;

using zvtest::LogCapture;

namespace {
// Builds display objects from parameter tables in a headless app, then checks the object, the
// table after the call and some drawn pixels. The builders take a parent, a position, a visual
// table and a body table; with a null parent the object lands on the stage. Defaults and derived
// values are written back into the caller's table, so a table used twice carries the results of
// its first use. Tests that expect a real body start physics first, while planBody lets the
// settings be read as plain values.
const char* const kNoCalculator =
    "WARNING: MIRN Extended Display Object -- Collider name specified, but no collision calculator found!";

// A one-frame sheet over a resource image; counts how often its description module loads.
int sheetModuleLoads = 0;
// The initialiser registers the module before the tests run; the module's name is the image path
// without its extension. The constant exists only to make that call happen.
const bool sheetReg = engine::registerModule("images/game/coin", [] {
  ++sheetModuleLoads;
  auto m = Table::make();
  // The sprite test's scales follow from this 58 by 53 frame.
  m->set("getSheet", engine::fn([] { return Value(Table::make({{"width", 58}, {"height", 53}, {"numFrames", 1}})); }));
  // Called as a method, the function gets the module as a[0], so the frame name is a[1]. Any other
  // name, or none, gives index 0.
  m->set("getFrameIndex", engine::fn([](const engine::Args& a) { return a.size() > 1 && a[1].asString() == "coin" ? 1 : 0; }));
  return Value(m);
});
}  // namespace

TEST(Builders, RectSizesAndDefaults) {
  zvtest::HeadlessApp app;
  auto r = newRect(nullptr, 10, 20);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->parent(), engine::stage());
  EXPECT_EQ(r->width(), 40);
  EXPECT_EQ(r->height(), 40);
  EXPECT_EQ(r->x(), 10);
  EXPECT_EQ(r->y(), 20);
  EXPECT_FALSE(engine::physics::hasBody(*r));

  // A radius of 10 makes both sides 20 and a size of 50 makes both 50; then w or h replaces its
  // own side, giving 30 by 20 and 50 by 10. A corner radius of 0 still makes a plain rectangle.
  struct Case {
    TableRef vp;
    double w, h;
    engine::Kind kind;
  } cases[] = {
      {Table::make({{"radius", 10}, {"w", 30}}), 30, 20, engine::Kind::Rect},
      {Table::make({{"size", 50}, {"h", 10}}), 50, 10, engine::Kind::Rect},
      {Table::make({{"cornerRadius", 0}}), 40, 40, engine::Kind::Rect},
      {Table::make({{"cornerRadius", 8}}), 40, 40, engine::Kind::RoundedRect},
  };
  for (auto& c : cases) {
    auto o = newRect(nullptr, 0, 0, c.vp);
    EXPECT_EQ(o->width(), c.w);
    EXPECT_EQ(o->height(), c.h);
    EXPECT_EQ(o->kind(), c.kind);
  }
  auto g = engine::newGroup();
  // Takes the first place in the group, so the builder's rectangle has to become child 2.
  auto top = engine::newRect(g, 0, 0, 5, 5);
  auto in = newRect(g, 0, 0);
  EXPECT_EQ(g->child(2), in);  // added on top
  (void)top;
}

TEST(Builders, CircleRadiusOrderAndBodyRadius) {
  zvtest::HeadlessApp app;
  // Diameter wins over radius, and radius over size. Size 30 is halved to 15, radius 7 beats size
  // 30, and diameter 50 beats radius 7 and gives 25. With no table the radius is 20.
  struct Case {
    TableRef vp;
    double r;
  } cases[] = {{nullptr, 20},
               {Table::make({{"size", 30}}), 15},
               {Table::make({{"size", 30}, {"radius", 7}}), 7},
               {Table::make({{"radius", 7}, {"diameter", 50}}), 25}};
  for (auto& c : cases) {
    // The cast gives null for any other kind of object, so it also proves that a circle was made.
    auto o = std::dynamic_pointer_cast<engine::CircleObject>(newCircle(nullptr, 0, 0, c.vp));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->radius(), c.r);
  }
  // The body table starts without a radius and takes the circle's 12. A radius already in it is
  // kept, as BodyKeysNeverChangeTheLook shows with 5.
  auto bp = Table::make();
  newCircle(nullptr, 0, 0, Table::make({{"radius", 12}}), bp);
  EXPECT_EQ(bp->num("radius"), 12);  // written into the body table before the body is made
}

TEST(Builders, VisualParamsWrittenBackAndStored) {
  zvtest::HeadlessApp app;
  auto vp = Table::make({{"scale", 2}});
  auto r = newRect(nullptr, 0, 0, vp);
  EXPECT_EQ(r->xScale(), 2);
  EXPECT_EQ(r->yScale(), 2);
  EXPECT_EQ(vp->num("xScale"), 2);
  EXPECT_EQ(vp->num("yScale"), 2);

  // scale fills in only the axis that was not given: xScale stays 3 and yScale becomes 2.
  r = newRect(nullptr, 0, 0, Table::make({{"scale", 2}, {"xScale", 3}}));
  EXPECT_EQ(r->xScale(), 3);
  EXPECT_EQ(r->yScale(), 2);

  // A stroke without a width gets width 1, on the object and in the table.
  vp = Table::make({{"stroke", Table::list({1, 0, 0})}});
  r = newRect(nullptr, 0, 0, vp);
  EXPECT_EQ(r->strokeWidth(), 1);
  EXPECT_EQ(vp->num("strokeWidth"), 1);
  EXPECT_EQ(r->stroke().color.g, 0);

  r = newRect(nullptr, 0, 0,
              Table::make({{"fill", Table::list({0.5, 0.25})}, {"alpha", 0.5}, {"anchorX", 0}, {"row", 3},
                           {"value", "Q"}}));
  // Two numbers in a colour list mean a grey level and an alpha.
  EXPECT_FLOAT_EQ(r->fill().color.r, 0.5);
  EXPECT_FLOAT_EQ(r->fill().color.a, 0.25);
  EXPECT_EQ(r->alpha(), 0.5);
  EXPECT_EQ(r->anchorX(), 0);
  EXPECT_EQ(r->get("row").asNumber(), 3);  // plain fields ride along
  EXPECT_EQ(r->get("value").asString(), "Q");
  // fill is applied as paint and, unlike row and value, is not kept as a plain field.
  EXPECT_TRUE(r->fields()->get("fill").isNil());
}

TEST(Builders, AutomaticListeners) {
  zvtest::HeadlessApp app;
  int touches = 0, frames = 0;
  Value seenSelf;
  auto vp = Table::make({{"touch", engine::fn([&](const engine::Args& a) {
                            ++touches;
                            // A listener from the table gets the object itself as its first
                            // argument. A call without arguments leaves nil here, and the
                            // comparison below then fails.
                            seenSelf = a.empty() ? Value() : a[0];
                            return Value(true);
                          })},
                         {"enterFrame", engine::fn([&] { ++frames; })}});
  auto r = newRect(nullptr, 100, 100, vp);
  engine::deliverTouch("began", 100, 100, 1, 0);
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(seenSelf, Value(r));
  // Dispatched by hand and not through app.frame(), so the count does not depend on what a frame
  // sends.
  for (int i = 0; i < 3; ++i) engine::runtime().dispatch(Table::make({{"name", "enterFrame"}}));
  EXPECT_EQ(frames, 3);
  engine::runtime().remove("enterFrame", Value(r));  // the owner unregisters it
  EXPECT_FALSE(engine::runtime().has("enterFrame", Value(r)));
}

TEST(Builders, BodyPlanDefaultsAndExplicitFalse) {
  zvtest::HeadlessApp app;
  auto r = newRect(nullptr, 0, 0);
  // The plan has two parts: a fixture table with bounce, density, friction and the collision
  // filter, and a list of named properties such as bodyType.
  BodyPlan p = planBody(r, Table::make());
  EXPECT_EQ(p.fixture->num("bounce"), 0.2);
  EXPECT_EQ(p.fixture->num("density"), 1);
  EXPECT_EQ(p.fixture->num("friction"), 0.3);
  // Gives nil for a property that is not in the plan, which keeps a missing one apart from an
  // explicit false.
  auto prop = [&](const BodyPlan& plan, const std::string& k) {
    for (auto& [name, v] : plan.properties)
      if (name == k) return v;
    return Value();
  };
  EXPECT_EQ(prop(p, "bodyType").asString(), "dynamic");
  EXPECT_EQ(prop(p, "isSensor"), Value(false));
  EXPECT_EQ(prop(p, "isSleepingAllowed"), Value(true));
  EXPECT_TRUE(prop(p, "angularVelocity").isNil());

  // false and 0 count as given values, so the defaults of true and 0.2 must not replace them.
  p = planBody(r, Table::make({{"isSensor", false}, {"isSleepingAllowed", false}, {"bounce", 0}}));
  EXPECT_EQ(prop(p, "isSleepingAllowed"), Value(false));
  // The fallback of -1 tells a stored 0 from a missing bounce.
  EXPECT_EQ(p.fixture->num("bounce", -1), 0);

  // Comes last because the new default would break the check for 0.3 above.
  setDPP("friction", 0.9);  // module-wide: every later body
  EXPECT_EQ(planBody(r, Table::make()).fixture->num("friction"), 0.9);
  EXPECT_EQ(getDPP("friction").asNumber(), 0.9);
}

TEST(Builders, RealBodiesTakeTheSettings) {
  zvtest::HeadlessApp app;
  engine::physics::start();
  // An empty body table is enough to ask for a body with the default settings; leaving the table
  // out makes none.
  auto r = newRect(nullptr, 100, 100, nullptr, Table::make());
  ASSERT_TRUE(engine::physics::hasBody(*r));
  EXPECT_EQ(r->get("bodyType").asString(), "dynamic");
  EXPECT_EQ(r->get("isSensor"), Value(false));
  EXPECT_EQ(r->get("isSleepingAllowed"), Value(true));
  EXPECT_EQ(r->get("density").asNumber(), 1);

  // Each setting is the opposite of the default checked above, so a match shows that it came from
  // the table.
  auto s = newRect(nullptr, 200, 100, nullptr,
                   Table::make({{"bodyType", "static"}, {"isSensor", true}, {"isSleepingAllowed", false}}));
  EXPECT_EQ(s->get("bodyType").asString(), "static");
  EXPECT_EQ(s->get("isSensor"), Value(true));
  EXPECT_EQ(s->get("isSleepingAllowed"), Value(false));

  // Only the existence of the body is checked here; the PillShape test checks the outline's
  // numbers.
  auto pill = newRect(nullptr, 300, 100, Table::make({{"w", 100}, {"h", 40}}),
                      Table::make({{"pillParams", Table::make()}}));
  EXPECT_TRUE(engine::physics::hasBody(*pill));
}

TEST(Builders, BodyKeysNeverChangeTheLook) {
  zvtest::HeadlessApp app;
  engine::physics::start();
  auto c = newCircle(nullptr, 100, 100, Table::make({{"radius", 30}}), Table::make({{"radius", 5}, {"density", 2}}));
  ASSERT_TRUE(engine::physics::hasBody(*c));
  // The same key has two readings: get finds the circle's own radius, while fields() finds the
  // stored value meant for the body.
  EXPECT_EQ(c->get("radius").asNumber(), 30) << "the drawn radius";
  EXPECT_EQ(c->contentWidth(), 60);
  EXPECT_EQ(c->fields()->num("radius"), 5) << "the body's radius, a plain field";
  EXPECT_EQ(c->get("density").asNumber(), 2);
}

TEST(Builders, ColliderNames) {
  zvtest::HeadlessApp app;
  engine::physics::start();
  mirn::cc::Calculator calc;
  calc.addNames({"rocket", "block"});
  calc.collidesWith("rocket", {"block"});
  auto r = newRect(nullptr, 0, 0, nullptr,
                   Table::make({{"calculator", calc.table()}, {"colliderName", "rocket"}}));
  EXPECT_EQ(r->get("colliderName").asString(), "rocket");
  BodyPlan p = planBody(r, Table::make({{"calculator", calc.table()}, {"colliderName", "block"}}));
  // block was added second, so its category is 2. Its mask holds rocket's bit 1 although only
  // rocket's side was configured.
  EXPECT_EQ(p.fixture->sub("filter")->num("categoryBits"), 2);
  EXPECT_EQ(p.fixture->sub("filter")->num("maskBits"), 1);

  LogCapture log;
  // Without a calculator the name cannot be turned into bits, so it is warned about once and not
  // stored.
  auto lone = newRect(nullptr, 50, 0, nullptr, Table::make({{"colliderName", "rocket"}}));
  EXPECT_EQ(log.count(kNoCalculator), 1);
  EXPECT_TRUE(lone->get("colliderName").isNil());
  EXPECT_TRUE(engine::physics::hasBody(*lone));  // made with the filter it had
}

TEST(Builders, PillShape) {
  zvtest::HeadlessApp app;
  auto r = newRect(nullptr, 0, 0, Table::make({{"w", 100}, {"h", 40}}));
  // Eight x, y pairs around the centre, clockwise from the top left. The half sides are 50 and 20
  // and the default corner is 6 here, which gives 50 - 6 = 44 and 20 - 6 = 14.
  std::vector<double> expect = {-44, -20, 44, -20, 50, -14, 50, 14, 44, 20, -44, 20, -50, 14, -50, -14};
  auto got = pillShape(r, nullptr);
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expect[i], 1e-9) << i;
  // The corner is cut down to 20, half the height: x starts at -50 + 20 = -30, and the straight
  // part of the short sides shrinks to a point at y 0.
  got = pillShape(r, Table::make({{"corner", 30}}));  // more than half the short side
  EXPECT_NEAR(got[0], -30, 1e-9);
  EXPECT_NEAR(got[5], -20 + 20, 1e-9);
  // The scale is applied before the offset: the half width 50 becomes 25, and the right edge lands
  // at 35.
  got = pillShape(r, Table::make({{"xScale", 0.5}, {"offsetX", 10}}));
  EXPECT_NEAR(got[4], 10 + 25, 1e-9);
}

TEST(Builders, ImagesSheetsAndSprites) {
  zvtest::HeadlessApp app;
  auto img = newImage(nullptr, 5, 6, "images/game/coin.png");
  ASSERT_TRUE(img);
  EXPECT_EQ(img->x(), 5);
  EXPECT_NEAR(img->width(), 58, 1e-9);

  // With a frameName the builder takes the picture from a sheet, described by the module
  // registered above.
  auto a = newImageRect(nullptr, 0, 0, "images/game/coin.png", Table::make({{"frameName", "coin"}, {"size", 20}}));
  auto b = newImageRect(nullptr, 0, 0, "images/game/coin.png", Table::make({{"frameName", "coin"}, {"w", 30}}));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(sheetModuleLoads, 1);  // the second one reuses the cached sheet
  EXPECT_EQ(a->width(), 20);
  EXPECT_EQ(b->width(), 30);
  auto plain = newImageRect(nullptr, 0, 0, "images/game/coin.png", Table::make({{"w", 12}, {"h", 8}}));
  EXPECT_EQ(plain->height(), 8);

  EXPECT_FALSE(newImage(nullptr, 0, 0, "images/game/none-such.png"));  // the platform's failure

  // A sprite reaches the wanted size by scaling its frame: 116 / 58 gives 2 and 53 / 53 gives 1.
  auto vp = Table::make({{"w", 116}, {"h", 53}});
  auto seq = Value(Table::make({{"name", "spin"}, {"start", 1}, {"count", 1}}));
  auto s = std::dynamic_pointer_cast<engine::SpriteObject>(newSprite(nullptr, 0, 0, "images/game/coin.png", seq, vp));
  ASSERT_TRUE(s);
  EXPECT_NEAR(vp->num("xScale"), 2, 1e-9);
  EXPECT_NEAR(vp->num("yScale"), 1, 1e-9);
  // autoPlay was not given, so its default is written back and the sprite starts by itself.
  EXPECT_EQ(vp->get("autoPlay"), Value(true));
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->xScale(), 2, 1e-9);
  // The table now carries the scale of the first call, and it is corrected again.
  auto s2 = newSprite(nullptr, 0, 0, "images/game/coin.png", seq, vp);
  // The stored 2 is multiplied by the same factor of 2, so a table that was used once does not
  // give the same size again.
  EXPECT_NEAR(vp->num("xScale"), 4, 1e-9);
  EXPECT_NEAR(s2->xScale(), 4, 1e-9);
  auto still = Table::make({{"autoPlay", false}});
  auto s3 = std::dynamic_pointer_cast<engine::SpriteObject>(newSprite(nullptr, 0, 0, "images/game/coin.png", seq, still));
  EXPECT_FALSE(s3->isPlaying());
}

TEST(Builders, DrawnPixelAndValueInterface) {
  zvtest::HeadlessApp app;
  Value m = engine::require("mirn2/core/display/extended");
  auto g = engine::newGroup();
  // The group is turned into a general object reference before it is wrapped as a value.
  Value r = m.get("newRect")(Value(engine::ObjRef(g)), 100, 100,
                             Table::make({{"w", 60}, {"h", 60}, {"fill", Table::list({1, 0, 0})}}));
  ASSERT_TRUE(r.isObject());
  EXPECT_EQ(r.obj()->parent(), g);
  newCircle(nullptr, 300, 300, Table::make({{"radius", 30}, {"fill", Table::list({0, 0, 1})}}));
  // Both shapes have to exist before this frame is drawn, since the pixels are read from it.
  app.frame();
  EXPECT_TRUE(zvtest::near(app.pixel(100, 100), {255, 0, 0, 255}));
  EXPECT_TRUE(zvtest::near(app.pixel(300, 300), {0, 0, 255, 255}));
  // This point lies outside both shapes: the rectangle ends at 130 and the circle starts at 270,
  // so the black background shows.
  EXPECT_TRUE(zvtest::near(app.pixel(200, 200), {0, 0, 0, 255}));

  LogCapture log;
  m.get("listDPP")();
  // A heading, at least one setting and the closing line; the exact number of settings is left
  // open.
  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "dpp (Default Physical Params):");
  EXPECT_EQ(log.lines[1], "bodyType             == \tdynamic");
  EXPECT_EQ(log.lines.back(), "\n");
}

TEST(Builders, CoreLoadAssemblesTheKitDisplayTable) {
  zvtest::HeadlessApp app;
  std::string err;
  // Stops the test on failure with the loader's reason, since the lookups below need the assembled
  // tables.
  ASSERT_TRUE(mirn::loadCore(mirn::plainRequire, &err)) << err;
  Value d = mirn::kit()->get("display");
  for (const char* f : {"newRect", "newCircle", "newImage", "newImageRect", "newSprite", "addBody", "getDPP", "setDPP",
                        "listDPP", "quickLayers", "arc", "polyArc", "line", "newLine", "line2", "newAngleLine",
                        "newPointsLine", "arrowhead", "arrow", "arrow2"})
    EXPECT_TRUE(d.get(f).isFunction()) << f;
  EXPECT_TRUE(mirn::kit()->get("math2d").get("angle2Vector").isFunction());
  EXPECT_TRUE(mirn::kit()->get("cc").get("newCalculator").isFunction());
  EXPECT_TRUE(mirn::library("display")->get("isValid").isFunction());
  EXPECT_TRUE(mirn::library("transition")->get("color").isFunction());
}
