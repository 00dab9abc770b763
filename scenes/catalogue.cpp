// The parts the two song-catalogue pages share.
#include "scenes/catalogue.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "engine/ui/alert.h"
#include "engine/core/log.h"
#include "engine/ui/textfield.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "scenes/selectsong.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"

namespace zv::catalogue {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Draws the header block and song rows the two catalogue pages share, and runs the flow that adds
// a tapped song to the member's collection. The row builders load their picture through
// showThumbnail and connect the button to askToAdd, which confirms and then hands over to addSong.
// The add state is a single static, so an add started on one page also holds back taps on the
// other. Its pending flag goes up in addSong and comes down with the service's answer, a failure
// event or the end of the touch blocker.
constexpr double kLogoArtW = 405, kLogoArtH = 205, kLogoScale = 0.9;
constexpr double kLogoFileW = 803, kLogoFileH = 522;  // the picture as drawn

// The blocker is held weakly because it can end by its own time limit; endAdd then finds nothing
// to stop. The listening flag stays true once set, whichever page is showing.
struct AddState {
  bool pending = false;
  std::weak_ptr<engine::DisplayObject> blocker;
  bool listening = false;
};
AddState& A() {
  static AddState a;
  return a;
}

TableRef red() { return mirn::hexcolor("ee523d"); }

// Weak, so remembering the logo does not keep it alive after its page is removed. Each buildHeader
// call replaces it, which makes logo() answer for the newest page.
std::weak_ptr<engine::DisplayObject>& lastLogo() {
  static std::weak_ptr<engine::DisplayObject> logo;
  return logo;
}

// The picture is described as a paint table and converted first; if the conversion fails the chip
// keeps the fill it had. The validity check matters because a download can finish after the chip's
// row has been removed.
void fillWithFile(const ObjRef& chip, const std::string& file, engine::Dir dir) {
  if (!chip || !chip->isValid()) return;
  engine::Paint p;
  Value paint = Value(Table::make({{"type", "image"},
                                   {"filename", file},
                                   {"baseDir", dir == engine::Dir::Temporary ? "temporary" : "resource"}}));
  if (engine::paintFromValue(paint, p)) chip->setFill(p);
}

void fillWhite(const ObjRef& chip) {
  if (chip && chip->isValid()) chip->setFillColor({1, 1, 1, 1});
}

// A nil field becomes empty text, so a song without a title or artist gets a blank label rather
// than the word a nil value would print as.
std::string textOf(const Value& v) { return v.isNil() ? std::string() : v.toString(); }

// Pending is cleared before the blocker is stopped, and the reference is dropped last so that a
// second call finds no blocker. Calling it with no add under way therefore changes nothing.
void endAdd() {
  A().pending = false;
  if (auto b = A().blocker.lock()) mirn::misc::stopBlocking(b);
  A().blocker.reset();
}

// Registers once and stays registered, since a second listener would show the alert twice. It acts
// while an add is pending; a failure event that arrives after the blocker has run out is ignored.
void listenForFailures() {
  if (A().listening) return;
  A().listening = true;
  // A request that fails on its way (no answer, an HTTP error) reaches neither callback.
  mirn::listen("onMarkSongAsOwned", Value(engine::fn([](const Args& a) {
                 TableRef e = !a.empty() && a[0].isTable() ? a[0].table() : Table::make();
                 if (e->flag("success") || !A().pending) return;
                 endAdd();
                 mirn::misc::easyAlert(kNotAddedTitle, kFailedMessage, {{"OK", nullptr}});
               })));
}

// The listener goes in before the request, so a failure cannot slip past it. On success the wait
// goes on until the purchased songs have been fetched again, and that second answer calls endAdd.
// On refusal endAdd runs before the alert, so the touch blocker does not outlast the wait.
void addSong(const TableRef& song) {
  listenForFailures();
  // The blocker lasts 3000 ms at most. If none is returned, pending stays set until an answer or a
  // failure event clears it.
  ObjRef blocker = mirn::misc::blockTouchesForDuration(3000);
  A().pending = true;
  A().blocker = blocker;
  if (blocker) {
    // The blocker's own time limit ends the wait as well.
    blocker->addEventListener("finalize", Value(engine::fn([] { A().pending = false; })));
  }
  zorvelAPI::markSongAsOwned(
      Table::make({{"songID", song->get("song_id")}}),
      zorvelAPI::callbacks(
          [](const Args&) {
            zorvelAPI::getMyPurchasedSongs(nullptr, zorvelAPI::callbacks([](const Args&) { endAdd(); }));
          },
          [](const Args&) {
            endAdd();
            mirn::misc::easyAlert(kNotAddedTitle, kRefusedMessage, {{"OK", nullptr}});
            screens::goBack("scenes/selectsong");
          }));
}

// Takes a number as it is, or text that reads as a number after trimming, so " 1.29 " gives 1.29.
// For a missing or unreadable price it returns 0 with readable false; callers must check readable,
// or such a song would pass for a free one.
double priceOf(const TableRef& song, bool& readable) {
  Value p = song->get("price");
  double d = 0;
  readable = true;
  if (p.isNumber()) return p.asNumber();
  if (p.isString() && engine::textToNumber(mirn::str::trim(p.asString()), d)) return d;
  readable = false;
  return 0;
}

}  // namespace

