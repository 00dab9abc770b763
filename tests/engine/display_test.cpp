// The display list: ordering, transforms, properties by name, removal and the object kinds.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>

#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/core/loop.h"
#include "support/headless.h"

using namespace engine;

namespace {
// The children from back to front as bare pointers, to compare identity. The vector does not keep
// them alive, so the caller must still hold the group or the handles.
std::vector<DisplayObject*> order(const GroupRef& g) {
  std::vector<DisplayObject*> v;
  for (auto& c : g->children()) v.push_back(c.get());
  return v;
}
// Writes a solid w by h PNG into the documents folder.
void writePng(const std::string& path, int w, int h, Uint32 rgba) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // `rgba` is written 0xRRGGBBAA: 0x00ff00ff is opaque green.
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}
}  // namespace

TEST(Display, GroupOrderingAndReparenting) {
  zvtest::HeadlessApp app({.render = false});
  auto g = newGroup();
  auto a = newRect(g, 0, 0, 10, 10), b = newRect(g, 0, 0, 10, 10), c = newRect(g, 0, 0, 10, 10);
  EXPECT_EQ(order(g), (std::vector<DisplayObject*>{a.get(), b.get(), c.get()}));
  a->toFront();
  EXPECT_EQ(order(g), (std::vector<DisplayObject*>{b.get(), c.get(), a.get()}));
  a->toBack();
  g->insertAt(2, c);  // moving within the group
  // Positions count from 1. toBack() gave a, b, c, and moving c to position 2 gives a, c, b.
  EXPECT_EQ(order(g), (std::vector<DisplayObject*>{a.get(), c.get(), b.get()}));
  // A position past the end means the end, leaving c, b, a.
  g->insertAt(99, a);
  EXPECT_EQ(g->child(3), a);
  EXPECT_EQ(g->child(0), nullptr);

  auto h = newGroup(g);
  EXPECT_TRUE(h->insert(b));  // reparenting takes it out of g
  EXPECT_EQ(b->parent(), h);
  // indexOf() also counts from 1, so 0 means not a child.
  EXPECT_EQ(g->indexOf(b.get()), 0);
  // Allowing this would make a cycle of parents.
  EXPECT_FALSE(h->insert(g)) << "a group cannot go inside its own descendant";
  EXPECT_FALSE(h->insert(h));
  // The refused insertions left g where it was, on the stage.
  EXPECT_EQ(g->parent(), stage());
  EXPECT_EQ(Value(ObjRef(g)).get("numChildren").asNumber(), 3);  // a, c, h
}

TEST(Display, NestedTransformsBoundsAndCoordinates) {
  zvtest::HeadlessApp app({.render = false});
  auto outer = newGroup();
  outer->setPosition(100, 200);
  // Content y grows downwards, so a positive angle turns clockwise: the group's local (x, y) goes
  // to (-y, x) before its position is added.
  outer->setRotation(90);
  auto inner = newGroup(outer);
  inner->setPosition(10, 0);
  inner->setXScale(-2);
  auto r = newRect(inner, 5, 0, 20, 10);  // centred on its position

  // Local (0, 0) of the rect: inner (5 * -2, 0) = (-10, 0) -> +10 -> (0, 0) in outer -> rotated -> (100, 200).
  double cx, cy;
  r->localToContent(0, 0, cx, cy);
  EXPECT_NEAR(cx, 100, 1e-9);
  EXPECT_NEAR(cy, 200, 1e-9);
  // Local +x: flipped by -2 then rotated 90 degrees clockwise: points up the screen.
  r->localToContent(1, 0, cx, cy);
  EXPECT_NEAR(cx, 100, 1e-9);
  EXPECT_NEAR(cy, 198, 1e-9);
  double lx, ly;
  // Takes the point just computed back through the inverse of the same chain, which must return
  // the local (1, 0).
  r->contentToLocal(cx, cy, lx, ly);
  EXPECT_NEAR(lx, 1, 1e-9);
  EXPECT_NEAR(ly, 0, 1e-9);

  // 20 by 10 scaled to 40 by 10, then turned: 10 wide, 40 tall around (100, 200).
  Bounds b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 95, 1e-9);
  EXPECT_NEAR(b.xMax, 105, 1e-9);
  EXPECT_NEAR(b.yMin, 180, 1e-9);
  EXPECT_NEAR(b.yMax, 220, 1e-9);
  EXPECT_NEAR(r->contentWidth(), 10, 1e-9);
  EXPECT_NEAR(r->contentHeight(), 40, 1e-9);
  auto t = Value(ObjRef(r)).get("contentBounds");
  EXPECT_NEAR(t.get("yMax").asNumber(), 220, 1e-9);

  // Anchors move the drawn box, not the position.
  r->setAnchorX(0);
  r->setAnchorY(0);
  r->localToContent(0, 0, cx, cy);
  EXPECT_NEAR(cx, 100, 1e-9);
  // With both anchors at 0 the box covers local x 0 to 20 instead of -10 to 10. Doubled by the
  // scale and turned upwards, that is 40 units above y 200, so the top moves from 180 to 160.
  EXPECT_NEAR(r->contentBounds().yMin, 160, 1e-9);
}

