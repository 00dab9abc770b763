// Colour constants, hexcolor and the HSL conversions.
#include "mirn2/core/colors.h"

#include "mirn2/core/bind.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/math.h"
#include "mirn2/loadMIRN.h"

namespace mirn {

using engine::Args;
using engine::Table;
using engine::Value;

TableRef colorList(double r, double g, double b, double a) { return Table::list({r, g, b, a}); }

// The lists exist from program start so that code running before the kit loads never meets
// an empty handle; loading the module publishes them.
TableRef _TRANSPARENT_ = colorList(0, 0, 0, 0), _T_ = _TRANSPARENT_;
TableRef _WHITE_ = colorList(1, 1, 1), _W_ = _WHITE_;
TableRef _BLACK_ = colorList(0, 0, 0), _K_ = _BLACK_;
TableRef _GREY_ = colorList(0.5, 0.5, 0.5);
TableRef _DARKGREY_ = colorList(0.25, 0.25, 0.25);
TableRef _DARKERGREY_ = colorList(0.125, 0.125, 0.125);
TableRef _LIGHTGREY_ = colorList(0.753, 0.753, 0.753);
TableRef _RED_ = colorList(1, 0, 0), _R_ = _RED_;
TableRef _GREEN_ = colorList(0, 1, 0), _G_ = _GREEN_;
TableRef _BLUE_ = colorList(0, 0, 1), _B_ = _BLUE_;
TableRef _CYAN_ = colorList(0, 1, 1), _C_ = _CYAN_;
TableRef _YELLOW_ = colorList(1, 1, 0), _Y_ = _YELLOW_;
TableRef _ORANGE_ = colorList(1, 0.398, 0), _O_ = _ORANGE_;
TableRef _BRIGHTORANGE_ = colorList(1, 0.598, 0);
TableRef _PURPLE_ = colorList(0.625, 0.125, 0.938);
TableRef _PINK_ = colorList(1, 0.43, 0.777), _P_ = _PINK_;
// Holds handles to the lists above, not copies, so it must stay below them: variables in one
// source file are initialised in the order written, and an earlier place would collect empty
// handles. Without _TRANSPARENT_ in it, randomColor cannot pick that invisible entry.
TableRef allColors = Table::list({_WHITE_, _BLACK_, _GREY_, _DARKGREY_, _DARKERGREY_, _LIGHTGREY_, _RED_,
                                  _GREEN_, _BLUE_, _CYAN_, _YELLOW_, _ORANGE_, _BRIGHTORANGE_, _PURPLE_, _PINK_});

// Lists count from 1 and the array from 0, hence the shift. Callers choose `missing` to suit their
// scale: 1 for ordinary colours, 255 in rgba2, 0 for hue, saturation and lightness. A value that
// is no table leaves all four elements at `missing`.
std::array<double, 4> rgba(const Value& color, double missing) {
  std::array<double, 4> out{missing, missing, missing, missing};
  if (auto t = color.table())
    for (int i = 0; i < 4; ++i) {
      Value v = t->get(i + 1);
      if (!v.isNil()) out[i] = v.asNumber(missing);
    }
  return out;
}

TableRef hexcolor() { return colorList(1, 1, 1, 1); }

// Pairs are read from the left and short forms are not expanded: "#F80" is padded to F80FFFFF and
// read as F8, 0F, FF, FF. Digits past the eighth are ignored.
TableRef hexcolor(const std::string& code) {
  std::string s;
  for (char c : code)
    if (c != ' ') s += c;
  // Blanks went first, so a split "0 x" is caught too. Prefixes must go before the padding, which
  // counts the characters left.
  for (size_t p; (p = s.find("0x")) != std::string::npos;) s.erase(p, 2);
  std::erase(s, '#');
  while (s.size() < 8) s += 'F';
  double v[4];
  bool bad = false;
  for (int i = 0; i < 4; ++i) {
    char a = s[2 * i], b = s[2 * i + 1];
    // Tested before std::stoi, which throws on "GG" and reads "1G" as 1. The casts matter because
    // std::isxdigit is undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(a)) || !std::isxdigit(static_cast<unsigned char>(b))) {
      bad = true;
      v[i] = 0;
      continue;
    }
    v[i] = std::stoi(std::string{a, b}, nullptr, 16) / 255.0;
  }
  if (bad) engine::logLine("hexcolor: '" + code + "' is not hexadecimal; its bad pairs read as 0");
  return colorList(v[0], v[1], v[2], v[3]);
}