// ---- header ---------------------------------------------------------------------------------------

Header buildHeader(const engine::GroupRef& background, const engine::GroupRef& content,
                   const engine::GroupRef& overlay, std::function<bool()> onBack,
                   std::function<void(const std::string& text)> onSubmit) {
  Header h;
  screens::fillBackdrop(background, mirn::_W_);
  double top = mirn::top;
  // The shadow starts at top + 225 and is 90 high, while the white block added after it ends at
  // top + 265. The block hides the first 40 and the lower 50 show beneath the header, which is why
  // the block has to stay in front.
  auto shadow = mirn::display::newImageRect(content, mirn::centerX, top + kHeaderH - 40, "images/harness/shadow.png",
                                            Table::make({{"w", mirn::fullw}, {"h", 90}, {"anchorY", 0}, {"alpha", 0.4}}));
  (void)shadow;
  h.block = mirn::display::newImageRect(content, mirn::centerX, top, "images/fillW.png",
                                        Table::make({{"w", mirn::fullw}, {"h", kHeaderH}, {"anchorY", 0},
                                                     {"fill", mirn::_W_}}));
  if (h.block) h.block->toFront();

  // The logo art is 405 x 205 shown at 0.9; the picture keeps its own proportions inside that box.
  double boxW = kLogoArtW * kLogoScale, boxH = kLogoArtH * kLogoScale;
  // The box is 364.5 x 184.5, so the ratios are about 0.454 and 0.353. The smaller one wins: the
  // logo comes out about 284 wide and the full 184.5 high.
  double s = std::min(boxW / kLogoFileW, boxH / kLogoFileH);
  double logoY = top + kLogoAreaH / 2;
  double logoW = kLogoFileW * s, logoH = kLogoFileH * s;
  // The search field's box, which the logo stays clear of.
  const double fieldTop = top + kLogoAreaH + (kHeaderH - kLogoAreaH - kFieldH) / 2;
  // Without an inset the logo stays centred in the 205 high logo area. With one, fieldTop is top +
  // 215 and the logo's lower edge goes to top + 203.
  const double inset = screens::topInset();
  double logoBottom = 0;
  if (inset > 0) {
    // Below a notch the logo goes as low as it can while staying clear of the search line, and
    // is scaled down where the room left between the notch and the field is too small for it.
    logoBottom = fieldTop - kLogoClearance;
    // Works out as 191 minus the inset. An inset of 44 leaves 147, less than 184.5, so width and
    // height both shrink by 147 / 184.5, to about 226 x 147. An inset up to 6.5 leaves the size
    // alone.
    double room = logoBottom - (top + inset + kLogoClearance);
    if (room > 0 && room < logoH) {
      logoW *= room / logoH;
      logoH = room;
    }
  }
  h.logo = mirn::display::newImageRect(content, mirn::centerX, logoY, "images/game/logo.png",
                                       Table::make({{"w", logoW}, {"h", logoH}}));
  if (h.logo && inset > 0) {
    // The anchor moves to the bottom edge before y is set, so logoBottom is where the picture
    // ends, whatever its height.
    h.logo->setAnchorY(1);
    h.logo->setY(logoBottom);
  }
  lastLogo() = h.logo;

  // The red frame along the edges of what is seen: on a screen taller than the content area its
  // edges would cut through the header.
  TableRef frame = red();
  double l = mirn::left, t = mirn::top, r = mirn::right, b = mirn::bottom, w = mirn::fullw, hh = mirn::fullh;
  double cx = mirn::centerX, cy = (t + b) / 2;
  // Each bar is 10 thick and centred 5 inside its edge, so its outer side lies exactly on the edge
  // of the visible area.
  for (auto [x, y, bw, bh] : {std::array<double, 4>{cx, t + 5, w, 10}, std::array<double, 4>{cx, b - 5, w, 10},
                              std::array<double, 4>{l + 5, cy, 10, hh}, std::array<double, 4>{r - 5, cy, 10, hh}})
    mirn::display::newRect(overlay, x, y, Table::make({{"w", bw}, {"h", bh}, {"fill", frame}}));

  // Uses the logo's centre without an inset, even when the logo itself was moved down.
  h.back = screens::backButton(overlay, logoY, std::move(onBack));

  screens::FieldLayout layout;
  layout.x = mirn::centerX;
  layout.y = top + kLogoAreaH + (kHeaderH - kLogoAreaH) / 2;
  layout.w = mirn::fullw - 80;
  layout.h = kFieldH;
  layout.placeholder = "Search";
  // The submit callback has to exist before the field does, so it reads the field through this
  // holder, filled in right after makeField returns. The inner reference is weak so that the
  // callback does not own the field.
  auto holder = std::make_shared<std::weak_ptr<engine::DisplayObject>>();
  h.field = screens::makeField(overlay, layout, [holder, onSubmit](const TableRef& e) {
    if (e->str("phase") != "submitted") return;
    std::string text = screens::fieldText(holder->lock());
    // Submitting an empty field does nothing; the page stays as it is.
    if (text.empty()) return;
    if (onSubmit) onSubmit(text);
  });
  *holder = h.field;
  screens::setFocus(nullptr);
  return h;
}

