// The display builders: groups, containers, shapes, images, image sheets, sprites and text,
// each placed on top of its group (the stage when none is given).
#include "engine/display/display.h"

#include <algorithm>
#include <cmath>

#include "engine/display/display_state.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine {

using detail::S;

// ---------------------------------------------------------------------------------------------
// Builders

namespace {
// Defaults to the stage and appends through insert. A refused insert, for instance into a group
// that has been removed, is only logged: the caller still gets the object, but without a parent.
template <class T>
std::shared_ptr<T> place(const GroupRef& parent, std::shared_ptr<T> o) {
  GroupRef g = parent ? parent : stage();
  if (!g->insert(o)) logLine("display: could not insert a new object into its group");
  return o;
}
}  // namespace

GroupRef newGroup(const GroupRef& parent) {
  auto g = std::make_shared<Group>();
  g->setAnchorX(0);
  g->setAnchorY(0);
  return place(parent, g);
}

// With 0.0 as its first argument, std::max turns a NaN size into 0 as well as a negative one,
// because the comparison with NaN is false.
std::shared_ptr<Container> newContainer(const GroupRef& parent, double w, double h) {
  return place(parent, std::make_shared<Container>(std::max(0.0, w), std::max(0.0, h)));
}

std::shared_ptr<RectObject> newRect(const GroupRef& parent, double x, double y, double w, double h) {
  auto r = std::make_shared<RectObject>(Kind::Rect, std::max(0.0, w), std::max(0.0, h));
  // Positioned before it is placed, so the object is already at x, y when it joins the group.
  r->setPosition(x, y);
  return place(parent, r);
}

std::shared_ptr<RectObject> newRoundedRect(const GroupRef& parent, double x, double y, double w, double h,
                                           double cornerRadius) {
  auto r = std::make_shared<RectObject>(Kind::RoundedRect, std::max(0.0, w), std::max(0.0, h),
                                        std::max(0.0, cornerRadius));
  r->setPosition(x, y);
  return place(parent, r);
}

std::shared_ptr<CircleObject> newCircle(const GroupRef& parent, double x, double y, double r) {
  // The radius goes in as given, because the CircleObject constructor raises a negative one to 0.
  auto c = std::make_shared<CircleObject>(r);
  c->setPosition(x, y);
  return place(parent, c);
}

std::shared_ptr<ImageObject> newImage(const GroupRef& parent, const std::string& file, Dir dir, double x, double y) {
  auto tex = loadTexture(file, dir);
  // A texture that does not load ends the call before anything is inserted, so callers must test
  // for nullptr.
  if (!tex) return nullptr;
  // Two units meet here: the source frame is the whole texture in pixels, while the displayed size
  // is the texture's content size.
  auto im = std::make_shared<ImageObject>(tex, SheetFrame{0, 0, tex->pixelW, tex->pixelH}, tex->contentWidth(),
                                          tex->contentHeight());
  im->setPosition(x, y);
  return place(parent, im);
}

std::shared_ptr<ImageObject> newImageRect(const GroupRef& parent, const std::string& file, Dir dir, double w,
                                          double h) {
  auto tex = loadTexture(file, dir);
  if (!tex) return nullptr;
  // The frame still covers the whole file, so w and h stretch the picture instead of cropping it.
  // The position is left for the caller to set.
  auto im = std::make_shared<ImageObject>(tex, SheetFrame{0, 0, tex->pixelW, tex->pixelH}, std::max(0.0, w),
                                          std::max(0.0, h));
  return place(parent, im);
}

std::shared_ptr<ImageObject> newImage(const GroupRef& parent, const ImageSheetRef& sheet, int frame) {
  // Frame numbers start at 1, and the null test comes first so that numFrames() is never called on
  // an empty reference. A missing sheet is therefore logged with the same message as a bad frame
  // number.
  if (!sheet || frame < 1 || frame > sheet->numFrames()) {
    logLine("display: no such frame in the image sheet: " + std::to_string(frame));
    return nullptr;
  }
  const auto& f = sheet->frames[frame - 1];
  // contentScale turns sheet pixels into content units: a frame 64 pixels wide on a sheet with
  // scale 0.5 is shown 32 units wide.
  return place(parent, std::make_shared<ImageObject>(sheet->texture, f, f.w * sheet->contentScale,
                                                     f.h * sheet->contentScale));
}

std::shared_ptr<ImageObject> newImageRect(const GroupRef& parent, const ImageSheetRef& sheet, int frame, double w,
                                          double h) {
  if (!sheet || frame < 1 || frame > sheet->numFrames()) {
    logLine("display: no such frame in the image sheet: " + std::to_string(frame));
    return nullptr;
  }
  return place(parent, std::make_shared<ImageObject>(sheet->texture, sheet->frames[frame - 1], std::max(0.0, w),
                                                     std::max(0.0, h)));
}

