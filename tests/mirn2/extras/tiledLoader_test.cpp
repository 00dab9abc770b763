// The tile-map loader on a small real level: layer rules, flipped and hostile ids, tile
// images and properties, drawing with flips, labels, bodies, visual properties, behaviours
// and an animated tile, and the two stitch functions.
#include "mirn2/extras/tiledLoader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/datamodule.h"
#include "engine/display/image.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using engine::Table;
using engine::TableRef;
using engine::Value;
namespace tiled = mirn::tiled;

namespace {
const std::string kLevels = "tests/mirn2/extras/tiled/levels";

struct LevelApp : zvtest::HeadlessApp {
  zvtest::LogCapture log;
  tiled::LoaderRef level;
  explicit LevelApp(const char* name = "one") {
    tiled::setLevelsPath(kLevels);
    level = tiled::getLevel(name);
  }
  TableRef rec(int i) const { return level->getRecords()->get(i).table(); }
};

std::vector<engine::ObjRef> allObjects() {
  std::vector<engine::ObjRef> out;
  std::function<void(const engine::GroupRef&)> walk = [&](const engine::GroupRef& g) {
    for (auto& c : g->children()) {
      out.push_back(c);
      if (c->isGroup()) walk(std::static_pointer_cast<engine::Group>(c));
    }
  };
  walk(engine::stage());
  return out;
}
std::vector<std::string> labels() {
  std::vector<std::string> out;
  for (auto& o : allObjects())
    if (o->kind() == engine::Kind::Text) out.push_back(std::static_pointer_cast<engine::TextObject>(o)->text());
  return out;
}
}  // namespace

TEST(TiledPaths, LevelsPathAssetsRootAndIds) {
  zvtest::LogCapture log;
  tiled::setLevelsPath("maps/world1");
  EXPECT_EQ(tiled::levelsPath(), "maps.world1");
  EXPECT_EQ(engine::dataModuleFile(tiled::levelsPath() + ".one"), "maps/world1/one.lua");
  EXPECT_EQ(tiled::resolveImagePath("coin.png"), "maps/world1/coin.png");
  EXPECT_EQ(tiled::resolveImagePath("../images/coin.png"), "images/coin.png");
  EXPECT_EQ(tiled::resolveImagePath("../../..//etc/passwd"), "etc/passwd");
  for (const char* bad : {"../up", "/abs/levels", "a/../../b"}) {
    tiled::setLevelsPath(bad);
    EXPECT_EQ(tiled::assetsRoot(), "maps/world1") << bad;
  }
  EXPECT_TRUE(log.has("leaves the resource folder"));

  struct Id {
    Value in;
    bool ok;
    double gid;
    bool x, y, xy;
  } ids[] = {{2147483653.0, true, 5, true, false, false},   {1610612741.0, true, 5, false, true, true},
             {5.0, true, 5, false, false, false},           {268435461.0, true, 268435461, false, false, false},
             {4294967295.0, true, 536870911, true, true, true}, {8589934592.0, false, 0, false, false, false},
             {4294967296.0, false, 0, false, false, false}, {-1.0, false, 0, false, false, false},
             {5.5, false, 0, false, false, false},          {INFINITY, false, 0, false, false, false},
             {NAN, false, 0, false, false, false},          {"5", false, 0, false, false, false}};
  for (auto& c : ids) {
    double gid = 0;
    bool x, y, xy;
    EXPECT_EQ(tiled::decodeGid(c.in, gid, x, y, xy), c.ok) << c.in.toString();
    if (!c.ok) continue;
    EXPECT_EQ(gid, c.gid) << c.in.toString();
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(xy, c.xy);
  }
}

