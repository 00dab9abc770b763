// Text rasterised with SDL_ttf in the colour it is shown in, so it is drawn untinted; images are
// shared by (font, pixel size, wrap width, alignment, colour, text) and made again only on change.
// A text object keeps its layout from the start but makes its image on its first draw; images of
// text that has not been drawn for kTextIdleFrames drawn frames are dropped (scrolled away,
// hidden, on a scene not shown) and made again when the text is drawn next.
#pragma once
#include <memory>
#include <string>

#include "engine/display/display.h"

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
// The text rendered at pixelScale device pixels per content unit in a colour (its alpha too).
std::shared_ptr<TextImage> renderText(const TextOptions& o, double pixelScale, const Color& color = {});

inline constexpr unsigned long long kTextIdleFrames = 90;
// The number of the frame being drawn, advanced by endTextFrame().
unsigned long long textFrame();
// Lists a text object that now holds images (TextObject::image does this).
void listTextHoldingImage(const std::shared_ptr<const TextObject>& t);
// After each drawn frame: advances textFrame() and drops the images of idle text.
void endTextFrame();
// Text objects holding images now (tests of the idle drop).
size_t textObjectsHoldingImages();
// Closes the cached fonts (tests, shutdown).
void closeFonts();

}  // namespace engine
