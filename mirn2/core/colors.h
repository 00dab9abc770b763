// Colour constants (lists of red, green, blue, alpha from 0 to 1), hexcolor, randomColor and
// the colour conversions kept in the kit table as `colors` (module mirn2/core/colors).
// The constants are shared lists set when the module loads; an alias is the same list
// (_W_ is _WHITE_), so a change to one shows under both names.
#pragma once
#include <array>
#include <string>
#include <utility>

#include "engine/core/value.h"

namespace mirn {

using engine::TableRef;

extern TableRef _TRANSPARENT_, _T_, _WHITE_, _W_, _BLACK_, _K_, _GREY_, _DARKGREY_, _DARKERGREY_,
    _LIGHTGREY_, _RED_, _R_, _GREEN_, _G_, _BLUE_, _B_, _CYAN_, _C_, _YELLOW_, _Y_, _ORANGE_, _O_,
    _BRIGHTORANGE_, _PURPLE_, _PINK_, _P_;
// The fifteen opaque constants, _WHITE_ first, _PINK_ last.
extern TableRef allColors;

// A colour's four elements (absent ones read as `missing`).
std::array<double, 4> rgba(const engine::Value& color, double missing = 1);
TableRef colorList(double r, double g, double b, double a = 1);

// Hexadecimal text of up to eight digits (RGBA): blanks, "0x" and "#" dropped, missing
// digits read as F. No argument: opaque white. Non-hex pairs read as 0 (with a diagnostic).
TableRef hexcolor();
TableRef hexcolor(const std::string& code);
// One of allColors, never the list the previous call returned.
TableRef randomColor();

namespace colors {
TableRef rgba2(const TableRef& rgb255);
TableRef mixRGB(const TableRef& a, const TableRef& b);
TableRef randomRGB(const TableRef& color = nullptr);
TableRef pastelRGB(const TableRef& color = nullptr);
TableRef hsl2rgb(const TableRef& hsla);
TableRef rgb2hsl(const TableRef& rgba);
// Hue steps are in degrees.
inline constexpr double kHueStep = 30;
TableRef hueOffset(const TableRef& hsla, double angle = kHueStep);
std::pair<TableRef, TableRef> hslNeighbors(const TableRef& hsla, double angle = kHueStep);
std::pair<TableRef, TableRef> hslTriadic(const TableRef& hsla);
std::pair<TableRef, TableRef> hslSplitComplementary(const TableRef& hsla, double angle = kHueStep);
TableRef rgbOffset(const TableRef& rgba, double angle = kHueStep);
std::pair<TableRef, TableRef> rgbNeighbors(const TableRef& rgba, double angle = kHueStep);
std::pair<TableRef, TableRef> rgbTriadic(const TableRef& rgba);
std::pair<TableRef, TableRef> rgbSplitComplementary(const TableRef& rgba, double angle = kHueStep);
}  // namespace colors

}  // namespace mirn
