// Headless frames: key pixels of a rectangle, a rotated image, text, a polygon and a clip;
// frames drawn only on change; text images made when shown and dropped when idle.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>

#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/display/render_cache.h"
#include "engine/platform/files.h"
#include "engine/display/render.h"
#include "engine/display/text.h"
#include "engine/ui/transition.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;
using zvtest::near;
using Px = std::array<uint8_t, 4>;

namespace {

// A gradient from red at the top to blue at the bottom.
Paint redToBlue() {
  Paint g;
  g.type = Paint::Type::Gradient;
  g.color = {1, 0, 0, 1};
  g.color2 = {0, 0, 1, 1};
  return g;
}
}  // namespace

TEST(Render, RectangleStrokeAlphaAndLetterbox) {
  zvtest::HeadlessApp app;
  auto r = newRect(nullptr, 100, 100, 60, 40);
  r->setFillColor({1, 0, 0, 1});
  r->setStrokeColor({0, 0, 1, 1});
  r->setStrokeWidth(4);
  auto half = newRect(nullptr, 300, 300, 20, 20);
  half->setFillColor({1, 1, 1, 0.5});
  app.frame();
  EXPECT_TRUE(near(app.pixel(100, 100), Px{255, 0, 0, 255}));
  EXPECT_TRUE(near(app.pixel(70, 100), Px{0, 0, 255, 255})) << "the stroke straddles the edge";
  EXPECT_TRUE(near(app.pixel(20, 20), Px{0, 0, 0, 255}));
  EXPECT_TRUE(near(app.pixel(300, 300), Px{128, 128, 128, 255}, 3));
  EXPECT_GE(render::lastFrameStats().drawCalls, 3);

  std::string shot = app.tempPath("frame.png");
  ASSERT_TRUE(app.screenshot(shot));
  SDL_Surface* s = IMG_Load(shot.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, 640);
  EXPECT_EQ(s->h, 960);
  SDL_FreeSurface(s);
}

TEST(Render, TabletProfileDrawsAtDevicePixels) {
  zvtest::HeadlessOptions o;
  o.device.pixelWidth = 1536;
  o.device.pixelHeight = 2048;  // 2.13 px per unit, content letterboxed left and right
  zvtest::HeadlessApp app(o);
  auto r = newRect(nullptr, 0, 0, 20, 20);
  r->setFillColor({0, 1, 0});
  app.frame();
  EXPECT_TRUE(near(app.pixel(5, 5), Px{0, 255, 0, 255}));
  EXPECT_TRUE(near(app.pixel(-20, 5), Px{0, 0, 0, 255})) << "left of the rectangle, in the side band";
  EXPECT_TRUE(near(app.pixel(15, 5), Px{0, 0, 0, 255}));
}

TEST(Render, RotatedTintedImageAndFlip) {
  zvtest::HeadlessApp app;
  zvtest::saveHalves(app.documentsDir() + "/bar.png", 100, 20);
  auto im = newImage(nullptr, "bar.png", Dir::Documents, 200, 200);
  ASSERT_TRUE(im);
  im->setRotation(90);  // left end now at the top
  auto flipped = newImage(nullptr, "bar.png", Dir::Documents, 400, 100);
  flipped->setXScale(-1);  // red on the right
  auto tinted = newImage(nullptr, "bar.png", Dir::Documents, 400, 300);
  tinted->setFillColor({0, 1, 1});  // red * cyan = black, blue stays blue
  app.frame();
  EXPECT_TRUE(near(app.pixel(200, 170), Px{255, 0, 0, 255}, 20));
  EXPECT_TRUE(near(app.pixel(200, 230), Px{0, 0, 255, 255}, 20));
  EXPECT_TRUE(near(app.pixel(230, 200), Px{0, 0, 0, 255})) << "rotated away";
  EXPECT_TRUE(near(app.pixel(370, 100), Px{0, 0, 255, 255}, 20));
  EXPECT_TRUE(near(app.pixel(430, 100), Px{255, 0, 0, 255}, 20));
  EXPECT_TRUE(near(app.pixel(370, 300), Px{0, 0, 0, 255}, 20));
  EXPECT_TRUE(near(app.pixel(430, 300), Px{0, 0, 255, 255}, 20));
}