TEST(TiledLoad, RecordsLogicAndTilesByTheLayerRules) {
  LevelApp app;
  auto recs = app.level->getRecords();
  ASSERT_EQ(recs->length(), 9u);  // the "things" layer only
  EXPECT_EQ(app.level->getLogic()->length(), 2u);
  EXPECT_EQ(app.level->getLogic()->get(2).table()->str("name"), "exit");
  for (const Value& r : recs->listPart()) EXPECT_EQ(r.table()->str("layer"), "things");

  auto first = app.rec(1);
  EXPECT_EQ(first->get("gid"), Value(5));
  EXPECT_TRUE(first->sub("flip")->flag("x"));
  EXPECT_FALSE(first->sub("flip")->flag("y"));
  EXPECT_EQ(first->get("image"), Value(kLevels + "/gem.png"));
  auto second = app.rec(2);
  EXPECT_EQ(second->get("gid"), Value(5));
  EXPECT_TRUE(second->sub("flip")->flag("y"));
  EXPECT_TRUE(second->sub("flip")->flag("xy"));
  for (int i : {6, 7}) {  // 2^33 and 5.5: no tile, no flags
    EXPECT_TRUE(app.rec(i)->get("gid").isNil());
    EXPECT_TRUE(app.rec(i)->sub("flip")->empty());
  }
  EXPECT_TRUE(app.log.has("8589934592 is not a tile id"));
  EXPECT_TRUE(app.log.has("no tile has the id 99"));

  EXPECT_EQ(app.level->getImagePath(1.0), Value("images/game/ball.png"));
  auto anim = app.level->getImage(1.0)->sub("animation");
  EXPECT_EQ(anim->get(2).table()->get("tileid"), Value(5));
  EXPECT_TRUE(app.level->getImage(1.0)->get("id").isNil());
  EXPECT_EQ(app.level->getWidth(), 640);
  EXPECT_EQ(app.level->getHeight(), 960);
  EXPECT_EQ(app.level->getRenderOrder(), Value("right-down"));
  EXPECT_EQ(app.level->getRecordsByType("gem")->length(), 2u);

  // The record's own property wins, also when false; absent ones come from the tile.
  EXPECT_EQ(app.level->getProperty(first, "kind"), Value(false));
  EXPECT_EQ(app.level->getProperty(second, "kind"), Value("gem"));
  auto behaviours = app.level->getBehaviors(first);
  EXPECT_EQ(behaviours->get("b_spin"), Value(1));
  EXPECT_EQ(behaviours->get("b_spin_2"), Value(2));
  EXPECT_EQ(behaviours->get("b_glow"), Value(3));
  EXPECT_EQ(behaviours->count(), 3u);

  // The module's table is loaded once and never changed by a loader.
  auto again = tiled::getLevel("one");
  EXPECT_EQ(again->getRecords()->length(), 9u);
  EXPECT_EQ(again->getRecords()->get(1).table()->get("gid"), Value(5));
}

TEST(TiledLoad, HostileLevelsLoadNothing) {
  LevelApp app("evil");
  EXPECT_EQ(app.level->getRecords()->length(), 0u);
  EXPECT_TRUE(app.log.has("names are not allowed as values ('os')"));
  EXPECT_FALSE(engine::fileExists("/tmp/zv-pwned"));
  EXPECT_FALSE(app.level->load("no_such_level"));
  tiled::setLevelsPath("../..");
  EXPECT_EQ(tiled::assetsRoot(), kLevels);
}

TEST(TiledDraw, FlipsBodiesPropertiesLabelsAndBehaviours) {
  LevelApp app;
  engine::physics::start();
  auto added = Table::make();
  auto behaviours = Table::make({{"add", Value(engine::fn([added](const engine::Args& a) {
                                     added->push(Value(Table::list({a[1], a[2]})));
                                   }))}});
  auto layers = mirn::display::quickLayers(nullptr, {Value("back"), Value("things")});
  auto things = mirn::display::layer(layers, "things");  // named like the Tiled layer
  app.level->draw(layers, Table::make({{"showNumber", true}, {"behaviors", behaviours}}));
  app.draw();  // no loop frame yet: the bodies have not moved

  auto objOf = [&](int i) {
    for (auto& o : allObjects())
      if (o->get(Value("rec")).table() == app.rec(i)) return o;
    return engine::ObjRef();
  };
  // Mirrored about the bottom-left anchor: one width to the left; re-anchored at the centre.
  auto a = objOf(1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->parent(), things);
  EXPECT_EQ(a->xScale(), -1);
  EXPECT_EQ(a->anchorX(), 0.5);
  EXPECT_NEAR(a->x(), 84, 1e-9);
  EXPECT_NEAR(a->y(), 184, 1e-9);
  // Vertical and diagonal: only the vertical flip is drawn, one height lower.
  auto b = objOf(2);
  EXPECT_EQ(b->xScale(), 1);
  EXPECT_EQ(b->yScale(), -1);
  EXPECT_NEAR(b->x(), 216, 1e-9);
  EXPECT_NEAR(b->y(), 216, 1e-9);
  // Fill: the record's "1,0,0" over the tile's "0,0,1"; the tile's for the second.
  auto ca = a->fill().color, cb = b->fill().color;
  EXPECT_EQ(ca.r, 1);
  EXPECT_EQ(ca.b, 0);
  EXPECT_EQ(ca.a, 1);
  EXPECT_EQ(cb.b, 1);
  EXPECT_EQ(cb.r, 0);
  auto px = app.pixel(96, 172);  // beside the label in the middle
  EXPECT_GT(px[0], 100);
  EXPECT_LT(px[2], 60);

  // The body: one element per collision shape (the ellipse kept with no shape of its own).
  ASSERT_TRUE(engine::physics::hasBody(*a));
  EXPECT_GE(engine::physics::fixtureCount(*a), 3);
  EXPECT_EQ(a->get(Value("bodyType")), Value("dynamic"));
  EXPECT_EQ(a->get(Value("colliderName")), Value("default"));
  double vx = 0, vy = 0;
  EXPECT_TRUE(engine::physics::getLinearVelocity(a, vx, vy));
  EXPECT_NEAR(vx, 100, 1e-3);
  EXPECT_NEAR(vy, -50, 1e-3);
  EXPECT_TRUE(app.log.has("UNKNOWN SHAPE? \tellipse"));
  EXPECT_FALSE(engine::physics::hasBody(*b));

  // A polygon is drawn at its bounding box's centre; a hex fill colours it.
  auto wall = app.rec(4);
  EXPECT_EQ(wall->num("x"), 70);
  EXPECT_EQ(wall->num("y"), 60);
  EXPECT_EQ(wall->sub("polygon")->length(), 6u);
  bool polygon = false;
  for (auto& o : allObjects())
    if (o->kind() == engine::Kind::Polygon) {
      polygon = true;
      EXPECT_EQ(o->x(), 70);
      EXPECT_EQ(o->y(), 60);
      EXPECT_EQ(o->fill().color.g, 1);
      EXPECT_EQ(o->fill().color.r, 0);
    }
  EXPECT_TRUE(polygon);
  EXPECT_FALSE(objOf(5)->isVisible());  // visible = false in the map
  // A tile whose image is missing and an id with no tile: diagnostics and the rectangle.
  EXPECT_EQ(objOf(8)->kind(), engine::Kind::Rect);
  EXPECT_EQ(objOf(9)->kind(), engine::Kind::Rect);
  EXPECT_TRUE(app.log.has("has no usable image; drawn as a rectangle"));

  // Labels 1..9 in record order; b_spin_2 attaches b_spin with its own value.
  std::vector<std::string> want;
  for (int i = 1; i <= 9; ++i) want.push_back(std::to_string(i));
  EXPECT_EQ(labels(), want);
  std::vector<std::string> got;
  for (const Value& v : added->listPart())
    got.push_back(v.table()->get(1).toString() + "=" + v.table()->get(2).toString());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"b_glow=3", "b_glow=3", "b_spin=1", "b_spin=2"}));

  // A label follows its object, and stays put once the object is gone.
  a->setPosition(300, 400);
  app.frame();
  engine::ObjRef label;
  for (auto& o : allObjects())
    if (o->kind() == engine::Kind::Text && std::static_pointer_cast<engine::TextObject>(o)->text() == "1") label = o;
  ASSERT_TRUE(label);
  EXPECT_EQ(label->x(), 300);
  a->removeSelf();
  app.frame();
  EXPECT_EQ(label->x(), 300);
  label->removeSelf();
  app.frame();
}

