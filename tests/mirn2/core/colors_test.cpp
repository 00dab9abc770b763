// hexcolor's text rules, aliases sharing one list, randomColor, and the HSL conversions.
#include "mirn2/core/colors.h"

#include <gtest/gtest.h>

#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"

using namespace engine;

namespace {
// Checks how colour text is parsed, which named colours share a list, and the conversions between
// RGB and HSL. Channels, saturation and lightness run from 0 to 1 and are compared with a small
// tolerance, while hue is in degrees. Where sharing matters, the lists are compared by identity
// and not by content. This helper stops at a null list before reading its channels, and its last
// argument names the case that failed.
void expectColor(const TableRef& c, double r, double g, double b, double a, const std::string& what) {
  ASSERT_TRUE(c) << what;
  auto v = mirn::rgba(Value(c));
  EXPECT_NEAR(v[0], r, 1e-9) << what;
  EXPECT_NEAR(v[1], g, 1e-9) << what;
  EXPECT_NEAR(v[2], b, 1e-9) << what;
  EXPECT_NEAR(v[3], a, 1e-9) << what;
}
}  // namespace

TEST(Colors, HexcolorTextForms) {
  for (const char* code : {"ee523d", "#ee523d", "0xee523d", "ee 52 3d", "EE523D", "  #EE 52 3D "})
    expectColor(mirn::hexcolor(code), 238 / 255.0, 82 / 255.0, 61 / 255.0, 1, code);
  expectColor(mirn::hexcolor("ee523d80"), 238 / 255.0, 82 / 255.0, 61 / 255.0, 128 / 255.0, "with alpha");
  expectColor(mirn::hexcolor(), 1, 1, 1, 1, "absent");
  expectColor(mirn::hexcolor(""), 1, 1, 1, 1, "empty");
  // Filled up, the text reads F0 0F FF FF in pairs: 240, 15, then full blue and full alpha.
  expectColor(mirn::hexcolor("F00"), 240 / 255.0, 15 / 255.0, 1, 1, "three digits fill with F");
  // Both 0x prefixes are dropped and the first eight digits are used, 11 22 33 44; the trailing ff
  // has no effect.
  expectColor(mirn::hexcolor("0x0x11223344ff"), 0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0, "long");
  EXPECT_NE(mirn::hexcolor("ffffff"), mirn::hexcolor("ffffff"));  // a new list each time
}

TEST(Colors, AliasesShareTheirListAndAllColorsHoldsTheOpaqueOnes) {
  require("mirn2/core/colors");
  EXPECT_EQ(mirn::_W_, mirn::_WHITE_);
  EXPECT_EQ(mirn::_K_, mirn::_BLACK_);
  EXPECT_EQ(mirn::_B_, mirn::_BLUE_);
  EXPECT_EQ(mirn::_P_, mirn::_PINK_);
  EXPECT_EQ(mirn::rgba(Value(mirn::_T_))[3], 0);
  ASSERT_EQ(mirn::allColors->length(), 15u);
  EXPECT_EQ(mirn::allColors->get(1).table(), mirn::_WHITE_);
  EXPECT_EQ(mirn::allColors->get(15).table(), mirn::_PINK_);
  EXPECT_EQ(mirn::globals()->get("_W_"), mirn::globals()->get("_WHITE_"));
  EXPECT_TRUE(mirn::kit()->sub("colors"));
  EXPECT_TRUE(mirn::kit()->sub("colors")->sub("easy"));
}

TEST(Colors, RandomColorNeverRepeatsTheLastOne) {
  TableRef last = mirn::randomColor();
  for (int i = 0; i < 200; ++i) {
    TableRef c = mirn::randomColor();
    // Compares a draw only with the one just before it, so the test lets a colour return once
    // another has come between.
    ASSERT_NE(c, last);
    last = c;
  }
}

TEST(Colors, HslConversions) {
  using namespace mirn::colors;
  // Magenta must come out as 300 and not as -60, so negative hues are wrapped. Grey has equal
  // channels and therefore no hue or saturation of its own; both are expected as 0.
  struct Case { TableRef rgb; double h, s, l; } cases[] = {
      {mirn::colorList(1, 0, 0), 0, 1, 0.5},   {mirn::colorList(1, 1, 0), 60, 1, 0.5},
      {mirn::colorList(1, 0, 1), 300, 1, 0.5}, {mirn::colorList(0.3, 0.3, 0.3), 0, 0, 0.3},
      {mirn::colorList(0, 0, 1), 240, 1, 0.5}};
  for (auto& c : cases) {
    auto hsl = rgb2hsl(c.rgb);
    EXPECT_NEAR(hsl->get(1).asNumber(), c.h, 1e-9);
    EXPECT_NEAR(hsl->get(2).asNumber(), c.s, 1e-9);
    EXPECT_NEAR(hsl->get(3).asNumber(), c.l, 1e-9);
    auto back = hsl2rgb(hsl);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back->get(i).asNumber(), c.rgb->get(i).asNumber(), 1e-9);
  }
  // 480 is one full turn past 120, so both hues must give the same pure green.
  for (double hue : {120.0, 480.0}) {
    auto g = hsl2rgb(Table::list({hue, 1, 0.5}));
    EXPECT_NEAR(g->get(1).asNumber(), 0, 1e-9);
    EXPECT_NEAR(g->get(2).asNumber(), 1, 1e-9);
    EXPECT_NEAR(g->get(3).asNumber(), 0, 1e-9);
    EXPECT_EQ(g->get(4).asNumber(), 1);
  }
  // The partners lie 120 and 240 degrees further on: 470 and 590, which wrap to 110 and 230.
  auto [a, b] = hslTriadic(Table::list({350, 1, 0.5}));
  EXPECT_NEAR(a->get(1).asNumber(), 110, 1e-9);
  EXPECT_NEAR(b->get(1).asNumber(), 230, 1e-9);
  auto mixed = mixRGB(Table::list({0, 0, 0}), Table::list({1, 1, 1, 0}));
  EXPECT_NEAR(mixed->get(4).asNumber(), 0.5, 1e-9);  // an absent alpha counts as 1
  auto p = pastelRGB();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GE(p->get(i).asNumber(), 0.5);
    EXPECT_LE(p->get(i).asNumber(), 1.0);
  }
}