TEST(Render, TextIsDrawnInItsColour) {
  zvtest::HeadlessApp app;
  TextOptions o;
  o.text = "MMMM";
  o.font = kSystemFontBold;
  o.fontSize = 60;
  auto t = newText(nullptr, o);
  t->setPosition(320, 480);
  t->setFillColor({1, 1, 0});
  auto embossed = newEmbossedText(nullptr, o);
  embossed->setPosition(320, 700);
  app.frame();
  // Count coloured pixels across the text's box.
  Bounds b = t->contentBounds();
  int yellow = 0, other = 0;
  for (double x = b.xMin; x < b.xMax; x += 2)
    for (double y = b.yMin; y < b.yMax; y += 2) {
      auto p = app.pixel(x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] < 60) ++yellow;
      else if (p[0] > 30 || p[1] > 30 || p[2] > 30) ++other;
    }
  EXPECT_GT(yellow, 100);
  EXPECT_LT(other, yellow);
  EXPECT_TRUE(near(app.pixel(b.xMin - 5, 480), Px{0, 0, 0, 255}));
  // Changing the text re-renders; the width follows.
  double w = t->width();
  t->setText("M");
  app.frame();
  EXPECT_LT(t->width(), w / 2);
  EXPECT_TRUE(near(app.pixel(b.xMin + 5, 480), Px{0, 0, 0, 255})) << "the old letters are gone";
}

TEST(Render, ConcavePolygonCircleLineAndClip) {
  zvtest::HeadlessApp app;
  // An L of 200 by 200 with the top-right quarter cut away, centred at (200, 200).
  auto p = newPolygon(nullptr, 200, 200, {0, 0, 100, 0, 100, 100, 200, 100, 200, 200, 0, 200});
  p->setFillColor({0, 1, 0});
  auto c = newCircle(nullptr, 450, 200, 50);
  c->setFill(redToBlue());
  auto line = newLine(nullptr, 100, 500, 500, 500);
  line->append(500, 600);
  line->setStrokeColor({1, 1, 1});
  line->setStrokeWidth(6);
  auto box = newContainer(nullptr, 40, 40);
  box->setPosition(300, 800);
  newRect(box, 0, 0, 300, 300)->setFillColor({1, 0, 1});
  app.frame();
  EXPECT_TRUE(near(app.pixel(150, 150), Px{0, 255, 0, 255}));
  EXPECT_TRUE(near(app.pixel(250, 250), Px{0, 255, 0, 255}));
  EXPECT_TRUE(near(app.pixel(250, 150), Px{0, 0, 0, 255})) << "the cut-away quarter";
  auto top = app.pixel(450, 160), bottom = app.pixel(450, 240);
  EXPECT_GT(top[0], top[2]);
  EXPECT_GT(bottom[2], bottom[0]);
  EXPECT_TRUE(near(app.pixel(405, 155), Px{0, 0, 0, 255})) << "outside the circle, inside its box";
  EXPECT_TRUE(near(app.pixel(300, 501), Px{255, 255, 255, 255}));
  EXPECT_TRUE(near(app.pixel(501, 560), Px{255, 255, 255, 255}));
  EXPECT_TRUE(near(app.pixel(300, 800), Px{255, 0, 255, 255}));
  EXPECT_TRUE(near(app.pixel(330, 800), Px{0, 0, 0, 255})) << "clipped by the container";
}

