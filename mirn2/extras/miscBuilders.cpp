// misc, the rest of the table: time and text formats, e-mail test, filler text, image
// operations (size, remote images, nine-slice panels, circle masks, pie charts, screen blur),
// endless tweens, and small helpers (bounding-box centre, safe require, reachability,
// screenshot key).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include "engine/platform/http.h"
#include "engine/display/image.h"
#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/display/mask.h"
#include "engine/core/modules.h"
#include "engine/platform/probe.h"
#include "engine/display/snapshot.h"
#include "engine/platform/system.h"
#include "engine/ui/transition.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "mirn2/loadMIRN.h"

namespace mirn::misc {

using engine::Args;
using engine::Table;
using engine::arg;

namespace {
// The fraction is dropped, not rounded: 7.9 gives "07". Only 0 to 9 get a leading zero; 125 stays
// "125", and a negative value keeps its sign without padding.
std::string twoDigits(double v) {
  long long n = static_cast<long long>(std::floor(v));
  std::string s = std::to_string(n);
  return n >= 0 && n < 10 ? "0" + s : s;
}

// In UTF-8 each byte after the first of a character has the top bits 10. Both shorten functions
// use this to avoid cutting inside a character.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

TableRef tableOr(const TableRef& t) { return t ? t : Table::make(); }

// c starts as def, so the default stands wherever colorFromValue writes nothing. Callers can pass
// a nil Value for a colour that was not given.
engine::Color colorOr(const Value& v, engine::Color def) {
  engine::Color c = def;
  engine::colorFromValue(v, c);
  return c;
}

// Anything that is not a function, nil included, is skipped, so callers pass optional callbacks
// straight from a parameter table without testing them.
void callWith(const Value& f, const Value& a) {
  if (f.isFunction()) f.call({a});
}
}  // namespace

// ---- text and time --------------------------------------------------------------------------

std::optional<std::string> secondsToTimer(double seconds, int version) {
  if (version == 1) {
    // rest is found by subtraction, not as a whole number, so a fraction survives: 75.5 gives 1
    // minute and 15.5 seconds, shown as "1:15.5". The zero is put in front when rest is below 10.
    double minutes = std::floor(seconds / 60), rest = seconds - minutes * 60;
    return engine::numberToText(minutes) + ":" + (rest < 10 ? "0" : "") + engine::numberToText(rest);
  }
  if (version == 2) {
    // Hours are not wrapped at 24. For 3725 seconds: 1 hour, then 125 left over gives 2 minutes,
    // then 5 seconds, so "01:02.05".
    double hours = std::floor(seconds / 3600), minutes = std::floor(std::fmod(seconds, 3600) / 60);
    return twoDigits(hours) + ":" + twoDigits(minutes) + "." + twoDigits(std::fmod(seconds, 60));
  }
  return std::nullopt;
}

// Each unit is cut from the remainder of the next larger one. 93784 seconds give 1 day; 7384 left
// over gives 2 hours; 184 gives 3 minutes; the last 4 become "04".
DayTimer secondsToDays(double seconds) {
  DayTimer t;
  t.days = std::floor(seconds / 86400);
  t.hours = std::floor(std::fmod(seconds, 86400) / 3600);
  t.minutes = std::floor(std::fmod(seconds, 3600) / 60);
  t.seconds = twoDigits(std::fmod(seconds, 60));
  return t;
}

std::string shortenString(const std::string& text, double maxLen, const std::string& appendMe) {
  // The negated test also catches NaN, which fails every comparison; a negative or NaN length
  // returns the text whole. Past this line maxLen is below text.size(), so the cast is in range
  // and text[cut] is a real byte.
  if (!(maxLen >= 0) || text.size() <= maxLen) return text;
  // Example: "aéb" takes 4 bytes, with é at 1 and 2. maxLen 2 would cut between the two bytes of
  // é, so cut steps back to 1 and "a" remains. appendMe is added on top and does not count towards
  // maxLen.
  size_t cut = static_cast<size_t>(maxLen);
  while (cut > 0 && continuation(static_cast<unsigned char>(text[cut]))) --cut;
  return text.substr(0, cut) + appendMe;
}

std::string shortenString2(const std::string& text, double maxLen, const std::string& prependMe) {
  if (!(maxLen >= 0) || text.size() <= maxLen) return text;
  // The same "aéb" with maxLen 2 starts at byte 2, the second half of é, and moves on to 3,
  // leaving "b". With maxLen 0, from equals text.size(); the bound in the loop stops the read
  // there and the tail is empty.
  size_t from = text.size() - static_cast<size_t>(maxLen);
  while (from < text.size() && continuation(static_cast<unsigned char>(text[from]))) ++from;
  return prependMe + text.substr(from);
}

void fitText(const ObjRef& obj, const std::string& origText, double maxWidth) {
  // The cast leaves null for a null or removed object and for one that is not a text object;
  // fitText then does nothing.
  auto* t = obj && obj->isValid() ? dynamic_cast<engine::TextObject*>(obj.get()) : nullptr;
  if (!t) return;
  // The width is measured before each cut, so the first test looks at what the object already
  // shows; origText itself is never set here. The caller should therefore have origText on display
  // first. n ends at 1, so a very small maxWidth ends the loop even if the text is still too wide.
  // Each pass sets the text again, which makes the cost grow with the length.
  for (size_t n = origText.size(); n > 1 && t->contentWidth() > maxWidth;) t->setText(shortenString(origText, --n, "..."));
}

// Passes a string in which '@' occurs and splitting at it gives two or more pieces; the form of
// the pieces plays no part. A value that is not a string gives false instead of an error.
bool isValidEmail(const Value& val, bool debugEn) {
  if (!val.isString() || val.asString().empty()) return false;
  const std::string& s = val.asString();
  size_t at = s.find('@');
  if (at == std::string::npos) return false;
  TableRef pieces = str::split(s, "@");
  int n = pieces ? pieces->length() : 0;
  if (debugEn)
    engine::logLine("isValidEmail: " + s + " " + std::to_string(s.size()) + " " + std::to_string(at + 1) + " " +
                    std::to_string(n));
  return n >= 2;
}

// Two digits each for year, month, day, hour, minute and second make 12 characters, which fit buf
// with the terminator. Later stamps sort after earlier ones as text within a century, and two
// calls in the same second give the same stamp, which enableScreenshotHelper has to allow for.
std::string getUTCStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%y%m%d%H%M%S", &tm);
  return buf;
}