ObjRef logo() {
  ObjRef o = lastLogo().lock();
  return o && o->isValid() ? o : nullptr;
}

// Rounded down to whole units, and the remainder is split evenly. With fullw 645 the width is
// floor(451.5) = 451, the left end 97 and the right end 548.
double bandWidth() { return std::floor(mirn::fullw * 0.7); }
double bandLeft() { return (mirn::fullw - bandWidth()) / 2; }
double bandRight() { return bandLeft() + bandWidth(); }

// The label's own x is subtracted because fitToWidth takes a width, not a position. For a label at
// x 153 and a limit of 459.25, a clearance of 20 leaves 286.25 for the text.
std::string fitTitle(const ObjRef& label, double limit) {
  // In the label's own parent's coordinates: the label is left-aligned (anchorX 0).
  return label && label->isValid() ? screens::fitToWidth(label, limit - screens::kTitleClearance - label->x()) : std::string();
}

bool isOwned(const TableRef& song) { return song && song->get("purchased_ind").toString() == "Y"; }

// An unreadable price does not count as free; zero or a negative one does.
bool isFree(const TableRef& song) {
  if (!song) return false;
  bool readable = false;
  double p = priceOf(song, readable);
  return readable && p <= 0;
}

// Ownership is tested first, so an owned song with price 0 reads "Owned". After that "0.00" gives
// "Free", 1.5 gives "$1.50", and a price that cannot be read gives "Buy".
std::string buttonLabel(const TableRef& song) {
  if (isOwned(song)) return "Owned";
  if (isFree(song)) return "Free";
  bool readable = false;
  double p = song ? priceOf(song, readable) : 0;
  if (!readable) return "Buy";
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%.2f", p);
  return buf;
}