// Draws again while the pick is the list returned last time, compared by handle and not by colour
// values. The n > 1 test lets a one-entry allColors return its entry instead of looping forever.
TableRef randomColor() {
  static TableRef last;
  size_t n = allColors->length();
  TableRef pick;
  do {
    pick = allColors->get(static_cast<int>(math::randomInt(1, static_cast<long long>(n)))).table();
  } while (n > 1 && pick == last);
  last = pick;
  return pick;
}

namespace colors {

namespace {
double wrap360(double a) {
  while (a >= 360) a -= 360;
  while (a < 0) a += 360;
  return a;
}
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Works out one channel, with h as a fraction of a turn. Callers shift h by at most a third, so a
// single correction by 1 brings it back into 0 to 1. The branches are the rising edge, the plateau
// at m2, the falling edge and the floor at m1.
double cssHue(double m1, double m2, double h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1) return m2;
  if (h * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}
TableRef randomMix(const TableRef& color, double r, double g, double b) {
  auto c = colorList(r, g, b, 1);
  return color ? mixRGB(color, c) : c;
}
}  // namespace

// An absent element reads as 255 and so becomes 1: {255, 51, 0} turns into 1, 0.2, 0 with alpha 1.
TableRef rgba2(const TableRef& c) {
  auto v = rgba(Value(c), 255);
  return colorList(v[0] / 255, v[1] / 255, v[2] / 255, v[3] / 255);
}

TableRef mixRGB(const TableRef& a, const TableRef& b) {
  auto x = rgba(Value(a)), y = rgba(Value(b));
  return colorList((x[0] + y[0]) / 2, (x[1] + y[1]) / 2, (x[2] + y[2]) / 2, (x[3] + y[3]) / 2);
}

TableRef randomRGB(const TableRef& color) {
  double r = math::random01(), g = math::random01(), b = math::random01();
  return randomMix(color, r, g, b);
}

TableRef pastelRGB(const TableRef& color) {
  // Each channel starts at 0.5 and rises in hundredths, which keeps the unmixed colour pale;
  // mixing with a dark colour can still pull it below 0.5.
  auto p = [] { return 0.5 + static_cast<double>(math::randomInt(0, 50)) / 100; };
  double r = p(), g = p(), b = p();
  return randomMix(color, r, g, b);
}

TableRef hsl2rgb(const TableRef& hsla) {
  auto v = rgba(Value(hsla), 0);
  // Alpha is read separately because gaps are filled with 0 here, which would make a three-element
  // colour transparent.
  double alpha = hsla && !hsla->get(4).isNil() ? hsla->get(4).asNumber(1) : 1;
  double h = std::fmod(v[0], 360.0);
  // std::fmod keeps the sign, so -30 stays -30 until 360 is added to give 330.
  if (h < 0) h += 360;
  h /= 360;
  double s = clamp01(v[1]), l = clamp01(v[2]);
  // m2 and m1 are the highest and lowest channel levels. For hue 120, saturation 1 and lightness
  // 0.5 they are 1 and 0, and cssHue then yields 0, 1, 0: pure green.
  double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
  double m1 = 2 * l - m2;
  return colorList(cssHue(m1, m2, h + 1.0 / 3), cssHue(m1, m2, h), cssHue(m1, m2, h - 1.0 / 3), alpha);
}

TableRef rgb2hsl(const TableRef& c) {
  auto v = rgba(Value(c), 1);
  double r = clamp01(v[0]), g = clamp01(v[1]), b = clamp01(v[2]);
  double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  double l = (mx + mn) / 2, s = 0, h = 0;
  // Black and white skip both branches and keep saturation 0; for white the second divisor would
  // be 0.
  if (l > 0 && l < 0.5) s = d / (mx + mn);
  else if (l >= 0.5 && l < 1) s = d / (2 - mx - mn);
  if (d > 0) {
    // The inequality tests make a single branch apply on ties. Yellow (1, 1, 0) skips the first,
    // and the second gives 2 - 1 = 1, a sixth of a turn: 60 degrees. Magenta takes the first with
    // -1, which the correction below lifts to 300 degrees.
    if (mx == r && mx != g) h += (g - b) / d;
    if (mx == g && mx != b) h += 2 + (b - r) / d;
    if (mx == b && mx != r) h += 4 + (r - g) / d;
    h /= 6;
  }
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  return colorList(wrap360(h * 360), s, l, v[3]);
}

TableRef hueOffset(const TableRef& hsla, double angle) {
  auto v = rgba(Value(hsla), 0);
  double alpha = hsla && !hsla->get(4).isNil() ? hsla->get(4).asNumber(1) : 1;
  return colorList(wrap360(v[0] + angle), v[1], v[2], alpha);
}

std::pair<TableRef, TableRef> hslNeighbors(const TableRef& hsla, double angle) {
  // The positive step comes first: hue 10 with an angle of 30 gives 40, then 340.
  return {hueOffset(hsla, angle), hueOffset(hsla, -angle)};
}
std::pair<TableRef, TableRef> hslTriadic(const TableRef& hsla) { return hslNeighbors(hsla, 120); }
std::pair<TableRef, TableRef> hslSplitComplementary(const TableRef& hsla, double angle) {
  // Lands on either side of the opposite hue: hue 0 with an angle of 30 gives 150 and 210.
  return hslNeighbors(hsla, 180 - angle);
}
TableRef rgbOffset(const TableRef& c, double angle) { return hsl2rgb(hueOffset(rgb2hsl(c), angle)); }
namespace {
std::pair<TableRef, TableRef> back(std::pair<TableRef, TableRef> p) { return {hsl2rgb(p.first), hsl2rgb(p.second)}; }
}  // namespace
std::pair<TableRef, TableRef> rgbNeighbors(const TableRef& c, double angle) {
  return back(hslNeighbors(rgb2hsl(c), angle));
}
std::pair<TableRef, TableRef> rgbTriadic(const TableRef& c) { return back(hslTriadic(rgb2hsl(c))); }
std::pair<TableRef, TableRef> rgbSplitComplementary(const TableRef& c, double angle) {
  return back(hslSplitComplementary(rgb2hsl(c), angle));
}

}  // namespace colors