namespace {
const char* const kFiller =
    "Quillon marvets drape the sorrel verge and fold the weft of quiet hours. Pellam tors a "
    "barrow lane where every lantern sings in copper. Merrow bands unspool the velvet tide "
    "across a field of reeds. Tamsen glides the amber arch and counts the bells of winter.";

// Splits at each full stop and puts the stop back after trimming. Text after the last stop would
// be dropped, so kFiller must end with one, and it must hold at least one sentence because
// getLorem reads front() and divides by the count.
std::vector<std::string> fillerSentences() {
  std::vector<std::string> out;
  std::string_view rest = kFiller;
  for (size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1))
    if (std::string s = str::trim(rest.substr(0, dot)); !s.empty()) out.push_back(s + ".");
  return out;
}
}  // namespace

std::string getLorem(std::optional<double> len, const std::string& sep, bool exactLength) {
  static const std::vector<std::string> sentences = fillerSentences();
  if (!len) return sentences.front();
  std::string out;
  // The modulo starts the sentences over when they run out. out begins empty, so the first round
  // puts sep in front; trim takes it away again when it is white space.
  for (size_t i = 0; out.size() < *len; ++i) out = str::trim(out + sep + sentences[i % sentences.size()]);
  // One character is kept for the closing stop: len 10 keeps "Quillon m" and gives "Quillon m.".
  // The inner trim can make the result shorter than len: 9 keeps "Quillon " with its blank, which
  // becomes "Quillon.", 8 characters. Below 1 there is no room for the stop, so the step is
  // skipped.
  if (exactLength && *len >= 1) out = str::trim(out.substr(0, static_cast<size_t>(*len - 1))) + ".";
  return out;
}

// ---- images and display ------------------------------------------------------------------------

std::pair<double, double> getImageSize(const std::string& path, engine::Dir base) {
  // The size is read from a real image object made without a parent group. It has to be removed
  // again below, after its size has been copied into out.
  auto img = engine::newImage(nullptr, path, base, 10000, 10000);
  if (!img) return {0, 0};
  std::pair<double, double> out{img->contentWidth(), img->contentHeight()};
  engine::removeObject(img);
  return out;
}

namespace {
// Shows an image file as obj's picture: an image object takes it as its texture, any other
// shape as an image fill. False when the file is not an image.
bool showImageFile(const ObjRef& obj, const std::string& file, engine::Dir base) {
  engine::TextureRef tex = engine::loadTexture(file, base);
  if (!tex) return false;
  if (auto* im = dynamic_cast<engine::ImageObject*>(obj.get())) {
    // The frame is set to cover the whole new texture, so no frame of the former picture carries
    // over to one of another size.
    im->setSource(tex, engine::SheetFrame{0, 0, tex->pixelW, tex->pixelH});
  } else {
    engine::Paint p;
    p.type = engine::Paint::Type::Image;
    p.image = tex;
    obj->setFill(p);
  }
  return true;
}
}  // namespace

