// The meters on the virtual clock: the frame-rate window, the memory texts, sizes at a scale,
// dragging, and the per-frame updates stopping with the meter's group (screenshot meters.png in
// the build folder).
#include "mirn2/extras/meters.h"

#include <gtest/gtest.h>

#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using engine::Table;
using engine::Value;
namespace mt = mirn::meters;

namespace {
struct Fixture {
  zvtest::HeadlessApp app;
  Fixture() {
    mirn::computeVariables();
    engine::require("mirn2/extras/meters");
  }
};
std::shared_ptr<engine::TextObject> textOf(const engine::GroupRef& g, int index) {
  return std::dynamic_pointer_cast<engine::TextObject>(g->child(index));
}
}  // namespace

TEST(Meters, FrameRateShowsInitializingUntilTheWindowFillsThenTheMean) {
  Fixture f;
  EXPECT_TRUE(mirn::kit()->get("meters").get("create_fps").isFunction());
  auto g = mt::create_fps(false);
  auto label = textOf(g, 2);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "initializing...");
  f.app.advance(1000 + 58 * 1000.0 / 30);  // 59 samples after the updates start
  EXPECT_EQ(label->text(), "initializing...");
  f.app.advance(3 * 1000.0 / 30);
  // The first sample spans the second before the updates started, so the mean starts low.
  EXPECT_NE(label->text(), "initializing...");
  EXPECT_EQ(label->text().find(" FPS"), label->text().size() - 4);
  f.app.advance(3000);
  EXPECT_EQ(label->text(), "30 FPS");
}

TEST(Meters, ScaleSizesAndTheMemoryTexts) {
  Fixture f;
  auto fps = mt::create_fps(false, 2);
  auto bg = fps->child(1);
  EXPECT_EQ(bg->width(), 200);
  EXPECT_EQ(bg->height(), 50);
  EXPECT_EQ(textOf(fps, 2)->fontSize(), 24);
  EXPECT_EQ(bg->contentBounds().xMin, mirn::left + 4);

  struct Case { double mb; const char* text; } cases[] = {{1.5, "Main Mem: 1.5 MB"}, {1.234, "Main Mem: 1.23 MB"},
                                                           {0, "Main Mem: 0 MB"}, {12.345, "Main Mem: 12.35 MB"}};
  for (auto& c : cases) EXPECT_EQ(mt::mainMemText(c.mb), c.text);
  EXPECT_EQ(mt::textureMemText(0.5), "Texture Mem: 0.5 MB");

  auto mem = mt::create_mem(false);
  f.app.advance(100);
  auto frame = mem->child(1);
  auto b = frame->contentBounds();
  EXPECT_NEAR(b.xMax + 0.5, mirn::right - 5, 0.01);  // the stroke included
  EXPECT_NEAR(b.yMin - 0.5, mirn::top + 5, 0.01);
  auto mainLabel = textOf(mem, 2), texLabel = textOf(mem, 3);
  EXPECT_EQ(mainLabel->text().rfind("Main Mem: ", 0), 0u);
  EXPECT_EQ(texLabel->text().rfind("Texture Mem: ", 0), 0u);
  EXPECT_NEAR(mainLabel->contentBounds().xMin, b.xMin + 10, 0.01);  // placed again at 10
  EXPECT_NE(mainLabel->text(), "Main Mem: 0 MB");

  std::string shot = std::string(ZV_BUILD_DIR) + "/meters.png";
  ASSERT_TRUE(f.app.screenshot(shot));
  auto px = f.app.pixel(b.xMin + 5, b.yMax - 5);
  EXPECT_NEAR(px[0], 51, 6);  // the frame's grey
}

TEST(Meters, DraggingMovesTheMeterAndTheLabelFollows) {
  Fixture f;
  auto fps = mt::create_fps(true);
  f.app.advance(1100);
  auto bg = fps->child(1);
  auto label = textOf(fps, 2);
  double x0 = bg->x(), y0 = bg->y();
  engine::input::touchBegin(20, 10);
  engine::input::touchMove(120, 210);
  EXPECT_EQ(bg->x(), x0 + 100);
  EXPECT_EQ(bg->y(), y0 + 200);
  engine::input::touchEnd(120, 210);
  EXPECT_FALSE(engine::focusOf(1));
  f.app.frame();
  auto b = bg->contentBounds();
  EXPECT_NEAR(label->x(), (b.xMin + b.xMax) / 2, 1e-9);
}

TEST(Meters, UpdatesStopWhenTheGroupIsRemoved) {
  Fixture f;
  auto mem = mt::create_mem(false);
  auto fps = mt::create_fps(false);
  f.app.advance(1100);
  EXPECT_EQ(engine::runtime().count("enterFrame"), 2u);
  engine::removeObject(mem);
  engine::removeObject(fps);
  f.app.advance(100);
  EXPECT_EQ(engine::runtime().count("enterFrame"), 0u);
  // A frame-rate meter removed before its updates start never starts them.
  auto early = mt::create_fps(false);
  engine::removeObject(early);
  f.app.advance(1100);
  EXPECT_EQ(engine::runtime().count("enterFrame"), 0u);
}