TEST(Render, FramesAreDrawnOnlyAfterAChange) {
  zvtest::HeadlessApp app;
  auto r = newRect(nullptr, 100, 100, 40, 40);
  r->setFillColor({1, 0, 0});
  app.frame();
  auto drawn = render::framesDrawn();
  app.advance(500);
  EXPECT_EQ(render::framesDrawn(), drawn) << "nothing changed";
  r->setX(100);  // the same value: no change
  r->setAlpha(1);
  r->set("note", Value("a field, not drawn"));
  app.frame();
  EXPECT_EQ(render::framesDrawn(), drawn);
  r->setX(300);
  app.frame();
  EXPECT_EQ(render::framesDrawn(), drawn + 1);
  EXPECT_TRUE(near(app.pixel(300, 100), Px{255, 0, 0, 255}));
  // A tween draws every frame it moves, then stops drawing.
  drawn = render::framesDrawn();
  transition::to(Value(std::static_pointer_cast<DisplayObject>(r)), Table::make({{"x", 500}, {"time", 300}}));
  app.advance(1000);
  auto moved = render::framesDrawn() - drawn;
  EXPECT_GE(moved, 8u);
  EXPECT_LE(moved, 11u);
  EXPECT_TRUE(near(app.pixel(500, 100), Px{255, 0, 0, 255}));
  // A hidden object that blinks for ever, or one off the stage, makes no frame; showing it does.
  auto hidden = newRect(nullptr, 100, 300, 40, 40);
  hidden->setFillColor({0, 0, 1});
  hidden->setVisible(false);
  transition::blink(Value(std::static_pointer_cast<DisplayObject>(hidden)), Table::make({{"time", 200}}));
  auto loose = newRect(nullptr, 0, 0, 10, 10);
  loose->parent()->detach(loose);
  app.frame();
  drawn = render::framesDrawn();
  loose->setX(50);
  app.advance(1000);
  EXPECT_EQ(render::framesDrawn(), drawn);
  hidden->setVisible(true);
  app.frame();
  EXPECT_EQ(render::framesDrawn(), drawn + 1);
  hidden->setVisible(false);
  app.frame();
  EXPECT_EQ(render::framesDrawn(), drawn + 2) << "hiding it changes the screen too";
  // A change read back before the next frame is drawn first; so is removal.
  r->setFillColor({0, 1, 0});
  EXPECT_TRUE(near(app.pixel(500, 100), Px{0, 255, 0, 255}));
  removeObject(r);
  EXPECT_TRUE(near(app.pixel(500, 100), Px{0, 0, 0, 255}));
}

TEST(Render, TextImagesAreMadeWhenShownAndDroppedWhenIdle) {
  zvtest::HeadlessApp app;
  // A long list in a clipping box: only the rows inside the box are drawn.
  auto box = newContainer(nullptr, 640, 400);
  box->setPosition(320, 480);
  auto list = newGroup(box);
  std::vector<std::shared_ptr<TextObject>> rows;
  for (int i = 0; i < 2000; ++i) {
    TextOptions o;
    o.text = "Row " + std::to_string(i);
    o.fontSize = 30;
    auto t = newText(list, o);
    t->setPosition(0, -180 + i * 40.0);
    rows.push_back(t);
  }
  EXPECT_GT(rows[5]->width(), 20) << "the layout is there before any drawing";
  EXPECT_FALSE(rows[0]->holdsImage());
  app.frame();
  EXPECT_TRUE(rows[0]->holdsImage());
  EXPECT_FALSE(rows[1999]->holdsImage());
  EXPECT_LE(textObjectsHoldingImages(), 12u);
  // Scrolled by 1000 rows: the new rows get images; the old ones go after a while.
  list->setY(-40000);
  app.frame();
  EXPECT_TRUE(rows[1005]->holdsImage());
  EXPECT_TRUE(rows[0]->holdsImage()) << "not dropped at once";
  for (unsigned long long i = 0; i <= kTextIdleFrames + 30; ++i) app.draw();
  EXPECT_FALSE(rows[0]->holdsImage());
  EXPECT_TRUE(rows[1005]->holdsImage()) << "still shown";
  EXPECT_LE(textObjectsHoldingImages(), 12u);
  // Back again: made anew and drawn.
  list->setY(0);
  rows[0]->setFillColor({1, 1, 0});
  app.frame();
  EXPECT_TRUE(rows[0]->holdsImage());
  Bounds b = rows[0]->contentBounds();
  int yellow = 0;
  for (double x = b.xMin; x < b.xMax; x += 1)
    if (auto p = app.pixel(x, (b.yMin + b.yMax) / 2); p[0] > 200 && p[1] > 200 && p[2] < 60) ++yellow;
  EXPECT_GT(yellow, 3);
  // A removed text lets its images go at once.
  removeObject(rows[0]);
  EXPECT_FALSE(rows[0]->holdsImage());
}