void easyRemoteImage(const ObjRef& curImg, const std::string& fileName, const std::string& imageURL,
                     engine::Dir base) {
  if (!curImg || fileName.empty()) return;
  // The name is checked before its first use, because it serves both to read the cache and as the
  // place where the download is written.
  if (!engine::nameStaysInside(fileName)) {
    engine::logLine("easyRemoteImage: refused file name '" + fileName + "'");
    return;
  }
  std::string url = imageURL.find("http") == std::string::npos ? "http:" + imageURL : imageURL;
  // The cache is looked up by file name alone; the URL is not compared. Another picture under a
  // name already in use shows the old file, so callers need a distinct fileName for each picture.
  // When the file exists the call ends here and nothing is fetched.
  if (io::exists(fileName, base)) {
    if (curImg->isValid() && !showImageFile(curImg, fileName, base))
      engine::logLine("easyRemoteImage: cached '" + fileName + "' is not an image");
    return;
  }
  engine::http::HttpParams hp;
  hp.response = engine::http::ResponseFile{fileName, base};
  // The request can outlast the object. With a weak pointer the pending download does not keep
  // curImg alive, and the callback checks both that it still exists and that it has not been
  // removed from the display.
  std::weak_ptr<engine::DisplayObject> weak = curImg;
  engine::http::request(url, "GET", std::move(hp), [weak, fileName, base](const TableRef& ev) {
    if (ev->get("isError").truthy() || ev->str("response").empty()) return;
    auto obj = weak.lock();
    if (!obj || !obj->isValid()) return;
    if (!showImageFile(obj, fileName, base)) engine::logLine("easyRemoteImage: '" + fileName + "' is not an image");
  });
}

GroupRef createSlicedImage(const GroupRef& group, const std::string& path, double x, double y, double width,
                           double height) {
  // The folder may be given with or without its final slash; an empty path stays empty, so the
  // pieces are then looked for without a folder.
  std::string folder = path.empty() || path.back() == '/' ? path : path + "/";
  auto g = engine::newGroup(group);
  g->setPosition(x, y);
  // Index 0 stays unused so that p[i] and place[i] match the number in the file name. The pieces
  // run row by row: 1 to 3 on top, 4 to 6 in the middle, 7 to 9 at the bottom.
  std::shared_ptr<engine::ImageObject> p[10];
  for (int i = 1; i <= 9; ++i) {
    p[i] = engine::newImage(g, folder + "slice_" + std::to_string(i) + ".png");
    if (!p[i]) {
      engine::logLine("createSlicedImage: missing piece " + std::to_string(i) + " in '" + path + "'");
      // The pieces loaded so far are children of g, so removing the group takes them along.
      engine::removeObject(g);
      return nullptr;
    }
  }
  double w2 = width / 2, h2 = height / 2;
  // Anchor (ax, ay) of each piece and where that anchor goes.
  const double place[10][4] = {{},         {0, 0, -w2, -h2}, {0.5, 0, 0, -h2},  {1, 0, w2, -h2},  {0, 0.5, -w2, 0},
                               {0.5, 0.5, 0, 0}, {1, 0.5, w2, 0}, {0, 1, -w2, h2}, {0.5, 1, 0, h2}, {1, 1, w2, h2}};
  // Each outer piece is anchored on its own outer edge or corner and put on the panel's matching
  // edge or corner, with the group's origin in the panel's middle. Scaling then grows the edge
  // pieces along the side without moving them off it.
  for (int i = 1; i <= 9; ++i) {
    p[i]->setAnchorX(place[i][0]);
    p[i]->setAnchorY(place[i][1]);
    p[i]->setPosition(place[i][2], place[i][3]);
  }
  // The middle column fills what the corners leave: with width 200, corners 20 wide and a middle
  // 40 wide, the scale is (200 - 40) / 40 = 4. The corners are not scaled. The sizes of 1, 2, 3, 5
  // and 8 stand for their row or column, so the pieces must agree: 8 as wide as 2, and 4 and 6 as
  // tall as 5. A panel smaller than its corners gives a negative scale.
  double wscale = (width - (p[1]->width() + p[3]->width())) / p[2]->width();
  double hscale = (height - (p[2]->height() + p[8]->height())) / p[5]->height();
  p[2]->setXScale(wscale), p[8]->setXScale(wscale);
  p[4]->setYScale(hscale), p[6]->setYScale(hscale);
  p[5]->setXScale(wscale), p[5]->setYScale(hscale);
  return g;
}