// Builds frames in texture pixels from either an explicit "frames" list or a uniform grid, then
// fits them into the texture. Returns nullptr when the texture does not load or no frame results.
ImageSheetRef newImageSheet(const std::string& file, Dir dir, const TableRef& options) {
  auto tex = loadTexture(file, dir);
  if (!tex) return nullptr;
  auto sh = std::make_shared<ImageSheet>();
  sh->texture = tex;
  TableRef o = options ? options : Table::make();
  // Frame rectangles are given in the 1x file's pixels; an "@2x" file scales them.
  double pxPerUnit = tex->contentScale > 0 ? 1 / tex->contentScale : 1;
  double sheetW = o->num("sheetContentWidth", 0);
  // A given sheet width overrides the file's own scale. A texture 1024 pixels wide with
  // sheetContentWidth 512 gives 2 pixels per unit, so a frame width of 32 becomes 64 pixels.
  if (sheetW > 0) pxPerUnit = tex->pixelW / sheetW;
  auto px = [&](double v) { return static_cast<int>(std::lround(v * pxPerUnit)); };
  if (auto frames = o->sub("frames")) {
    for (auto& f : frames->listPart()) {
      // Entries that are not tables are skipped without leaving a gap, so the frames after them
      // get lower numbers.
      if (!f.isTable()) continue;
      auto& t = *f.table();
      sh->frames.push_back({px(t.num("x")), px(t.num("y")), px(t.num("width")), px(t.num("height"))});
    }
  } else {
    int fw = px(o->num("width")), fh = px(o->num("height"));
    int n = static_cast<int>(o->num("numFrames"));
    // Checked before the divisions below, which need sizes above 0.
    if (fw <= 0 || fh <= 0) {
      logLine("display: image sheet options need a frame width and height: " + file);
      return nullptr;
    }
    // At least one column and one row, so a frame larger than the texture still yields a cell,
    // which the clamping below cuts to size.
    int cols = std::max(1, tex->pixelW / fw), rows = std::max(1, tex->pixelH / fh);
    if (n <= 0) n = cols * rows;
    // Cells run row by row: with 4 columns of 32 by 32, i = 5 is column 1, row 1, at 32, 32. A
    // numFrames beyond the grid is cut to the grid.
    for (int i = 0; i < n && i < cols * rows; ++i) sh->frames.push_back({(i % cols) * fw, (i / cols) * fh, fw, fh});
  }
  for (auto& f : sh->frames) {
    // Sizes come first: once w and h fit the texture, the upper limits for x and y cannot be
    // negative. On a 1024 pixel sheet, a frame at x 1000 with width 64 is moved to 960.
    f.w = std::clamp(f.w, 0, tex->pixelW);
    f.h = std::clamp(f.h, 0, tex->pixelH);
    f.x = std::clamp(f.x, 0, tex->pixelW - f.w);
    f.y = std::clamp(f.y, 0, tex->pixelH - f.h);
  }
  if (sh->frames.empty()) {
    logLine("display: image sheet has no frames: " + file);
    return nullptr;
  }
  sh->contentScale = 1 / pxPerUnit;
  return sh;
}

std::shared_ptr<SpriteObject> newSprite(const GroupRef& parent, const ImageSheetRef& sheet, const Value& data) {
  if (!sheet) {
    logLine("display: a sprite needs an image sheet");
    return nullptr;
  }
  // Data that is not a table leaves this empty, and the sprite is still created, without
  // sequences.
  std::vector<SpriteSequence> seqs;
  auto readSeq = [&](const Table& t) {
    SpriteSequence s;
    s.name = t.str("name", "default");
    if (auto fr = t.sub("frames")) {
      for (auto& f : fr->listPart()) s.frames.push_back(f.asInt());
    } else {
      // The default count is the whole sheet, whatever the start: start 3 on 8 frames lists 3 to
      // 10, and the filter below drops 9 and 10.
      int start = static_cast<int>(t.num("start", 1)), count = static_cast<int>(t.num("count", sheet->numFrames()));
      for (int i = 0; i < count; ++i) s.frames.push_back(start + i);
    }
    std::erase_if(s.frames, [&](int f) { return f < 1 || f > sheet->numFrames(); });
    s.time = t.num("time", 0);
    s.loopCount = static_cast<int>(t.num("loopCount", 0));
    if (t.str("loopDirection") == "bounce") s.loopDirection = SpriteSequence::Direction::Bounce;
    // A sequence left without a valid frame is dropped, so each stored one has at least one.
    if (!s.frames.empty()) seqs.push_back(s);
  };
  if (data.isTable()) {
    auto& t = *data.table();
    // A table in the first entry marks a list of sequences; otherwise the table itself is read as
    // a single sequence.
    if (t.length() > 0 && t.get(1).isTable()) {
      for (auto& e : t.listPart())
        if (e.isTable()) readSeq(*e.table());
    } else {
      readSeq(t);
    }
  }
  return place(parent, std::make_shared<SpriteObject>(sheet, seqs));
}

std::shared_ptr<TextObject> newText(const GroupRef& parent, const TextOptions& o) {
  return place(parent, std::make_shared<TextObject>(Kind::Text, o));
}
std::shared_ptr<TextObject> newEmbossedText(const GroupRef& parent, const TextOptions& o) {
  return place(parent, std::make_shared<TextObject>(Kind::EmbossedText, o));
}

TextOptions textOptionsFrom(const TableRef& t) {
  TextOptions o;
  if (!t) return o;
  Value tx = t->get("text");
  o.text = tx.isNumber() ? numberToText(tx.asNumber()) : tx.asString();
  o.x = t->num("x");
  o.y = t->num("y");
  o.width = t->num("width");
  o.height = t->num("height");
  o.font = t->str("font");
  o.fontSize = t->num("fontSize", 24);
  // Written as a negated test so that NaN also falls back to 24.
  if (!(o.fontSize > 0)) o.fontSize = 24;
  o.align = t->str("align", "left");
  return o;
}

std::shared_ptr<LineObject> newLine(const GroupRef& parent, double x1, double y1, double x2, double y2) {
  return place(parent, std::make_shared<LineObject>(x1, y1, x2, y2));
}

std::shared_ptr<PolygonObject> newPolygon(const GroupRef& parent, double x, double y, const std::vector<double>& flat) {
  // Six numbers are three x, y pairs. The constructor recentres the points on their box, so flat
  // gives only the shape, and x, y the place.
  if (flat.size() < 6) {
    logLine("display: a polygon needs at least three points");
    return nullptr;
  }
  auto p = std::make_shared<PolygonObject>(flat);
  p->setPosition(x, y);
  return place(parent, p);
}

}  // namespace engine
