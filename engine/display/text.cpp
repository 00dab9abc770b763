// Text layout (word wrap, alignment, line breaks) and rasterising through SDL_ttf, with a font
// cache by (file, pixel size) and an image cache by everything that changes the pixels.
// Characters the chosen face lacks are drawn from a face fontconfig finds for them: a line is
// cut into runs of one face, and the runs are measured and drawn side by side on one baseline.
#include "engine/display/text.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/display/image.h"
#include "engine/display/fonts.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// A face file: its path and the index of the face inside it (collections hold several).
struct FaceFile {
  std::string path;
  long index = 0;
  bool operator<(const FaceFile& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
};
struct TextState {
  bool init = false;
  bool fcTried = false;
  FcConfig* fc = nullptr;
  std::map<std::pair<FaceFile, int>, TTF_Font*> fonts;
  std::map<TTF_Font*, int> pixelSize;                 // of every font opened here
  std::unordered_map<uint32_t, FaceFile> fallbackFor;  // code point -> face ("" path: none)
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

bool startFonts() {
  auto& s = S();
  if (!s.init) {
    if (TTF_Init() != 0) {
      logLine(std::string("text: cannot start the font library: ") + TTF_GetError());
      return false;
    }
    s.init = true;
  }
  return true;
}

TTF_Font* openFace(const FaceFile& file, int px) {
  auto& s = S();
  px = std::clamp(px, 1, 2000);
  auto key = std::make_pair(file, px);
  auto it = s.fonts.find(key);
  if (it != s.fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFontIndex(file.path.c_str(), px, file.index);
  if (!f) logLine("text: cannot open font " + file.path + ": " + TTF_GetError());
  else s.pixelSize[f] = px;
  s.fonts[key] = f;
  return f;
}

// The face of o.font; a font that is not found or does not open falls back to the system font
// (said once per font), so the text still shows.
TTF_Font* openFont(const TextOptions& o, int px) {
  auto& s = S();
  if (!startFonts()) return nullptr;
  std::string path = fontPath(o.font, o.fontDir);
  TTF_Font* f = path.empty() ? nullptr : openFace({path, 0}, px);
  if (f) return f;
  std::string fallback = fontPath(kSystemFont, Dir::Resource);
  if (fallback == path || fallback.empty()) {
    if (!s.reported[o.font]) logLine("text: font not found: " + o.font);
    s.reported[o.font] = true;
    return nullptr;
  }
  if (!s.reported[o.font])
    logLine("text: font " + std::string(path.empty() ? "not found" : "unusable") + ": " + o.font +
            "; the system font is used instead");
  s.reported[o.font] = true;
  return openFace({fallback, 0}, px);
}

// Decodes one UTF-8 sequence at t[i], moving i past it; a malformed byte reads as itself (the
// face then draws its missing-glyph mark, as it would without fallback).
uint32_t nextCodePoint(const std::string& t, size_t& i) {
  auto b = static_cast<unsigned char>(t[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > t.size()) {
    ++i;
    return b;
  }
  uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(t[i + k]);
    if ((c >> 6) != 0x2) {
      ++i;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// The face fontconfig offers for a code point, checked to hold it; an empty path when none does.
const FaceFile& fallbackFace(uint32_t cp) {
  auto& s = S();
  auto it = s.fallbackFor.find(cp);
  if (it != s.fallbackFor.end()) return it->second;
  FaceFile found;
  if (!s.fcTried) {
    s.fcTried = true;
    s.fc = FcInitLoadConfigAndFonts();
    if (!s.fc) logLine("text: fontconfig cannot start; characters the font lacks draw as boxes");
  }
  if (s.fc) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* want = FcCharSetCreate();
    FcCharSetAddChar(want, cp);
    FcPatternAddCharSet(pat, FC_CHARSET, want);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(s.fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(s.fc, pat, &res);
    if (match) {
      FcChar8* file = nullptr;
      FcCharSet* has = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, cp)) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = {reinterpret_cast<const char*>(file), index};
      }
      FcPatternDestroy(match);
    }
    FcCharSetDestroy(want);
    FcPatternDestroy(pat);
  }
  return s.fallbackFor[cp] = found;
}

// A piece of a line drawn in one face.
struct Run {
  TTF_Font* font;
  std::string text;
};

// The line cut into runs: characters the face has stay in it, others go to a fallback face of
// the same pixel size that has them, or stay in the face (its missing-glyph mark) when none does.
std::vector<Run> runsOf(TTF_Font* f, const std::string& line) {
  std::vector<Run> runs;
  int px = S().pixelSize.count(f) ? S().pixelSize[f] : 0;
  size_t i = 0;
  while (i < line.size()) {
    size_t from = i;
    uint32_t cp = nextCodePoint(line, i);
    TTF_Font* face = f;
    if (cp >= 0x20 && px > 0 && !TTF_GlyphIsProvided32(f, cp)) {
      const FaceFile& alt = fallbackFace(cp);
      if (!alt.path.empty())
        if (TTF_Font* af = openFace(alt, px); af && TTF_GlyphIsProvided32(af, cp)) face = af;
    }
    if (runs.empty() || runs.back().font != face) runs.push_back({face, {}});
    runs.back().text.append(line, from, i - from);
  }
  return runs;
}

int runWidth(const Run& r) {
  int w = 0, h = 0;
  if (r.text.empty() || TTF_SizeUTF8(r.font, r.text.c_str(), &w, &h) != 0) return 0;
  return w;
}

int textWidth(TTF_Font* f, const std::string& t) {
  int w = 0;
  for (const Run& r : runsOf(f, t)) w += runWidth(r);
  return w;
}

// One line in ink: its runs side by side, each on the face's baseline. Null for no pixels.
SDL_Surface* renderLine(TTF_Font* f, const std::string& line, SDL_Color ink) {
  auto runs = runsOf(f, line);
  if (runs.size() == 1 && runs[0].font == f)
    return TTF_RenderUTF8_Blended(f, line.c_str(), ink);
  int w = 0;
  for (const Run& r : runs) w += runWidth(r);
  int h = TTF_FontHeight(f), ascent = TTF_FontAscent(f);
  if (w <= 0 || h <= 0) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, ink.r, ink.g, ink.b, 0));
  int x = 0;
  for (const Run& r : runs) {
    int rw = runWidth(r);
    if (SDL_Surface* rs = TTF_RenderUTF8_Blended(r.font, r.text.c_str(), ink)) {
      SDL_SetSurfaceBlendMode(rs, SDL_BLENDMODE_NONE);
      SDL_Rect dst{x, ascent - TTF_FontAscent(r.font), rs->w, rs->h};
      SDL_BlitSurface(rs, nullptr, out, &dst);
      SDL_FreeSurface(rs);
    }
    x += rw;
  }
  return out;
}

// Lines after "\n" breaks and word wrapping to wrapPx (0: no wrapping).
std::vector<std::string> layout(TTF_Font* f, const std::string& text, int wrapPx) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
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
  return systemFontFile(font);  // an installed family by name ("DejaVu Sans Mono")
}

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
  if (lines.size() == 1) h = o.height > 0 ? o.height : TTF_FontHeight(f);
  return true;
}