void genCircleMask(double size, const std::string& name) {
  if (!engine::nameStaysInside(name) || name.empty()) {
    engine::logLine("genCircleMask: refused file name '" + name + "'");
    return;
  }
  auto g = engine::newGroup();
  g->setPosition(centerX, centerY);
  // Leaves a margin on each side for the stroke and a black border: size 64 gives a circle of
  // radius 30.
  double d = size - 4;
  auto circle = engine::newCircle(nullptr, 0, 0, d / 2);
  circle->setFillColor({1, 1, 1, 1});
  circle->setStrokeColor({1, 1, 1, 1});
  circle->setStrokeWidth(2);
  // side becomes the first power of two that holds the circle and its margin. A content width of
  // 62 gives 64 exactly; 63 needs 65 and so goes up to 128.
  double content = circle->contentWidth() + 2;
  double side = 1;
  while (side < content) side *= 2;
  // The black square goes into the group before the circle, so the white circle is drawn over it.
  auto back = engine::newRect(g, 0, 0, side, side);
  back->setFillColor({0, 0, 0, 1});
  g->insert(circle);
  const auto& sm = engine::screen();
  // This only warns; the mask is still made and written.
  if (sm.scaleFactor != 1)
    engine::logLine("WARNING: mirn.misc.genCircleMask() - Device resolution must match config to ensure a valid mask is produced.");
  std::weak_ptr<engine::Group> weak = g;
  // The group is held weakly here. If it is removed before the next frame, no file is written;
  // otherwise it is taken off the display after the save, whether or not that worked.
  nextFrame([weak, name] {
    auto grp = weak.lock();
    if (!grp || !grp->isValid()) return;
    if (!engine::saveObject(*grp, engine::pathFor(name, engine::Dir::Documents)))
      engine::logLine("genCircleMask: could not write '" + name + "'");
    engine::removeObject(grp);
  });
}

GroupRef createPieChart(const GroupRef& group, std::optional<double> x, std::optional<double> y,
                        const TableRef& paramsIn) {
  TableRef params = paramsIn;
  if (!params) {
    auto slices = Table::make();
    // Three equal slices of 120 degrees stand in when no params are given.
    for (const TableRef& c : {_R_, _G_, _B_}) slices->push(Value(Table::make({{"degrees", 120.0}, {"color", Value(c)}})));
    params = Table::make({{"slices", Value(slices)}, {"mask", "mask.png"}, {"radius", 100.0}});
  }
  double size = params->num("size", 0), radius = params->num("radius", 0);
  // Either measure can be left out: size 80 alone gives radius 40, radius 100 alone gives size
  // 200, and neither gives 50 and 100. When both are given they stay independent: radius shapes
  // the slices, size only scales the mask.
  if (radius <= 0) radius = (size > 0 ? size : 100) / 2;
  if (size <= 0) size = 2 * radius;
  double maskSize = params->num("maskSize", 0);
  double maskW = params->num("maskWidth", maskSize > 0 ? maskSize / 2 : 2 * radius);
  double maskH = params->num("maskHeight", maskSize > 0 ? maskSize / 2 : 2 * radius);
  double mult = params->num("sliceMultiplier", 0.01), altMax = params->num("altMax", 99.9);
  double strokeW = params->num("altStrokeWidth", 2);
  Value strokeColor = params->get("altStrokeColor");

  struct Slice {
    double pct;
    engine::Color color;
  };
  std::vector<Slice> slices;
  if (TableRef list = params->get("slices").table()) {
    // The first entry decides the unit for the whole list. In a list read as degrees, an entry
    // with only a percentage counts as 0 and is left out. 120 degrees become 33.33 percent.
    bool byDegrees = list->get(1).isTable() && list->get(1).table()->get("degrees").isNumber();
    for (int i = 1; i <= static_cast<int>(list->length()); ++i) {
      TableRef s = list->get(i).table();
      if (!s) continue;
      double pct = byDegrees ? 100 * s->num("degrees", 0) / 360 : s->num("percentage", 0);
      // Written as a negation so that NaN is skipped along with zero and negative shares.
      if (!(pct > 0)) continue;
      // A full turn would end on the point where it began, so a single 100 percent slice is drawn
      // a little short, by default 99.9 percent or 359.64 degrees.
      if (pct == 100) pct = altMax;
      slices.push_back({pct, colorOr(s->get("color"), {1, 1, 1, 1})});
    }
  }
  auto chart = engine::newGroup(group);
  chart->setPosition(x.value_or(centerX), y.value_or(centerY));
  constexpr double kRad = 3.14159265358979323846 / 180;
  // -90 degrees points along negative y, so the first slice starts at the top. The corners lie at
  // twice the radius so that the straight edges between them stay outside the disc; the mask then
  // gives the round outline.
  double start = -90, far = 2 * radius;
  for (const Slice& s : slices) {
    double end = start + s.pct * 360 * mult;
    std::vector<double> angles;
    // The edge between two corners comes no closer than the radius while their angle is at most
    // 120 degrees. Up to a half turn, one middle corner is enough, with steps of 90 at most. Wider
    // slices get four: a 75 percent slice from -90 to 180 has corners at -45, 22.5, 56.25 and
    // 118.125, and no step exceeds 67.5.
    if (end - start <= 180) {
      angles = {start, (start + end) / 2, end};
    } else {
      double m1 = start + (end - 180 - start) / 2, m2 = m1 + (end - 90 - m1) / 2, m3 = m2 + (end - 90 - m2) / 2,
             m4 = m3 + (end - m3) / 2;
      angles = {start, m1, m2, m3, m4, end};
    }
    std::vector<double> pts{0, 0};
    for (double a : angles) pts.insert(pts.end(), {far * std::cos(a * kRad), far * std::sin(a * kRad)});
    // pts are measured from the chart's middle, the slice's tip at 0, 0. The polygon is placed at
    // the centre of the box around them, not at the average of the corners.
    auto [cx, cy] = offset_xy(pts);
    auto poly = engine::newPolygon(chart, cx, cy, pts);
    poly->setFillColor(s.color);
    poly->setStrokeColor(colorOr(strokeColor, s.color));
    poly->setStrokeWidth(strokeW);
    start = end;
  }
  // Without the mask the slices show their straight outer edges at up to twice the radius. A mask
  // that cannot be set makes the whole call fail: the chart is removed, so the caller must expect
  // nullptr.
  if (!params->get("noMask").truthy()) {
    engine::Dir base = io::dirFromValue(params->get("maskBase"), engine::Dir::Resource);
    std::string mask = params->get("mask").isString() ? params->str("mask") : "mask.png";
    if (!engine::setMask(chart, mask, base)) {
      engine::logLine("createPieChart: no mask '" + mask + "'; no chart made");
      engine::removeObject(chart);
      return nullptr;
    }
    // The mask's stated width is stretched to size: size 200 with a maskWidth of 50 gives a scale
    // of 4. With no mask measures and no size, both are twice the radius and the scale is 1.
    chart->set("maskScaleX", maskW > 0 ? size / maskW : 1);
    chart->set("maskScaleY", maskH > 0 ? size / maskH : 1);
  }
  return chart;
}