// ---- thumbnails -----------------------------------------------------------------------------------

void showThumbnail(const ObjRef& chip, const Value& photoThumbnail, bool noPhotoWhileWaiting) {
  if (!chip) return;
  std::string name = photoThumbnail.isString() ? mirn::str::trim(photoThumbnail.asString()) : "";
  if (name.empty()) {
    fillWithFile(chip, kNoPhoto, engine::Dir::Resource);
    return;
  }
  // A file already in the temporary directory is painted at once, with no listener and no request.
  if (selectsong::inTemporary(name)) {
    fillWithFile(chip, name, engine::Dir::Temporary);
    return;
  }
  if (noPhotoWhileWaiting)
    fillWithFile(chip, kNoPhoto, engine::Dir::Resource);
  else
    fillWhite(chip);
  // The handler sits on the chip under the event's name, and the chip itself is registered as the
  // listener, so the first argument is the chip and the second the event. The closure holds just
  // the file name and does not keep the chip alive.
  chip->set("onDownloadedFile", Value(engine::fn([name](const Args& a) {
              Value self = a.empty() ? Value() : a[0];
              if (mirn::autoIgnore("onDownloadedFile", self)) return;
              TableRef e = a.size() > 1 && a[1].isTable() ? a[1].table() : Table::make();
              // Downloads of other files raise the same event, so a chip passes over names that
              // are not its own and goes on waiting. Rows that share a picture are each served by
              // the one event.
              if (e->str("filename") != name) return;
              // One matching event ends the wait, whether it succeeded or not; after a failure the
              // chip settles on the no-photo picture.
              mirn::ignore("onDownloadedFile", self);
              ObjRef c = self.isObject() ? self.obj() : nullptr;
              if (e->flag("success") && selectsong::inTemporary(name))
                fillWithFile(c, name, engine::Dir::Temporary);
              else
                fillWithFile(c, kNoPhoto, engine::Dir::Resource);
            })));
  // Listening starts before the request is made, so the event cannot come before the chip is ready
  // for it.
  mirn::listen("onDownloadedFile", Value(chip));
  zorvelAPI::getPreSignedURL(Table::make({{"filename", name}, {"fileType", "artistphotos"}}));
}

// ---- rows -----------------------------------------------------------------------------------------

SongRow addButton(const ScrollerRef& list, const TableRef& song, double x, double y) {
  // Fills in just the two button members; addSongRow and addSongLine add the rest. Objects are
  // created without a parent and then inserted, which places them in the scroller's coordinates.
  SongRow r;
  r.button = mirn::display::newImageRect(nullptr, x, y, kRowButtonImage, Table::make({{"w", kButtonW}, {"h", kButtonH}}));
  if (r.button) list->insert(r.button);
  r.buttonLabel = screens::label(nullptr, buttonLabel(song), x, y, screens::fontB(), 22, mirn::_W_);
  if (r.buttonLabel) list->insert(r.buttonLabel);
  if (r.button && !isOwned(song)) {
    mirn::vScroller::addTouch(list, r.button, Value(engine::fn([song](const Args& a) {
                                if (a.size() > 1 && a[1].isTable()) {
                                  TableRef e = a[1].table();
                                  // A release that ends a scroll carries the dragged flag and must
                                  // not open the alert. The song table is captured, so askToAdd
                                  // tests ownership again at the time of the tap.
                                  if (e->str("phase") == "ended" && !e->flag("dragged")) askToAdd(song);
                                }
                                return true;
                              })));
  }
  return r;
}