TEST(Display, PropertiesByNameReachNativeExtensionsThenFields) {
  zvtest::HeadlessApp app({.render = false});
  auto r = newRect(nullptr, 1, 2, 30, 40);
  Value v{ObjRef(r)};
  setField(v, "x", 50);
  setField(v, "alpha", 2);  // clamped
  // No native property has this name, so the value lands in the object's own table of fields.
  setField(v, "row", 7);
  setField(v, "width", 60);
  EXPECT_EQ(r->x(), 50);
  EXPECT_EQ(r->alpha(), 1);
  EXPECT_EQ(v.get("row").asNumber(), 7);
  EXPECT_EQ(r->fields()->num("row"), 7);
  EXPECT_EQ(v.get("width").asNumber(), 60);
  EXPECT_TRUE(v.get("removeSelf").isFunction());

  double stored = 0;
  // The pair is a getter and a setter. Returning true claims the key; returning false passes it
  // on, so every other property keeps working while this is registered.
  int ext = registerPropertyExtension(
      [&](const DisplayObject&, std::string_view k, Value& out) {
        if (k != "bodyType") return false;
        out = stored ? "static" : "dynamic";
        return true;
      },
      [&](DisplayObject&, std::string_view k, const Value& val) {
        if (k != "bodyType") return false;
        stored = val.asString() == "static";
        return true;
      });
  setField(v, "bodyType", "static");
  EXPECT_EQ(v.get("bodyType").asString(), "static");
  EXPECT_TRUE(r->fields()->get("bodyType").isNil()) << "the extension took the key";
  // Both functions hold a reference to the local `stored`, so they must be unregistered before the
  // test returns.
  unregisterPropertyExtension(ext);

  double n = 0;
  EXPECT_TRUE(r->getNumber("x", n));
  EXPECT_EQ(n, 50);
  EXPECT_TRUE(r->setNumber("rotation", 45));
  EXPECT_EQ(r->rotation(), 45);
  EXPECT_FALSE(r->getNumber("row", n)) << "fields are not native numbers";

  Paint p;
  ASSERT_TRUE(paintFromValue(Value(Table::list({0.5, 0.25})), p));
  // Two numbers mean grey and alpha, so green takes the first one.
  EXPECT_FLOAT_EQ(p.color.g, 0.5f);
  EXPECT_FLOAT_EQ(p.color.a, 0.25f);
  auto grad = Table::make({{"type", "gradient"}, {"color1", Table::list({1, 0, 0})}, {"color2", Table::list({0, 0, 1})},
                           {"direction", "right"}});
  ASSERT_TRUE(paintFromValue(Value(grad), p));
  EXPECT_EQ(p.type, Paint::Type::Gradient);
  // Five numbers fit no colour form and are refused.
  EXPECT_FALSE(paintFromValue(Value(Table::list({1, 2, 3, 4, 5})), p));
}