ObjRef easyBlur(const GroupRef& group, double time, const TableRef& color, const TableRef& paramsIn) {
  // touchEn is on only when there is no params table at all. A caller who passes one, even just
  // for the blur sizes, must set touchEn to get the touch handling below.
  TableRef params = paramsIn ? paramsIn : Table::make({{"touchEn", true}});
  auto blur = engine::captureScreen(group);
  if (!blur) return nullptr;
  blur->setFillColor(colorOr(color ? Value(color) : Value(), {0.5, 0.5, 0.5, 1}));
  blur->setBlur(engine::BlurParams{static_cast<int>(params->num("hBlurSize", 8)), static_cast<int>(params->num("vBlurSize", 8)),
                                   params->num("hBlurSigma", 128), params->num("vBlurSigma", 128)});
  blur->setAlpha(0);
  engine::transition::to(Value(ObjRef(blur)), Table::make({{"alpha", 1.0}, {"time", time}}));
  if (params->get("touchEn").truthy()) {
    blur->setHitTestable(true);
    std::weak_ptr<engine::DisplayObject> weak = blur;
    Value onComplete = params->get("onComplete");
    blur->addEventListener("touch", Value(engine::fn([weak, time, onComplete](const Args& a) {
                             auto b = weak.lock();
                             TableRef ev = arg(a, 0).table();
                             if (!b || !b->isValid() || !ev) return Value(true);
                             std::string phase = ev->str("phase");
                             // The first touch to end closes the blur. _closing stays set during
                             // the fade-out, so more touches are still swallowed but do not start
                             // a second fade or a second onComplete.
                             if ((phase == "ended" || phase == "cancelled") && !b->get("_closing").truthy()) {
                               b->set("_closing", true);
                               // Ends a fade-in that is still running; otherwise two tweens would
                               // drive alpha in opposite directions.
                               engine::transition::cancel(Value(b));
                               auto done = engine::fn([weak, onComplete] {
                                 if (auto o = weak.lock(); o && o->isValid()) {
                                   // onComplete tells that the blur was closed, not that it has
                                   // faded in. It runs before the removal, so it still receives a
                                   // valid object.
                                   callWith(onComplete, Value(o));
                                   engine::removeObject(o);
                                 }
                               });
                               engine::transition::to(Value(b), Table::make({{"alpha", 0.0}, {"time", time}, {"onComplete", Value(done)}}));
                             }
                             return Value(true);
                           })));
    // Taps are touches too on this engine: without this a tap listener beneath would fire.
    blur->addEventListener("tap", Value(engine::fn([] { return true; })));
  }
  return blur;
}

// ---- endless tweens ----------------------------------------------------------------------------

