// Text layout: characters the chosen face lacks are drawn and measured from a fallback face.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/text.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;

namespace {
// Lit cells (any channel above 100) on a one-unit grid across the object's box.
std::vector<bool> litCells(const zvtest::HeadlessApp& app, const ObjRef& t, int& lit) {
  Bounds b = t->contentBounds();
  std::vector<bool> cells;
  lit = 0;
  for (double y = b.yMin; y < b.yMax; y += 1)
    for (double x = b.xMin; x < b.xMax; x += 1) {
      auto p = app.pixel(x, y);
      bool on = p[0] > 100 || p[1] > 100 || p[2] > 100;
      cells.push_back(on);
      lit += on;
    }
  return cells;
}
}  // namespace

TEST(Text, CharactersTheFaceLacksComeFromAFallbackFace) {
  zvtest::HeadlessApp app;
  // The app's face has Latin letters only: kana, ideographs, hangul and emoji come from elsewhere.
  // The last one no face has: it draws the face's missing-glyph mark, which no other may look like.
  const std::vector<std::string> glyphs = {"夜", "の", "歌", "한", "🎵", "\U0010FFFD"};
  TextOptions o;
  o.font = "pts55f.ttf";
  o.fontSize = 48;
  std::vector<std::shared_ptr<TextObject>> objs;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    o.text = glyphs[i];
    auto t = newText(nullptr, o);
    t->setPosition(55 + 105.0 * i, 200);
    objs.push_back(t);
  }
  app.frame();
  if (const char* shot = std::getenv("ZV_TEXT_SHOT")) app.screenshot(shot);
  std::vector<std::vector<bool>> shapes;
  for (size_t i = 0; i < objs.size(); ++i) {
    SCOPED_TRACE(glyphs[i]);
    // Full-width characters advance about one em; the face's missing-glyph mark is narrower.
    if (i < 4) { EXPECT_GE(objs[i]->width(), 0.8 * o.fontSize); }
    int lit = 0;
    shapes.push_back(litCells(app, objs[i], lit));
    EXPECT_GT(lit, 40) << "the glyph draws ink";
  }
  // Different characters draw different shapes, none of them the missing-glyph mark.
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      size_t n = std::min(shapes[i].size(), shapes[j].size()), diff = 0;
      for (size_t k = 0; k < n; ++k) diff += shapes[i][k] != shapes[j][k];
      EXPECT_GT(diff, n / 20) << glyphs[i] << " and " << glyphs[j] << " look alike";
    }

  // Mixed in one line, the runs of each face measure as the sum of their parts and wrap as one text.
  auto widthOf = [&](const std::string& s) {
    TextOptions m = o;
    m.text = s;
    double w = 0, h = 0;
    EXPECT_TRUE(measureText(m, w, h));
    return w;
  };
  double whole = widthOf("Song 夜の歌🎵");
  EXPECT_NEAR(whole, widthOf("Song ") + widthOf("夜の歌") + widthOf("🎵"), 3);
  EXPECT_GE(widthOf("夜の歌"), 3 * 0.8 * o.fontSize);
}

TEST(Text, AFontFileThatDoesNotExistFallsBackToTheSystemFontWithADiagnostic) {
  zvtest::HeadlessApp app;
  zvtest::LogCapture log;
  TextOptions o;
  o.text = "Score";
  o.fontSize = 40;
  auto plain = newText(nullptr, o);  // the system font
  o.font = "no-such-font.ttf";
  auto missing = newText(nullptr, o);
  auto again = newText(nullptr, o);
  plain->setPosition(160, 200);
  missing->setPosition(160, 400);
  again->setPosition(160, 600);
  EXPECT_GT(missing->width(), 0);
  EXPECT_DOUBLE_EQ(missing->width(), plain->width());
  EXPECT_DOUBLE_EQ(missing->height(), plain->height());
  app.frame();
  int lit = 0;
  litCells(app, missing, lit);
  EXPECT_GT(lit, 40) << "the text shows";
  EXPECT_EQ(log.count("text: font not found: no-such-font.ttf; the system font is used instead"), 1) << log.all();
}
