// Snapshots and captures: a snapshot shows what the group draws on screen, a saved PNG reloads
// equal to the frame, the screen capture leaves itself out, and blurs are kept and redone.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <filesystem>

#include "engine/display/image.h"
#include "engine/display/render.h"
#include "engine/display/snapshot.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;
using zvtest::near;
using Px = std::array<uint8_t, 4>;

namespace {
// A red square and a half-transparent green circle over it, around the group's origin.
void fillScene(const GroupRef& g) {
  newRect(g, -30, -20, 80, 60)->setFillColor({1, 0, 0, 1});
  auto c = newCircle(g, 20, 10, 30);
  c->setFillColor({0, 1, 0, 0.5});
  c->setStrokeColor({0, 0, 1, 1});
  c->setStrokeWidth(3);
}
Px at(SDL_Surface* s, int x, int y) {
  auto* q = static_cast<uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
  return {q[0], q[1], q[2], q[3]};
}
}  // namespace

TEST(Snapshot, SnapshotAndSavedFileEqualTheDrawnGroup) {
  zvtest::HeadlessApp app;
  auto g = newGroup();
  g->setPosition(200, 300);
  fillScene(g);
  auto snap = newSnapshot(nullptr, 200, 200);
  ASSERT_TRUE(snap);
  snap->setPosition(450, 300);
  fillScene(snap->group());
  ASSERT_TRUE(snap->invalidate());
  app.frame();
  // Same pixels 250 units apart (the screen is black where the group leaves it clear).
  int diff = 0;
  for (int y = 220; y < 380; y += 3)
    for (int x = 120; x < 280; x += 3) diff += !near(app.pixel(x, y), app.pixel(x + 250, y), 6);
  EXPECT_EQ(diff, 0);
  EXPECT_TRUE(near(app.pixel(170, 280), Px{255, 0, 0, 255}));

  // The group saved alone: transparent where it draws nothing, and over black it is the frame.
  std::string path = app.tempPath("group.png");
  ASSERT_TRUE(saveObject(*g, path));
  SDL_Surface* raw = IMG_Load(path.c_str());
  ASSERT_TRUE(raw);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  Bounds b = g->contentBounds();
  EXPECT_EQ(s->w, static_cast<int>(std::ceil(b.xMax) - std::floor(b.xMin)));
  int worst = 0;
  for (int y = 0; y < s->h; y += 2)
    for (int x = 0; x < s->w; x += 2) {
      Px p = at(s, x, y), f = app.pixel(std::floor(b.xMin) + x + 0.5, std::floor(b.yMin) + y + 0.5);
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(p[k] * p[3] / 255 - f[k]));
    }
  EXPECT_LE(worst, 6);
  EXPECT_EQ(at(s, s->w - 1, 0)[3], 0) << "the top right corner lies outside both shapes";
  SDL_FreeSurface(s);
  for (auto& e : std::filesystem::directory_iterator(app.temporaryDir()))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << "no temporary file left";
}

TEST(Snapshot, ScreenCaptureAndBlur) {
  zvtest::HeadlessOptions o;
  o.background = {0, 0, 1, 1};
  zvtest::HeadlessApp app(o);
  auto r = newRect(nullptr, 320, 480, 100, 100);
  r->setFillColor({1, 1, 1, 1});
  auto cap = captureScreen();
  ASSERT_TRUE(cap);
  EXPECT_DOUBLE_EQ(cap->width(), 640);
  EXPECT_DOUBLE_EQ(cap->x(), 320);
  r->setFillColor({1, 0, 0, 1});  // the capture keeps the white square
  app.frame();
  EXPECT_TRUE(near(app.pixel(320, 480), Px{255, 255, 255, 255}));
  EXPECT_TRUE(near(app.pixel(100, 100), Px{0, 0, 255, 255})) << "the background is captured too";

  // Capturing again leaves the capture itself out: the red square shows through.
  ASSERT_TRUE(cap->invalidate());
  app.frame();
  EXPECT_TRUE(near(app.pixel(320, 480), Px{255, 0, 0, 255}));
  // A blur softens the edge and is undone from the kept picture.
  cap->setBlur(BlurParams{.hSize = 10, .vSize = 10, .hSigma = 5, .vSigma = 5});
  app.frame();
  auto edge = app.pixel(270, 480);
  EXPECT_GT(edge[0], 40);
  EXPECT_GT(edge[2], 40);
  EXPECT_TRUE(near(app.pixel(320, 480), Px{255, 0, 0, 255}, 10)) << "far inside the square";
  cap->setBlur(std::nullopt);
  app.frame();
  EXPECT_TRUE(near(app.pixel(268, 480), Px{0, 0, 255, 255}));
}

TEST(Snapshot, RefusalsAndFailedSaves) {
  zvtest::LogCapture log;
  {
    zvtest::HeadlessOptions o;
    o.render = false;
    zvtest::HeadlessApp app(o);
    EXPECT_EQ(newSnapshot(nullptr, 0, 10), nullptr);
    auto snap = newSnapshot(nullptr, 10, 10);
    EXPECT_FALSE(snap->invalidate()) << "no front end";
    EXPECT_EQ(captureScreen(), nullptr);
    EXPECT_TRUE(log.has("front end"));
  }
  zvtest::HeadlessApp app;
  auto r = newRect(nullptr, 10, 10, 5, 5);
  std::string keep = app.tempPath("keep.png");
  ASSERT_TRUE(saveObject(*r, keep));
  auto size = std::filesystem::file_size(keep);
  EXPECT_FALSE(saveObject(*r, app.tempPath("no/such/folder/x.png")));
  auto g = newGroup();
  EXPECT_FALSE(saveObject(*g, app.tempPath("empty.png"))) << "an empty group draws nothing";
  EXPECT_FALSE(std::filesystem::exists(app.tempPath("empty.png")));
  EXPECT_EQ(std::filesystem::file_size(keep), size);
  // A removed snapshot lets go of its group's objects.
  auto snap = newSnapshot(nullptr, 10, 10);
  auto inner = newRect(snap->group(), 0, 0, 4, 4);
  snap->removeSelf();
  EXPECT_FALSE(inner->isValid());
}