namespace {
// A tween record from a target: its own keys, control keys missing from it taken from params.
TableRef tweenFrom(const TableRef& target, const TableRef& params) {
  // A new table for each leg keeps the caller's target unchanged, since the callers here write
  // onComplete, time and delay into the result. onComplete2 is left out because it is called
  // directly and is not something to tween.
  auto t = Table::make();
  target->each([&](const Value& k, const Value& v) {
    if (k.isString() && k.asString() != "onComplete2") t->set(k, v);
  });
  for (const char* k : {"time", "delay", "transition", "tag"})
    if (t->get(k).isNil()) t->set(k, params->get(k));
  return t;
}

// Runs one leg and, when it ends, calls itself with next and other exchanged; that swap is what
// keeps the motion going back and forth. onComplete2 of a leg's table is called as that leg
// starts. A removed object ends the chain at the check.
void pingPongStep(const std::weak_ptr<engine::DisplayObject>& weak, const TableRef& next, const TableRef& other,
                  const TableRef& params) {
  auto obj = weak.lock();
  if (!obj || !obj->isValid()) return;
  callWith(next->get("onComplete2"), Value(obj));
  TableRef t = tweenFrom(next, params);
  t->set("onComplete", Value(engine::fn([weak, next, other, params] { pingPongStep(weak, other, next, params); })));
  engine::transition::to(Value(obj), t);
}
}  // namespace

void pingPong(const ObjRef& obj, const TableRef& paramsIn) {
  if (!obj || !obj->isValid()) return;
  TableRef params = tableOr(paramsIn);
  TableRef ping = params->get("ping").table(), pong = params->get("pong").table();
  // Both default ends are worked out from the position at the time of the call, so they stay fixed
  // while the object moves.
  if (!ping) ping = Table::make({{"x", obj->x() - 100}});
  if (!pong) pong = Table::make({{"x", obj->x() + 100}});
  auto p = Table::make({{"time", params->num("time", 1000)},
                        {"delay", params->get("delay")},
                        {"transition", params->get("transition")},
                        {"tag", params->get("tag").isNil() ? Value("pingpong") : params->get("tag")}});
  bool pongFirst = params->str("first") == "pong";
  TableRef first = pongFirst ? pong : ping, second = pongFirst ? ping : pong;
  TableRef t = tweenFrom(first, p);
  // The first leg starts between the two ends and by default covers half the way, so it gets half
  // the time. From x 300 it goes 100 to 200 in 500 ms, then 200 to 400 in 1000 ms, at the same
  // average speed. firstTime overrides this, and the first leg never waits for the delay.
  double time = t->num("time", 1000);
  t->set("time", params->get("firstTime").isNumber() ? params->num("firstTime") : time / 2);
  t->set("delay", 0.0);
  std::weak_ptr<engine::DisplayObject> weak = obj;
  t->set("onComplete", Value(engine::fn([weak, first, second, p] { pingPongStep(weak, second, first, p); })));
  callWith(first->get("onComplete2"), Value(obj));
  engine::transition::to(Value(obj), t);
}

void rotateAbout(const ObjRef& obj, std::optional<double> x, std::optional<double> y, const TableRef& paramsIn) {
  if (!obj || !obj->isValid()) return;
  TableRef params = tableOr(paramsIn);
  double cx = x.value_or(centerX), cy = y.value_or(centerY);
  // The default end is one full turn after the start, so startA 90 runs to 450.
  double startA = params->num("startA", 0), endA = params->num("endA", startA + 360);
  double time = params->num("time", 1000), delay = params->num("delay", 0);
  Value easing = params->get("myEasing");
  // The angle and the radius are fields of the object and tweened there, so cancelling or
  // pausing the object's tweens cancels or pauses the orbit with them.
  obj->set("_pathRot", startA);
  obj->set("__radius", params->num("radius", 50));
  std::weak_ptr<engine::DisplayObject> weak = obj;
  bool debug = params->get("debugEn").truthy();
  // Angles are in degrees, 0 above the centre and growing clockwise: 0 gives (cx, cy - r) and 90
  // gives (cx + r, cy). The object must keep _pathRot and __radius as numbers while the orbit
  // runs.
  auto place = [cx, cy](const ObjRef& o) {
    double a = o->get("_pathRot").asNumber() * 3.14159265358979323846 / 180, r = o->get("__radius").asNumber();
    o->setPosition(cx + std::sin(a) * r, cy - std::cos(a) * r);
  };
  // The listener and its tween are held through shared pointers because the closures below need
  // them before they have been assigned.
  auto frame = std::make_shared<Value>();
  auto angle = std::make_shared<engine::TransitionRef>();
  // Besides taking the listener off, this empties frame. The listener holds stop and stop holds
  // frame, so they would otherwise keep each other alive. A second call finds nil and does not
  // unregister again.
  auto stop = [frame] {
    if (!frame->isNil()) ignore("enterFrame", *frame);
    *frame = Value();
  };
  *frame = Value(engine::fn([weak, angle, debug, stop, place] {
    auto o = weak.lock();
    // The object went, or its tweens were cancelled: the orbit ends there, without onComplete.
    if (!o || !o->isValid() || !engine::transition::isActive(*angle)) return stop();
    // A paused orbit keeps its listener and goes on from the same angle once resumed.
    if (engine::transition::isPaused(*angle)) return;
    place(o);
    if (debug)
      if (auto g = o->parent()) {
        auto dot = engine::newCircle(nullptr, o->x(), o->y(), 1);
        g->insertAt(1, dot);
      }
  }));
  Value onComplete = params->get("onComplete");
  auto done = engine::fn([weak, onComplete, stop, place] {
    // The listener ends as soon as the tween is no longer active, so it may miss the final angle.
    // It is stopped first here, and the object is then placed once more before onComplete sees it.
    stop();
    if (auto o = weak.lock(); o && o->isValid()) {
      place(o);  // where the last step of the angle put it
      callWith(onComplete, Value(o));
    }
  });
  *angle = engine::transition::to(Value(obj), Table::make({{"_pathRot", endA}, {"time", time}, {"delay", delay},
                                                           {"transition", easing}, {"onComplete", Value(done)}}));
  if (!*angle) return;
  listen("enterFrame", *frame);
  // The radius has a tween of its own on the same object, with the angle's time, delay and easing
  // unless it has its own. The position follows it only while the angle tween runs.
  if (params->get("endRadius").isNumber())
    engine::transition::to(Value(obj), Table::make({{"__radius", params->num("endRadius")},
                                                    {"time", params->num("radiusTime", time)},
                                                    {"delay", params->num("radiusDelay", delay)},
                                                    {"transition", params->get("radiusEasing").isNil() ? easing : params->get("radiusEasing")}}));
}