SongRow addSongRow(const ScrollerRef& list, const TableRef& song, double y) {
  double mid = y + kRowH / 2;
  double bl = bandLeft(), br = bandRight();
  // With band ends 97 and 548 the button is centred at 512 and its left edge lies at 459.25, the
  // limit for the title. Titles start at 97 + 36 + 20 = 153, past the right half of the chip.
  double buttonX = br - 36;
  SongRow r = addButton(list, song, buttonX, mid);
  r.chip = mirn::display::newRect(nullptr, bl, mid, Table::make({{"w", 72}, {"h", 72}, {"fill", mirn::_W_}}));
  if (r.chip) list->insert(r.chip);
  r.title = screens::label(nullptr, textOf(song->get("song_title_tx")), bl + 36 + 20, mid - 17, screens::fontB(), 20,
                           mirn::_K_, 0, 0.5);
  if (r.title) {
    list->insert(r.title);
    fitTitle(r.title, buttonX - kButtonW / 2);
  }
  r.artist = screens::label(nullptr, textOf(song->get("artist_name")), bl + 36 + 20, mid + 17, screens::fontB(), 18,
                            mirn::_LIGHTGREY_, 0, 0.5);
  if (r.artist) list->insert(r.artist);
  auto sep = engine::newLine(nullptr, bl - 36, y + kRowH, buttonX + kButtonW / 2, y + kRowH);
  sep->setStrokeWidth(2);
  engine::Color c;
  if (engine::colorFromValue(Value(mirn::_LIGHTGREY_), c)) sep->setStrokeColor(c);
  sep->setAlpha(0.4);
  list->insert(sep);
  r.separator = sep;
  showThumbnail(r.chip, song->get("photo_thumbnail"), false);
  return r;
}

// The compact form used inside an artist block: chip and artist stay null in the result. Here y is
// the line's centre, not its top edge as in addSongRow, and the separator lies 26 below it.
SongRow addSongLine(const ScrollerRef& list, const TableRef& song, double x, double y) {
  double buttonX = bandRight() - 36;
  SongRow r = addButton(list, song, buttonX, y);
  r.title = screens::label(nullptr, textOf(song->get("song_title_tx")), x, y, screens::fontB(), 16, mirn::_K_, 0, 0.5);
  if (r.title) {
    list->insert(r.title);
    fitTitle(r.title, buttonX - kButtonW / 2);
  }
  auto sep = engine::newLine(nullptr, x, y + 26, buttonX + kButtonW / 2, y + 26);
  sep->setStrokeWidth(2);
  engine::Color c;
  if (engine::colorFromValue(Value(mirn::_LIGHTGREY_), c)) sep->setStrokeColor(c);
  sep->setAlpha(0.4);
  list->insert(sep);
  r.separator = sep;
  return r;
}

// ---- adding ---------------------------------------------------------------------------------------

void askToAdd(const TableRef& song) {
  // Taps are dropped while an add is under way, so a second song cannot replace the state the
  // first one is waiting on.
  if (!song || isOwned(song) || A().pending) return;
  std::string title = textOf(song->get("song_title_tx"));
  if (isFree(song)) {
    mirn::misc::easyAlert("Get Song?",
                          "Do you want to add the free song '" + title + "' to your collection? ?",
                          {{"Yes", [song] { addSong(song); }}, {"No Thanks", nullptr}});
  } else {
    mirn::misc::easyAlert("Get Song?",
                          "Do you want to add the song '" + title + "' to your collection for " + buttonLabel(song) + "?",
                          {{"Yes", [song] { addSong(song); }}, {"No Thanks", nullptr}});
  }
}

bool addPending() { return A().pending; }

}  // namespace zv::catalogue
