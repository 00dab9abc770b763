// Text rasterised with SDL_ttf, white on transparent so the fill colour tints it; images are
// shared by (font, pixel size, wrap width, alignment, text) and made again only on change.
#pragma once
#include <memory>
#include <string>

#include "engine/display.h"

namespace engine {

struct TextImage {
  TextureRef texture;  // nullptr for empty text
  double contentW = 0, contentH = 0;
};

// The font file for a font name ("" and kSystemFont: DejaVu Sans; kSystemFontBold: DejaVu
// Sans Bold; else a file in dir). Empty when it cannot be found.
std::string fontPath(const std::string& font, Dir dir);
// Content size of text laid out with the options (at pixel scale 1); false when the font
// cannot be opened.
bool measureText(const TextOptions& o, double& w, double& h);
// The text rendered at pixelScale device pixels per content unit.
std::shared_ptr<TextImage> renderText(const TextOptions& o, double pixelScale);
// Closes the cached fonts (tests, shutdown).
void closeFonts();

}  // namespace engine
