// Bitmap masks: what they cut from a group on screen, touches that follow them, the composite
// kept while nothing changes, and masks that cannot be used.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include "engine/ui/input.h"
#include "engine/display/mask.h"
#include "engine/display/render.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;
using zvtest::near;
using Px = std::array<uint8_t, 4>;

namespace {
const Px kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255};

// A 100 by 100 mask: a white disc of radius 40 on black.
void writeDiscMask(const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      auto* q = static_cast<uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
      double dx = x + 0.5 - 50, dy = y + 0.5 - 50;
      uint8_t v = dx * dx + dy * dy <= 40 * 40 ? 255 : 0;
      q[0] = q[1] = q[2] = v;
      q[3] = 255;
    }
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

struct Masked {
  GroupRef g;
  std::shared_ptr<RectObject> square;
};
Masked maskedSquare(zvtest::HeadlessApp& app) {
  writeDiscMask(app.documentsDir() + "/disc.png");
  Masked m{newGroup(), nullptr};
  m.g->setPosition(320, 480);
  m.square = newRect(m.g, 0, 0, 100, 100);
  m.square->setFillColor({1, 0, 0, 1});
  EXPECT_TRUE(setMask(m.g, "disc.png", Dir::Documents));
  return m;
}
}  // namespace

TEST(Mask, CutsTheGroupAndTouchesFollowIt) {
  zvtest::HeadlessApp app;
  auto [g, square] = maskedSquare(app);
  app.frame();
  EXPECT_TRUE(near(app.pixel(320, 480), kRed));
  EXPECT_TRUE(near(app.pixel(355, 480), kRed)) << "inside the disc";
  EXPECT_TRUE(near(app.pixel(285, 445), kBlack)) << "a corner of the square, outside the disc";
  EXPECT_TRUE(near(app.pixel(365, 480), kBlack));
  EXPECT_EQ(hitTest(320, 480), square);
  EXPECT_EQ(hitTest(285, 445), nullptr);

  // Placement by name: scaled twice as wide and moved right, the disc covers the square from
  // side to side; with touches unmasked the corner takes touches again.
  g->set("maskScaleX", 2);
  g->set("maskX", 30);
  app.frame();
  EXPECT_DOUBLE_EQ(g->get("maskScaleX").asNumber(), 2);
  EXPECT_TRUE(near(app.pixel(365, 480), kRed));
  EXPECT_TRUE(near(app.pixel(275, 480), kRed)) << "the wide disc reaches the left edge";
  EXPECT_TRUE(near(app.pixel(320, 435), kBlack)) << "but is no taller";
  EXPECT_TRUE(near(app.pixel(262, 480), kBlack)) << "left of the square";
  g->set("maskX", 0);
  g->set("maskScaleX", 1);
  g->set("maskRotation", 45);
  g->set("isHitTestMasked", false);
  EXPECT_EQ(hitTest(285, 445), square);
  g->set("isHitTestMasked", true);
  EXPECT_EQ(hitTest(285, 445), nullptr);

  // Taken off: the whole square again.
  clearMask(g);
  app.frame();
  EXPECT_TRUE(near(app.pixel(285, 445), kRed));
  EXPECT_TRUE(g->get("maskX").isNil());
}

TEST(Mask, CompositeIsKeptUntilSomethingInItChanges) {
  zvtest::HeadlessApp app;
  auto [g, square] = maskedSquare(app);
  app.frame();
  // Held, so a redone composite cannot come back at the same address.
  const TextureRef held = maskOf(*g)->cache.texture;
  const Texture* first = held.get();
  ASSERT_TRUE(first);
  app.frame();
  EXPECT_EQ(maskOf(*g)->cache.texture.get(), first) << "nothing changed";
  // A move by whole pixels reuses the composite and the picture follows.
  g->translate(-100, 0);
  app.frame();
  EXPECT_EQ(maskOf(*g)->cache.texture.get(), first);
  EXPECT_TRUE(near(app.pixel(220, 480), kRed));
  EXPECT_TRUE(near(app.pixel(320, 480), kBlack));
  // A child's change, a new child or a change of the mask redo it.
  square->setFillColor({0, 1, 0, 1});
  app.frame();
  EXPECT_NE(maskOf(*g)->cache.texture.get(), first);
  EXPECT_TRUE(near(app.pixel(220, 480), Px{0, 255, 0, 255}));
  auto dot = newRect(g, 30, 0, 10, 10);
  dot->setFillColor({0, 0, 1, 1});
  app.frame();
  EXPECT_TRUE(near(app.pixel(250, 480), Px{0, 0, 255, 255}));
  auto rev = g->revision();
  g->set("maskY", 5);
  EXPECT_GT(g->revision(), rev) << "a mask change counts as a change on screen";
  // The group's alpha applies to the composite as a whole.
  g->setAlpha(0.5);
  app.frame();
  EXPECT_TRUE(near(app.pixel(220, 490), Px{0, 128, 0, 255}, 4));
}

TEST(Mask, UnusableMasksLeaveTheObjectAsItWas) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture log;
  auto r = newRect(nullptr, 100, 100, 50, 50);
  r->setFillColor({1, 0, 0, 1});
  EXPECT_FALSE(setMask(r, "no-such-mask.png", Dir::Documents));
  EXPECT_TRUE(log.has("no-such-mask.png"));
  EXPECT_EQ(maskOf(*r), nullptr);
  r->set("maskX", 3);  // without a mask an ordinary field
  EXPECT_EQ(r->fields()->num("maskX"), 3);
  app.frame();
  EXPECT_TRUE(near(app.pixel(100, 100), kRed));
  EXPECT_EQ(hitTest(100, 100), r);
  // A removed object drops its mask; a mask on a removed object is refused.
  writeDiscMask(app.documentsDir() + "/disc.png");
  ASSERT_TRUE(setMask(r, "disc.png", Dir::Documents));
  r->removeSelf();
  EXPECT_EQ(maskOf(*r), nullptr);
  EXPECT_FALSE(setMask(r, "disc.png", Dir::Documents));
}