void easySpin(const ObjRef& obj, const TableRef& paramsIn) {
  if (!obj || !obj->isValid()) return;
  TableRef params = tableOr(paramsIn);
  double time = params->num("time", 500), minScale = params->num("minScale", 0.01);
  Value easing = params->get("easing");
  std::weak_ptr<engine::DisplayObject> weak = obj;
  // The chain lives in the object's onComplete member; each step holds the object weakly.
  auto step = std::make_shared<std::function<void(bool)>>();
  *step = [weak, time, minScale, easing, w = std::weak_ptr<std::function<void(bool)>>(step)](bool shrink) {
    auto o = weak.lock();
    auto self = w.lock();
    if (!o || !o->isValid() || !self) return;
    auto next = Value(engine::fn([self, shrink] { (*self)(!shrink); }));
    o->set("onComplete", next);
    // Each step turns shrink around: xScale goes to minScale, then back to 1, which looks like a
    // flat picture turning. With the default time, one such pair takes 1000 ms.
    engine::transition::to(Value(o), Table::make({{"xScale", shrink ? minScale : 1.0}, {"time", time},
                                                  {"transition", easing}, {"onComplete", next}}));
  };
  (*step)(true);
}

// ---- other ----------------------------------------------------------------------------------

std::pair<double, double> offset_xy(const std::vector<double>& pts) {
  // Fewer than two numbers hold no point, and pts[0] and pts[1] are read next.
  if (pts.size() < 2) return {0, 0};
  double x0 = pts[0], x1 = pts[0], y0 = pts[1], y1 = pts[1];
  for (size_t i = 0; i + 1 < pts.size(); i += 2) {
    x0 = std::min(x0, pts[i]), x1 = std::max(x1, pts[i]);
    y0 = std::min(y0, pts[i + 1]), y1 = std::max(y1, pts[i + 1]);
  }
  // The middle of the extremes, not the mean of the points: (0, 0), (10, 4), (2, 9) give (5, 4.5).
  return {(x0 + x1) / 2, (y0 + y1) / 2};
}

Value safeRequire(const std::string& path) {
  bool ok = false;
  std::string err;
  Value v = engine::require(path, &ok, &err);
  // A module that loads but returns something other than a table counts as a failure too, so a
  // caller needs only one nil test.
  return ok && v.isTable() ? v : Value();
}

int countLocals(double debugLvl, double) {
  if (debugLvl > 0) engine::logLine("Found: 0 Locals");
  return 0;
}

namespace {
struct Connectivity {
  std::string host = "example.com";
  int port = 80;
  // The environment is read once, when conn() is first used; later changes to it have no effect.
  // An unset or empty variable leaves the default in place.
  Connectivity() {
    if (const char* h = std::getenv("MIRN_WWW_HOST"); h && *h) host = h;
    if (const char* p = std::getenv("MIRN_WWW_PORT"); p && *p) port = std::atoi(p);
  }
};
Connectivity& conn() {
  static Connectivity c;
  return c;
}
}  // namespace

// conn() is built before the assignment, so these values replace the environment's and are not
// overwritten by it later.
void setConnectivityTarget(const std::string& host, int port) {
  conn().host = host;
  conn().port = port;
}

bool isConnectedToWWW(const std::string& url) {
  std::string host = url.empty() ? conn().host : url;
  if (auto p = host.find("://"); p != std::string::npos) host = host.substr(p + 3);
  if (auto p = host.find('/'); p != std::string::npos) host = host.substr(0, p);
  return engine::http::reachable(host, conn().port, 2000);
}

