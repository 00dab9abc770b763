// Text layout (word wrap, alignment, line breaks) and rasterising through SDL_ttf, with a font
// cache by (file, pixel size) and an image cache by everything that changes the pixels.
#include "engine/text.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "engine/image.h"
#include "engine/log.h"

namespace engine {

namespace {
// Turns text options into line layouts, measurements and textures, keeping fonts and images in one
// process-wide state. Measuring and rendering share the same path: open or reuse a font, split the
// text into lines, then take the widest line and the line count. Fonts stay open until closeFonts,
// whereas images are held weakly and live only as long as someone else owns them. Text objects
// that hold images are listed separately, and endTextFrame, called once per frame, makes the idle
// ones let go.
struct TextState {
  bool init = false;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts;
  std::unordered_map<std::string, std::weak_ptr<TextImage>> images;
  std::unordered_map<std::string, bool> reported;
  unsigned long long frame = 1;
  std::vector<std::weak_ptr<const TextObject>> holders;
};
TextState& S() {
  static TextState s;
  return s;
}

const char* kDejaVuDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                             "/usr/share/fonts/TTF/"};

// The returned font belongs to the cache, so callers must not close it. Null means that the
// library, the file or the font could not be had.
TTF_Font* openFont(const TextOptions& o, int px) {
  auto& s = S();
  if (!s.init) {
    if (TTF_Init() != 0) {
      logLine(std::string("text: cannot start the font library: ") + TTF_GetError());
      return nullptr;
    }
    s.init = true;
  }
  std::string path = fontPath(o.font, o.fontDir);
  if (path.empty()) {
    if (!s.reported[o.font]) logLine("text: font not found: " + o.font);
    s.reported[o.font] = true;
    return nullptr;
  }
  // Clamping comes before the key is built, so requests for 2000 and 5000 pixels share one font.
  px = std::clamp(px, 1, 2000);
  auto key = std::make_pair(path, px);
  auto it = s.fonts.find(key);
  if (it != s.fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(path.c_str(), px);
  if (!f) logLine("text: cannot open font " + path + ": " + TTF_GetError());
  // A failed open is stored as null too, so the same file and size is neither retried nor logged
  // again until closeFonts.
  s.fonts[key] = f;
  return f;
}

int textWidth(TTF_Font* f, const std::string& t) {
  int w = 0, h = 0;
  if (t.empty() || TTF_SizeUTF8(f, t.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Lines after "\n" breaks and word wrapping to wrapPx (0: no wrapping).
std::vector<std::string> layout(TTF_Font* f, const std::string& text, int wrapPx) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    // Each newline ends a paragraph, so empty text gives one empty line and "a\n" gives two, "a"
    // and "". A carriage return before the newline is dropped.
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (wrapPx <= 0 || textWidth(f, para) <= wrapPx) {
      out.push_back(para);
    } else {
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string trial = line.empty() ? word : line + " " + word;
        // The line breaks only if it already holds something, so a single word wider than wrapPx
        // stays whole and overflows. With room for five letters of equal width, "aa bb cc" becomes
        // "aa bb" and "cc".
        if (!line.empty() && textWidth(f, trial) > wrapPx) {
          out.push_back(line);
          line = word;
        } else {
          line = trial;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      out.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}
}  // namespace

// Empty text means the regular system font. System fonts come from the first directory that has
// the file; other names are tried as given and then with ".ttf" added. Empty text is returned when
// nothing matches.
std::string fontPath(const std::string& font, Dir dir) {
  bool bold = font == kSystemFontBold;
  if (font.empty() || font == kSystemFont || bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    for (const char* d : kDejaVuDirs) {
      std::string p = std::string(d) + file;
      if (isRegularFile(p)) return p;
    }
    return {};
  }
  std::string p = pathFor(font, dir);
  if (isRegularFile(p)) return p;
  if (isRegularFile(p + ".ttf")) return p + ".ttf";
  return {};
}

// Measures at the unscaled font size, so results are in content units. A positive width or height
// in the options is returned as it stands, and the width also sets the wrapping.
bool measureText(const TextOptions& o, double& w, double& h) {
  TTF_Font* f = openFont(o, static_cast<int>(std::lround(o.fontSize)));
  if (!f) {
    w = h = 0;
    return false;
  }
  int wrap = o.width > 0 ? static_cast<int>(std::lround(o.width)) : 0;
  auto lines = layout(f, o.text, wrap);
  int maxW = 0;
  for (auto& l : lines) maxW = std::max(maxW, textWidth(f, l));
  w = o.width > 0 ? o.width : maxW;
  h = o.height > 0 ? o.height : static_cast<double>(lines.size()) * TTF_FontLineSkip(f);
  // One line is as tall as the font itself; several lines count the full line skip for each.
  if (lines.size() == 1) h = o.height > 0 ? o.height : TTF_FontHeight(f);
  return true;
}

std::shared_ptr<TextImage> renderText(const TextOptions& o, double scale, const Color& color) {
  auto& s = S();
  // Written as a negation so that NaN also falls back to 1.
  if (!(scale > 0)) scale = 1;
  int px = static_cast<int>(std::lround(o.fontSize * scale));
  // Maps 0..1 to a byte after clamping: 0.5 becomes 127.5 and rounds to 128, "80" in the key.
  auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  SDL_Color ink{channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
  char inkKey[16];
  std::snprintf(inkKey, sizeof inkKey, "%02x%02x%02x%02x", ink.r, ink.g, ink.b, ink.a);
  // Anything that changes the pixels must be part of this key, or a stale image would be returned.
  // The text comes last, so a separator inside it cannot shift another field.
  std::string key = fontPath(o.font, o.fontDir) + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(o.width) +
                    '\x1f' + std::to_string(o.height) + '\x1f' + o.align + '\x1f' + std::to_string(scale) + '\x1f' +
                    inkKey + '\x1f' + o.text;
  auto it = s.images.find(key);
  if (it != s.images.end())
    if (auto img = it->second.lock()) return img;
  auto img = std::make_shared<TextImage>();
  measureText(o, img->contentW, img->contentH);
  TTF_Font* f = openFont(o, px);
  // This image carries its measured size but no texture, and it is not cached.
  if (!f || o.text.empty()) return img;
  int boxW = static_cast<int>(std::lround(img->contentW * scale));
  int wrap = o.width > 0 ? boxW : 0;
  auto lines = layout(f, o.text, wrap);
  int skip = TTF_FontLineSkip(f);
  int boxH = o.height > 0 ? static_cast<int>(std::lround(o.height * scale))
                          : static_cast<int>(lines.size() > 1 ? lines.size() * skip : TTF_FontHeight(f));
  int maxW = 0;
  for (auto& l : lines) maxW = std::max(maxW, textWidth(f, l));
  // Lines can be wider than the measured box, through an overlong word or because glyph widths at
  // the scaled size are not exact multiples; the box grows so that they are not cut.
  boxW = std::max(boxW, maxW);
  if (boxW <= 0 || boxH <= 0) return img;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, boxW, boxH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return img;
  // Fully transparent, but in the ink's colour, so that filtering at glyph edges does not mix in
  // black.
  SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, ink.r, ink.g, ink.b, 0));
  int y = 0;
  for (auto& l : lines) {
    if (!l.empty()) {
      SDL_Surface* ls = TTF_RenderUTF8_Blended(f, l.c_str(), ink);
      if (ls) {
        int x = 0;
        if (o.align == "center") x = (boxW - ls->w) / 2;
        else if (o.align == "right") x = boxW - ls->w;
        // Copies the line's pixels with their alpha instead of blending them onto the transparent
        // background.
        SDL_SetSurfaceBlendMode(ls, SDL_BLENDMODE_NONE);
        SDL_Rect dst{x, y, ls->w, ls->h};
        SDL_BlitSurface(ls, nullptr, out, &dst);
        SDL_FreeSurface(ls);
      }
    }
    y += skip;
  }
  img->texture = textureFromSurface(out, 1 / scale);
  s.images[key] = img;
  // Only entries whose image has died are removed, so the map can stay above 4096 while more
  // images are in use.
  if (s.images.size() > 4096)
    std::erase_if(s.images, [](const auto& kv) { return kv.second.expired(); });
  return img;
}

unsigned long long textFrame() { return S().frame; }

void listTextHoldingImage(const std::shared_ptr<const TextObject>& t) { S().holders.push_back(t); }

void endTextFrame() {
  auto& s = S();
  ++s.frame;
  if (s.frame % 30 != 0) return;  // a sweep a second of drawn frames is enough
  // Removes entries whose object is gone, holds no image or has just been made to drop its images.
  // An object that gets images again must be listed again. As the sweep runs every 30th frame, an
  // image can outlast the idle limit by up to 29 frames.
  std::erase_if(s.holders, [&](const std::weak_ptr<const TextObject>& w) {
    auto t = w.lock();
    if (!t || !t->holdsImage()) return true;
    if (s.frame - t->lastDrawnFrame() <= kTextIdleFrames) return false;
    t->dropImages();
    return true;
  });
}

size_t textObjectsHoldingImages() {
  size_t n = 0;
  for (auto& w : S().holders)
    if (auto t = w.lock(); t && t->holdsImage()) ++n;
  return n;
}

// Fonts are closed before the library shuts down, and every font pointer handed out earlier is
// invalid afterwards. Clearing init lets the next openFont start the library again. The frame
// counter and the list of holders are kept.
void closeFonts() {
  auto& s = S();
  for (auto& [k, f] : s.fonts)
    if (f) TTF_CloseFont(f);
  s.fonts.clear();
  s.images.clear();
  s.reported.clear();
  if (s.init) TTF_Quit();
  s.init = false;
}

}  // namespace engine