// Images are drawn from copies at their shown size and tint: what sticks out of the frame is
// cut off at the right place, opaque images still blend when faded, and a size that changes
// every frame (a scale tween) is drawn at each frame's size.
TEST(Render, ImagesAreDrawnAtTheirShownSize) {
  zvtest::HeadlessApp app;
  zvtest::saveHalves(app.documentsDir() + "/halves.png", 64, 32);
  auto back = newRect(nullptr, 320, 480, 640, 960);
  back->setFillColor({0, 1, 0});
  // 1600 wide, centred 100 units right of the middle: the red-blue edge at x = 420.
  auto wide = newImageRect(nullptr, "halves.png", Dir::Documents, 1600, 200);
  ASSERT_TRUE(wide);
  wide->setPosition(420, 150);
  auto faded = newImage(nullptr, "halves.png", Dir::Documents, 100, 400);
  faded->setAlpha(0.5);
  auto grow = newImageRect(nullptr, "halves.png", Dir::Documents, 64, 32);
  grow->setPosition(320, 700);
  grow->setFillColor({1, 1, 0});  // red stays red, blue goes black
  app.frame();
  EXPECT_TRUE(near(app.pixel(2, 150), Px{255, 0, 0, 255}));
  EXPECT_TRUE(near(app.pixel(390, 150), Px{255, 0, 0, 255}, 20)) << "one source pixel spans 25 units";
  EXPECT_TRUE(near(app.pixel(450, 150), Px{0, 0, 255, 255}, 20));
  auto edge = app.pixel(420, 150);
  EXPECT_NEAR(edge[0], edge[2], 40) << "the edge falls halfway";
  EXPECT_TRUE(near(app.pixel(637, 150), Px{0, 0, 255, 255}));
  EXPECT_TRUE(near(app.pixel(90, 400), Px{128, 128, 0, 255}, 4)) << "half red over green";
  EXPECT_TRUE(near(app.pixel(110, 400), Px{0, 128, 128, 255}, 4));
  EXPECT_TRUE(near(app.pixel(300, 700), Px{255, 0, 0, 255}, 20));
  EXPECT_TRUE(near(app.pixel(340, 700), Px{0, 0, 0, 255}, 20));
  EXPECT_TRUE(near(app.pixel(320, 730), Px{0, 255, 0, 255})) << "below the small image";
  transition::to(Value(std::static_pointer_cast<DisplayObject>(grow)), Table::make({{"yScale", 4}, {"time", 300}}));
  for (int f = 1; f <= 9; ++f) {
    app.advance(1000.0 / 30);
    double halfH = 16 * grow->yScale();
    EXPECT_TRUE(near(app.pixel(300, 700 + halfH - 2), Px{255, 0, 0, 255}, 40)) << "frame " << f;
    EXPECT_TRUE(near(app.pixel(300, 700 + halfH + 2), Px{0, 255, 0, 255}, 40)) << "frame " << f;
  }
}