std::string picturesFolder() {
  std::string dir = engine::pathFor("Pictures", engine::Dir::Documents);
  if (!engine::isDirectory(dir)) engine::makeDirectories(dir);
  return dir;
}

void enableScreenshotHelper(const std::string& snapKey) {
  listen("key", Value(engine::fn([snapKey](const Args& a) {
           TableRef ev = arg(a, 0).table();
           // Returns false in each case, also after a screenshot, so that the key is not claimed
           // and other handlers can still act on it.
           if (!ev || ev->str("phase") != "up" || ev->str("keyName") != snapKey) return Value(false);
           std::string base = picturesFolder() + "/screenshot-" + getUTCStamp();
           std::string path = base + ".png";
           // The stamp is only exact to the second, so a second screenshot within it gets "-2",
           // the next "-3", and no earlier picture is overwritten.
           for (int n = 2; engine::fileExists(path); ++n) path = base + "-" + std::to_string(n) + ".png";
           if (!engine::saveScreen(path)) engine::logLine("enableScreenshotHelper: no screenshot saved");
           return Value(false);
         })));
}

// ---- the table forms ---------------------------------------------------------------------------

namespace detail {
void addBuilders(const TableRef& t) {
  using engine::Dir;
  bind::add(t, {
      // Version 3 gives {days, hours, minutes, seconds}; a version that is not a number is 0.
      {"secondsToTimer", bind::fn([](double seconds, const Value& version) -> Value {
         // A missing version means 1 as in the typed form. Version 3 is handled only here, because
         // its four values do not fit the text that the typed function returns.
         int v = version.isNil() ? 1 : version.asInt(0);
         if (v == 3) {
           DayTimer d = secondsToDays(seconds);
           return Value(Table::list({Value(d.days), Value(d.hours), Value(d.minutes), Value(d.seconds)}));
         }
         return bind::toValue(secondsToTimer(seconds, v));
       })},
      {"shortenString", bind::fn(shortenString)},
      {"shortenString2", bind::fn(shortenString2)},
      {"fitText", bind::fn(fitText)},
      {"isValidEmail", bind::fn(isValidEmail)},
      {"getUTCStamp", bind::fn(getUTCStamp)},
      // The length is taken only as a number.
      {"getLorem", bind::fn([](bind::NumberOnly len, const std::string& sep, bool exactLength) {
         return getLorem(len, sep, exactLength);
       }, std::string(kLoremSeparator), true)},
      // The base folders default as the typed faces do (resources; temporary for the cache).
      {"getImageSize", bind::fn([](const std::string& path, const Value& base) {
         return getImageSize(path, io::dirFromValue(base, Dir::Resource));
       })},
      {"easyRemoteImage", bind::fn([](const ObjRef& img, const std::string& file, const std::string& url, const Value& base) {
         easyRemoteImage(img, file, url, io::dirFromValue(base, Dir::Temporary));
       })},
      {"createSlicedImage", bind::fn(createSlicedImage)},
      {"genCircleMask", bind::fn(genCircleMask, kCircleMaskSize, std::string(kCircleMaskName))},
      // The position is taken only as numbers.
      {"createPieChart", bind::fn([](const GroupRef& g, bind::NumberOnly x, bind::NumberOnly y, const TableRef& params) {
         return createPieChart(g, x, y, params);
       })},
      {"easyBlur", bind::fn(easyBlur)},
      {"pingPong", bind::fn(pingPong)},
      {"rotateAbout", bind::fn([](const ObjRef& obj, bind::NumberOnly x, bind::NumberOnly y, const TableRef& params) {
         rotateAbout(obj, x, y, params);
       })},
      {"easySpin", bind::fn(easySpin)},
      // Called as offset_xy(t, x1, y1, ...) or with the flat list as one table.
      {"offset_xy", bind::fn([](const Args& a) {
         std::vector<double> pts;
         // A first argument with list entries is taken as the points; otherwise it is skipped as
         // the module table and the points start at the second argument. Entries that are not
         // numbers count as 0, which keeps the x and y pairs in step.
         if (TableRef list = arg(a, 0).table(); list && list->length() > 0)
           for (const Value& v : list->listPart()) pts.push_back(v.asNumber(0));
         else
           for (size_t i = 1; i < a.size(); ++i) pts.push_back(a[i].asNumber(0));
         return offset_xy(pts);
       })},
      {"safeRequire", bind::fn(safeRequire)},
      {"countLocals", bind::fn(countLocals, kLocalsLevel)},
  });
  // In HTML5 mode the entry is absent from the table, so code that runs there must test for it
  // before calling.
  if (!HTML5_MODE) bind::add(t, {{"isConnectedToWWW", bind::fn(isConnectedToWWW)}});
  bind::add(t, {{"enableScreenshotHelper", bind::fn(enableScreenshotHelper, std::string(kSnapKey))}});
}
}  // namespace detail

}  // namespace mirn::misc
