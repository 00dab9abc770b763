// The texture-memory counter follows renderer textures as they are made and freed; the system
// font list comes from fontconfig and resolves families to files.
#include "engine/core/memory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/display/display.h"
#include "engine/display/fonts.h"
#include "engine/display/image.h"
#include "engine/display/render_cache.h"
#include "engine/display/text.h"
#include "support/headless.h"

using namespace engine;

TEST(Memory, TextureMemoryCountsRendererTexturesMadeAndFreed) {
  zvtest::HeadlessApp app;
  app.draw();
  int64_t before = textureMemory();
  auto img = newImageRect(nullptr, "images/game/ball.png", Dir::Resource, 100, 100);
  ASSERT_TRUE(img);
  img->setPosition(320, 480);
  app.draw();
  // The renderer draws the copy made at the shown size: 100 by 100 device pixels on this phone.
  EXPECT_EQ(textureMemory() - before, 100 * 100 * 4);
  removeObject(img);
  img.reset();
  render::clearCopies();
  EXPECT_EQ(textureMemory(), before);
  // Dropping every renderer texture brings the count to nothing.
  auto again = newImageRect(nullptr, "images/game/ball.png", Dir::Resource, 50, 50);
  again->setPosition(100, 100);
  app.draw();
  EXPECT_GT(textureMemory(), before);
  releaseRendererTextures();
  render::clearCopies();
  EXPECT_EQ(textureMemory(), 0);
  EXPECT_GT(residentMemory(), 1 << 20);
}

TEST(Fonts, SystemFamiliesResolveToFiles) {
  auto names = systemFontNames();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
  EXPECT_NE(systemFontFile("dejavu sans").find(".ttf"), std::string::npos);
  EXPECT_EQ(systemFontFile("No Such Family"), "");
  // A family name works as a text object's font.
  EXPECT_EQ(fontPath("DejaVu Sans", Dir::Resource), systemFontFile("DejaVu Sans"));
}