TEST(Display, RemovalFinalizesObservesAndLeavesHandlesSafe) {
  zvtest::HeadlessApp app({.render = false});
  auto g = newGroup();
  auto child = newRect(g, 0, 0, 5, 5);
  auto grandGroup = newGroup(g);
  auto grand = newCircle(grandGroup, 0, 0, 3);
  std::vector<std::string> log;
  // `who` is captured as a pointer, which is enough because only string literals are passed. The
  // callback also checks that the event still carries its target while the removal is under way.
  auto note = [&](const char* who) {
    return Value(fn([&log, who](const Args& a) {
      log.push_back(std::string(who) + ":" + a[0].get("name").asString());
      EXPECT_TRUE(a[0].get("target").isObject());
    }));
  };
  g->addEventListener("finalize", note("g"));
  child->addEventListener("finalize", note("child"));
  grand->addEventListener("finalize", note("grand"));
  // An object that listens to itself must not keep itself alive after removal.
  child->addEventListener("finalize", Value(ObjRef(child)));
  int observed = 0;
  // Observers see every object removed, listeners or not: g, child, grandGroup and grand make the
  // 4 expected below.
  int obs = addRemovalObserver([&](DisplayObject&) { ++observed; });
  // A weak handle, so the check at the end can tell whether anything still owns the circle without
  // owning it itself.
  std::weak_ptr<DisplayObject> weakGrand = grand;

  int wrapped = 0;
  // The replacement takes over removeSelf(), so it has to call defaultRemove() for the object to
  // go.
  setRemovalFunction([&](const ObjRef& o) {
    ++wrapped;
    defaultRemove(o);
  });
  g->set("tag", "kept");
  g->removeSelf();
  // Both hooks refer to locals of this test, so they are taken out before it ends, and before the
  // later removeSelf() could be counted.
  setRemovalFunction(nullptr);
  removeRemovalObserver(obs);

  EXPECT_EQ(wrapped, 1) << "children go with their group, not through the app's removal function";
  // A group finalizes before its contents, and its children go from last to first. grandGroup, the
  // later child, is therefore emptied before `child` is reached; it has no listener, so only grand
  // shows in the log.
  EXPECT_EQ(log, (std::vector<std::string>{"g:finalize", "grand:finalize", "child:finalize"}));
  EXPECT_EQ(observed, 4);
  for (auto* o : {static_cast<DisplayObject*>(g.get()), static_cast<DisplayObject*>(child.get()),
                  static_cast<DisplayObject*>(grand.get())})
    EXPECT_FALSE(o->isValid());
  EXPECT_EQ(stage()->numChildren(), 0);
  EXPECT_EQ(g->numChildren(), 0);
  // Reads give nothing native, writes are ignored, own fields stay readable.
  Value gv{ObjRef(g)};
  EXPECT_TRUE(gv.get("x").isNil());
  EXPECT_TRUE(gv.get("removeSelf").isNil());
  EXPECT_EQ(gv.get("tag").asString(), "kept");
  setField(gv, "x", 5);
  // The native getter on a removed object gives 0, not the 5 just written.
  EXPECT_EQ(g->x(), 0);
  EXPECT_FALSE(stage()->insert(child));
  g->removeSelf();  // twice is harmless
  EXPECT_EQ(log.size(), 3u);
  // These local handles are strong and must go first. If the weak one has then expired, neither
  // the removed group nor the listener keeps the circle alive.
  grand.reset();
  grandGroup.reset();
  EXPECT_TRUE(weakGrand.expired());
}

TEST(Display, PolygonIsCentredAndTriangulatedWhenConcave) {
  zvtest::HeadlessApp app({.render = false});
  // An L shape: area 3 (three unit squares), bounding box 2 by 2.
  std::vector<double> l = {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2};
  auto p = newPolygon(nullptr, 50, 60, l);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width(), 2);
  // The box runs from 0 to 2, so its centre is 1 and the first x, 0, becomes -1.
  EXPECT_EQ(p->points()[0], -1);  // recentred on the box centre
  auto& pts = p->points();
  auto& tris = p->triangles();
  // Six corners give 6 - 2 = 4 triangles of three indices each.
  ASSERT_EQ(tris.size(), 12u);
  double area = 0;
  // `tris` holds point numbers and `pts` a flat run of x, y pairs, so point n is at 2n and 2n + 1.
  // Half the cross product is a triangle's area; the absolute value makes its winding irrelevant.
  // The total must be the L's own 3, where the full box would give 4.
  for (size_t i = 0; i < tris.size(); i += 3) {
    double ax = pts[2 * tris[i]], ay = pts[2 * tris[i] + 1], bx = pts[2 * tris[i + 1]], by = pts[2 * tris[i + 1] + 1],
           cx = pts[2 * tris[i + 2]], cy = pts[2 * tris[i + 2] + 1];
    area += std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
  }
  EXPECT_NEAR(area, 3, 1e-9);
  // In the original coordinates this is (0.5, 1.5), inside the upright arm; the next point is
  // (1.5, 1.5), in the missing square.
  EXPECT_TRUE(p->containsLocal(-0.5, 0.5));
  EXPECT_FALSE(p->containsLocal(0.5, 0.5)) << "the notch of the L";
  // Two points enclose nothing, so no object is made.
  EXPECT_EQ(newPolygon(nullptr, 0, 0, {1, 2, 3, 4}), nullptr);
}