// Rectangles, rounded rectangles, circles and gradients drawn through their fast paths keep
// their corners, strokes and colours.
TEST(Render, ShapesKeepCornersStrokesAndGradients) {
  zvtest::HeadlessOptions o;
  o.device.pixelWidth = 1125;
  o.device.pixelHeight = 2436;  // a device scale that is not 1
  zvtest::HeadlessApp app(o);
  auto rounded = newRoundedRect(nullptr, 150, 150, 200, 100, 40);
  rounded->setFillColor({1, 0, 0});
  rounded->setStrokeColor({1, 1, 1});
  rounded->setStrokeWidth(6);
  auto grad = newRect(nullptr, 450, 150, 100, 200);
  grad->setFill(redToBlue());
  auto framed = newRect(nullptr, 150, 450, 100, 100);
  framed->setFillColor({0, 0, 1, 0.5});
  framed->setStrokeColor({0, 1, 0});
  framed->setStrokeWidth(10);
  auto round = newCircle(nullptr, 450, 450, 60);
  round->setFillColor({1, 1, 0});
  app.frame();
  EXPECT_TRUE(near(app.pixel(150, 150), Px{255, 0, 0, 255}));
  EXPECT_TRUE(near(app.pixel(53, 103), Px{0, 0, 0, 255})) << "outside the rounded corner";
  EXPECT_TRUE(near(app.pixel(150, 100), Px{255, 255, 255, 255})) << "the stroke on the top edge";
  EXPECT_TRUE(near(app.pixel(150, 95), Px{0, 0, 0, 255}));
  auto top = app.pixel(450, 60), bottom = app.pixel(450, 240);
  EXPECT_GT(top[0], 200);
  EXPECT_LT(top[2], 60);
  EXPECT_GT(bottom[2], 200);
  EXPECT_LT(bottom[0], 60);
  EXPECT_TRUE(near(app.pixel(150, 450), Px{0, 0, 128, 255}, 3)) << "the translucent fill blends";
  EXPECT_TRUE(near(app.pixel(150, 400), Px{0, 255, 0, 255})) << "the stroke straddles the edge";
  EXPECT_TRUE(near(app.pixel(150, 393), Px{0, 0, 0, 255}));
  EXPECT_TRUE(near(app.pixel(450, 450), Px{255, 255, 0, 255}));
  EXPECT_TRUE(near(app.pixel(400, 400), Px{0, 0, 0, 255})) << "outside the circle, inside its box";
  // A changed colour is a different copy, not the old one.
  rounded->setFillColor({0, 1, 0});
  app.frame();
  EXPECT_TRUE(near(app.pixel(150, 150), Px{0, 255, 0, 255}));
}