TEST(TiledDraw, ShowGidAndAnAnimatedTileThatCannotHang) {
  LevelApp app;
  auto g = engine::newGroup();
  for (int i : {3, 4}) app.level->drawObj(g, app.rec(i), Table::make({{"showGID", true}}));
  EXPECT_EQ(labels(), std::vector<std::string>{"1"});  // the tile object's gid; the polygon shows nothing

  auto ball = std::static_pointer_cast<engine::ImageObject>(g->child(1));
  auto start = ball->texture();
  app.advance(110);  // frame 1 lasted 100 ms: now the tile of frame 2 (gem)
  EXPECT_NE(ball->texture(), start);
  app.advance(40);   // frame 2 of 0 ms lasts one loop frame, then frame 1 again
  EXPECT_EQ(ball->texture(), start);
  ball->removeSelf();
  app.advance(500);  // the chain ends at its next firing
}

TEST(TiledStitch, StitchesShiftSortAndName) {
  LevelApp app("two");
  auto data = Table::make();
  auto s = tiled::stitch2("two", data, Table::make({{"dir", "up"}, {"levelsPath", kLevels}}));
  EXPECT_EQ(s.levelData, data);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 640);
  ASSERT_EQ(data->length(), 3u);
  // Sorted by y, largest first; each moved by x + 16, y - 656.
  auto r1 = data->get(1).table(), r2 = data->get(2).table(), r3 = data->get(3).table();
  EXPECT_EQ(r1->num("x"), 80);
  EXPECT_EQ(r1->num("y"), 320 - 656);
  EXPECT_EQ(r2->num("x"), 36);  // the polygon: 10 + 16 + its centre offset 10
  EXPECT_EQ(r2->num("y"), 100 - 656 + 5);
  EXPECT_EQ(r3->num("y"), 32 - 656);
  EXPECT_EQ(r1->str("entity"), "testsmirn2extrastiledgem");
  EXPECT_TRUE(r2->get("entity").isNil());
  EXPECT_EQ(tiled::assetsRoot(), kLevels);
  // The loader's own records are untouched copies' sources.
  EXPECT_EQ(s.loader->getRecords()->get(1).table()->num("x"), 0);

  auto plain = tiled::stitch(nullptr, s.loader, Table::make({{"ox", 5}}));
  EXPECT_EQ(plain->get(2).table()->num("x"), 69);
  EXPECT_EQ(plain->get(2).table()->num("y"), 320);

  // Registered as `tiled` in the kit table.
  engine::require("mirn2/extras/tiledLoader");
  ASSERT_TRUE(mirn::kit()->sub("tiled"));
}