TEST(Display, ImagesChooseHiResFilesAndShareTextures) {
  zvtest::HeadlessOptions o;
  o.render = false;
  o.device.pixelWidth = 1280;
  o.device.pixelHeight = 1920;  // two device pixels per content unit
  zvtest::HeadlessApp app(o);
  // The two files differ in size, so the texture's pixel width tells which one was chosen.
  writePng(app.documentsDir() + "/b.png", 10, 8, 0xff0000ff);
  writePng(app.documentsDir() + "/b@2x.png", 20, 16, 0x00ff00ff);
  auto a = newImage(nullptr, "b.png", Dir::Documents);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->texture()->pixelW, 20);
  // The size in content units comes from the 1x picture although the 20-pixel texture is used, so
  // layout does not depend on the screen's density.
  EXPECT_EQ(a->width(), 10);  // the 1x size
  auto b = newImageRect(nullptr, "b.png", Dir::Documents, 30, 40);
  EXPECT_EQ(a->texture(), b->texture());
  EXPECT_EQ(b->contentWidth(), 30);
  EXPECT_EQ(cachedTextureCount(), 1u);
  a->removeSelf();
  b->removeSelf();
  // The removed objects still exist while these handles do, so the handles are dropped before the
  // cache is counted.
  a.reset();
  b.reset();
  EXPECT_EQ(cachedTextureCount(), 0u) << "freed with its last user";
  EXPECT_EQ(newImage(nullptr, "missing.png", Dir::Documents), nullptr);
  // A failed load must not leave an empty object on the stage.
  EXPECT_EQ(stage()->numChildren(), 0);
}

TEST(Display, SpriteFramesFollowTheClock) {
  zvtest::HeadlessApp app({.render = false});
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 10, 32, SDL_PIXELFORMAT_RGBA32);
  IMG_SavePNG(s, (app.documentsDir() + "/strip.png").c_str());
  SDL_FreeSurface(s);
  auto sheet = newImageSheet("strip.png", Dir::Documents, Table::make({{"width", 10}, {"height", 10}, {"numFrames", 4}}));
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->numFrames(), 4);
  // The third frame of a strip cut into 10-pixel frames starts at x 20.
  EXPECT_EQ(sheet->frames[2].x, 20);
  // `time` covers the whole loop: 400 ms over 4 frames is 100 ms each.
  auto seq = Table::make({{"name", "run"}, {"start", 1}, {"count", 4}, {"time", 400}, {"loopCount", 1}});
  auto sp = newSprite(nullptr, sheet, Value(seq));
  ASSERT_TRUE(sp);
  std::vector<std::string> phases;
  sp->addEventListener("sprite", Value(fn([&](const Args& a) { phases.push_back(a[0].get("phase").asString()); })));
  sp->play();
  app.advance(150);
  // 150 ms falls in the second frame, 100 to 200 ms, whose source starts at x 10.
  EXPECT_EQ(sp->frame(), 2);
  EXPECT_EQ(sp->source().x, 10);
  app.advance(300);
  // 450 ms is past the only loop, and the sprite rests on its last frame instead of returning to
  // the first.
  EXPECT_EQ(sp->frame(), 4);
  EXPECT_FALSE(sp->isPlaying()) << "one loop, then it stops";
  EXPECT_EQ(phases.back(), "ended");
  EXPECT_EQ(Value(ObjRef(sp)).get("sequence").asString(), "run");
}

TEST(Display, TextMeasuresAndWraps) {
  zvtest::HeadlessApp app({.render = false});
  TextOptions o;
  o.text = "Hi";
  o.font = kSystemFontBold;
  o.fontSize = 30;
  auto t = newText(nullptr, o);
  double w1 = t->width(), h1 = t->height();
  EXPECT_GT(w1, 10);
  EXPECT_GT(h1, 25);
  Value(ObjRef(t)).get("text");
  setField(Value(ObjRef(t)), "text", "Hi there");
  // Setting the text by name measures it again at once, with no frame in between.
  EXPECT_GT(t->width(), w1);
  TextOptions m = o;
  m.text = "one two three four five six";
  m.width = 120;
  m.align = "center";
  auto wrapped = newText(nullptr, m);
  // With a wrap width given, the object is that wide however short its lines are.
  EXPECT_EQ(wrapped->width(), 120);
  EXPECT_GT(wrapped->height(), 2.5 * h1) << "several lines";
  TextOptions bad = o;
  bad.font = "no-such-font.ttf";
  auto missing = newText(nullptr, bad);
  TextOptions system = o;
  system.font = kSystemFont;
  // Equal widths for the same text, size and options show which font stood in; the object is still
  // made.
  EXPECT_EQ(missing->width(), newText(nullptr, system)->width()) << "a missing font falls back to the system font";
}