namespace {
const bool reg = engine::registerModule("mirn2/core/colors", [] {
  using namespace colors;
  auto t = Table::make();
  t->set("easy", Table::make());
  bind::add(t, {
      {"rgba2", bind::fn(rgba2)},
      {"mixRGB", bind::fn(mixRGB)},
      {"randomRGB", bind::fn(randomRGB)},
      {"pastelRGB", bind::fn(pastelRGB)},
      {"hsl2rgb", bind::fn(hsl2rgb)},
      {"rgb2hsl", bind::fn(rgb2hsl)},
      {"hueOffset", bind::fn(hueOffset, kHueStep)},
      {"hslNeighbors", bind::fn(hslNeighbors, kHueStep)},
      {"hslTriadic", bind::fn(hslTriadic)},
      {"hslSplitComplementary", bind::fn(hslSplitComplementary, kHueStep)},
      {"rgbOffset", bind::fn(rgbOffset, kHueStep)},
      {"rgbNeighbors", bind::fn(rgbNeighbors, kHueStep)},
      {"rgbTriadic", bind::fn(rgbTriadic)},
      {"rgbSplitComplementary", bind::fn(rgbSplitComplementary, kHueStep)},
  });
  // The kit entry and the module's return value are the same table, so a function added to one
  // shows in the other.
  kit()->set("colors", t);
  std::pair<const char*, TableRef> named[] = {
      {"_TRANSPARENT_", _TRANSPARENT_}, {"_T_", _T_}, {"_WHITE_", _WHITE_}, {"_W_", _W_},
      {"_BLACK_", _BLACK_}, {"_K_", _K_}, {"_GREY_", _GREY_}, {"_DARKGREY_", _DARKGREY_},
      {"_DARKERGREY_", _DARKERGREY_}, {"_LIGHTGREY_", _LIGHTGREY_}, {"_RED_", _RED_}, {"_R_", _R_},
      {"_GREEN_", _GREEN_}, {"_G_", _G_}, {"_BLUE_", _BLUE_}, {"_B_", _B_}, {"_CYAN_", _CYAN_},
      {"_C_", _C_}, {"_YELLOW_", _YELLOW_}, {"_Y_", _Y_}, {"_ORANGE_", _ORANGE_}, {"_O_", _O_},
      {"_BRIGHTORANGE_", _BRIGHTORANGE_}, {"_PURPLE_", _PURPLE_}, {"_PINK_", _PINK_}, {"_P_", _P_},
      {"allColors", allColors}};
  for (auto& [n, c] : named) setGlobal(n, Value(c));
  // hexcolor() by name: nil or nothing gives the no-argument form.
  setGlobal("hexcolor", bind::fn([](const std::optional<std::string>& hex) { return hex ? hexcolor(*hex) : hexcolor(); }));
  setGlobal("randomColor", bind::fn(randomColor));
  return Value(t);
});
}  // namespace

}  // namespace mirn