TEST(Render, RotatedImagesKeepTheirPictureAtEveryAngleAndAfterTheCacheEmpties) {
  zvtest::HeadlessApp app;
  zvtest::saveHalves(app.documentsDir() + "/bar.png", 100, 20);  // red left half, blue right
  struct Case {
    double rotation, xScale;
    Color tint;
    Px left, right;  // at 25 units either side of the centre along the image's own x axis
  };
  const Case cases[] = {
      {30, 1, {1, 1, 1, 1}, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {135, 1.5, {0, 1, 1, 1}, {0, 0, 0, 255}, {0, 0, 255, 255}},  // tinted: red * cyan is black
      {-60, 0.8, {1, 1, 1, 1}, {255, 0, 0, 255}, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    auto im = newImage(nullptr, "bar.png", Dir::Documents, 320, 480);
    ASSERT_TRUE(im);
    im->setRotation(c.rotation);
    im->setXScale(c.xScale);
    im->setFillColor(c.tint);
    double r = c.rotation * 3.14159265358979 / 180, d = 25 * c.xScale;
    for (int pass = 0; pass < 2; ++pass) {
      app.frame();
      std::string when = "at " + std::to_string(c.rotation) + (pass ? " degrees, copies made again" : " degrees");
      EXPECT_TRUE(near(app.pixel(320 - d * std::cos(r), 480 - d * std::sin(r)), c.left, 24)) << when;
      EXPECT_TRUE(near(app.pixel(320 + d * std::cos(r), 480 + d * std::sin(r)), c.right, 24)) << when;
      EXPECT_TRUE(near(app.pixel(320 - 15 * std::sin(r), 480 + 15 * std::cos(r)), Px{0, 0, 0, 255})) << when << ": beside it";
      render::clearCopies();
      im->setY(im->y() + 0.001);  // a change, so the next frame draws
    }
    im->removeSelf();
  }
}

TEST(Render, StartUpDecodingWaitsForFirstUse) {
  zvtest::HeadlessApp app;
  zvtest::saveHalves(app.documentsDir() + "/shown.png", 100, 20);
  zvtest::saveHalves(app.documentsDir() + "/later.png", 60, 30);
  // A PNG whose header reads well but whose pixels never come.
  std::string head = *readFile(app.documentsDir() + "/later.png");
  writeFileAtomic(app.documentsDir() + "/cut.png", head.substr(0, 40));
  struct Deferring {
    Deferring() { deferImageDecoding(true); }
    ~Deferring() { deferImageDecoding(false); }  // also when a check below stops the test
  } deferring;
  auto shown = newImage(nullptr, "shown.png", Dir::Documents, 320, 480);
  auto later = newImage(nullptr, "later.png", Dir::Documents, 100, 100);
  auto cut = newImage(nullptr, "cut.png", Dir::Documents, 500, 100);
  ASSERT_TRUE(shown && later && cut);
  later->setVisible(false);
  EXPECT_EQ(later->width(), 60) << "the size comes from the header";
  EXPECT_EQ(later->height(), 30);
  EXPECT_TRUE(later->texture()->pending);
  EXPECT_FALSE(later->texture()->surface);
  zvtest::LogCapture log;
  app.frame();
  EXPECT_TRUE(near(app.pixel(300, 480), Px{255, 0, 0, 255})) << "decoded when first drawn";
  EXPECT_TRUE(near(app.pixel(340, 480), Px{0, 0, 255, 255}));
  EXPECT_TRUE(later->texture()->pending) << "not shown: not decoded yet";
  EXPECT_TRUE(log.has("cannot read")) << "the cut file is reported when it is needed";
  EXPECT_TRUE(near(app.pixel(500, 100), Px{0, 0, 0, 255})) << "and draws nothing";
  deferImageDecoding(false);
  EXPECT_FALSE(later->texture()->pending) << "the rest is decoded when deferring ends";
  ASSERT_TRUE(later->texture()->surface);
  EXPECT_EQ(later->texture()->surface->w, 60);
  auto again = newImage(nullptr, "cut.png", Dir::Documents, 10, 10);
  EXPECT_FALSE(again) << "not deferring: a file that does not decode is refused at once";
}

TEST(Render, OpacityOfDecodedImagesByTheirFormat) {
  zvtest::HeadlessApp app;
  struct Case {
    const char* name;
    Uint32 format;
    bool transparentPixel, opaque;
  };
  const Case cases[] = {
      {"rgb.png", SDL_PIXELFORMAT_RGB24, false, true},
      {"rgba-full.png", SDL_PIXELFORMAT_RGBA32, false, true},
      {"rgba-hole.png", SDL_PIXELFORMAT_RGBA32, true, false},
      {"keyed.png", SDL_PIXELFORMAT_INDEX8, true, false},  // a palette with a transparent entry
  };
  for (const Case& c : cases) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, SDL_BITSPERPIXEL(c.format), c.format);
    ASSERT_TRUE(s);
    if (s->format->palette) {
      SDL_Color colours[2] = {{200, 10, 10, 255}, {0, 0, 0, 0}};
      SDL_SetPaletteColors(s->format->palette, colours, 0, 2);
      SDL_FillRect(s, nullptr, 0);
      SDL_Rect one{0, 0, 1, 1};
      SDL_FillRect(s, &one, 1);
    } else {
      SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 10, 10, 255));
      SDL_Rect one{0, 0, 1, 1};
      if (c.transparentPixel) SDL_FillRect(s, &one, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    }
    ASSERT_EQ(IMG_SavePNG(s, (app.documentsDir() + "/" + c.name).c_str()), 0);
    SDL_FreeSurface(s);
    auto t = loadTexture(c.name, Dir::Documents);
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->opaque, c.opaque) << c.name;
  }
}