std::shared_ptr<TextImage> renderText(const TextOptions& o, double scale, const Color& color) {
  auto& s = S();
  if (!(scale > 0)) scale = 1;
  int px = static_cast<int>(std::lround(o.fontSize * scale));
  auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  SDL_Color ink{channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
  char inkKey[16];
  std::snprintf(inkKey, sizeof inkKey, "%02x%02x%02x%02x", ink.r, ink.g, ink.b, ink.a);
  std::string key = fontPath(o.font, o.fontDir) + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(o.width) +
                    '\x1f' + std::to_string(o.height) + '\x1f' + o.align + '\x1f' + std::to_string(scale) + '\x1f' +
                    inkKey + '\x1f' + o.text;
  auto it = s.images.find(key);
  if (it != s.images.end())
    if (auto img = it->second.lock()) return img;
  auto img = std::make_shared<TextImage>();
  measureText(o, img->contentW, img->contentH);
  TTF_Font* f = openFont(o, px);
  if (!f || o.text.empty()) return img;
  int boxW = static_cast<int>(std::lround(img->contentW * scale));
  int wrap = o.width > 0 ? boxW : 0;
  auto lines = layout(f, o.text, wrap);
  int skip = TTF_FontLineSkip(f);
  int boxH = o.height > 0 ? static_cast<int>(std::lround(o.height * scale))
                          : static_cast<int>(lines.size() > 1 ? lines.size() * skip : TTF_FontHeight(f));
  int maxW = 0;
  for (auto& l : lines) maxW = std::max(maxW, textWidth(f, l));
  boxW = std::max(boxW, maxW);
  if (boxW <= 0 || boxH <= 0) return img;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, boxW, boxH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return img;
  SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, ink.r, ink.g, ink.b, 0));
  int y = 0;
  for (auto& l : lines) {
    if (!l.empty()) {
      SDL_Surface* ls = renderLine(f, l, ink);
      if (ls) {
        int x = 0;
        if (o.align == "center") x = (boxW - ls->w) / 2;
        else if (o.align == "right") x = boxW - ls->w;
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

void closeFonts() {
  auto& s = S();
  for (auto& [k, f] : s.fonts)
    if (f) TTF_CloseFont(f);
  s.fonts.clear();
  s.pixelSize.clear();
  s.fallbackFor.clear();
  s.images.clear();
  s.reported.clear();
  if (s.init) TTF_Quit();
  s.init = false;
}

}  // namespace engine
