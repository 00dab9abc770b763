// The song list.
#include "scenes/selectsong.h"

#include "mirn2/core/extensions/string.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/ui/transition.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "mirn2/extras/persist.h"
#include "mirn2/extras/vScroller.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/serverWorks.h"
#include "scripts/zorvelAPI.h"
#include "mirn2/core/extensions/timer.h"

namespace zv::selectsong {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

constexpr double kRowPitch = 130;
constexpr double kFirstRowY = 95;
constexpr double kStripH = 115;
constexpr double kStripEndW = 43;  // 20 x 115 / 53, to the nearest whole number
constexpr double kStripInset = 30;
constexpr double kChip = 95;
constexpr double kIcon = 75;   // the leaderboard icon, square
constexpr double kTextX = 150;  // left edge of the title and the artist
constexpr double kPollMs = 100;
// Rows are made only near the view: the rows within this many pitches of it, at most this many
// a frame, so a long list costs only what is looked at.
constexpr double kRowMargin = 3;
constexpr size_t kRowsPerFrame = 8;
constexpr const char* kNoPhoto = "images/game/nophoto.png";
// What putting the songs' own keys right may take of one frame (see EntryRepair).
constexpr double kRepairMs = 3;

using Songs = std::vector<TableRef>;

// The list's numeric-text keys are put right when it is shown, but those of its songs a slice
// a frame from the next frame on, and a song's at once when its row is made: for a list of
// thousands, the frame that shows it would otherwise spend most of its time there.
struct EntryRepair {
  std::shared_ptr<const Songs> songs;
  std::vector<bool> done;
  size_t next = 0;
  bool showingFrame = true;  // the frame that showed the list repairs none of its own accord
  Value listener;            // on enterFrame until every song is done
};

struct State {
  screens::LayerSlot layers;
  std::shared_ptr<mirn::vScroller::Scroller> scroller;
  ObjRef footer;
  std::shared_ptr<Songs> songs = std::make_shared<Songs>();  // every song of the list, in order
  std::vector<Row> rows;        // one a song; made (strip set) once near the view
  std::shared_ptr<EntryRepair> repair;  // the songs of the list shown last, while not all done
};
State& S() {
  static State s;
  return s;
}

void log(const std::string& line) { engine::logLine("selectsong: " + line); }

std::string withoutSpaces(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
  return out;
}

void fillWithFile(const ObjRef& chip, const std::string& file, engine::Dir dir) {
  engine::Paint p;
  Value paint = Value(Table::make({{"type", "image"},
                                   {"filename", file},
                                   {"baseDir", dir == engine::Dir::Temporary ? "temporary" : "resource"}}));
  if (engine::paintFromValue(paint, p)) chip->setFill(p);
}

// Runs now and then every 100 ms (a zero-length tween with a 100 ms delay on the chip itself,
// so the poll ends with the chip) until the photo is here.
void pollPhoto(std::weak_ptr<engine::DisplayObject> weak, Value id) {
  auto chip = weak.lock();
  if (!chip || !chip->isValid()) return;
  TableRef info = songInfo(id);
  std::string photo = info ? withoutSpaces(info->get("photo_file_name").toString()) : "";
  if (info && !info->get("photo_file_name").isString()) photo.clear();
  if (!photo.empty() && inTemporary(photo)) {
    fillWithFile(chip, photo, engine::Dir::Temporary);
    return;
  }
  // The stand-in picture is loaded once; later polls only look for the photo.
  if (!chip->get("showsNoPhoto").truthy()) {
    fillWithFile(chip, kNoPhoto, engine::Dir::Resource);
    chip->set("showsNoPhoto", true);
  }
  // A field the chip does not draw, so a waiting chip stays untouched between polls.
  chip->set("pollTick", 0);
  engine::transition::to(Value(chip), Table::make({{"pollTick", 1},
                                                   {"time", 0},
                                                   {"delay", kPollMs},
                                                   {"onComplete", Value(engine::fn([weak, id] { pollPhoto(weak, id); }))}}));
}

// ---- the songs' keys ---------------------------------------------------------------------------

void repairSong(EntryRepair& r, size_t index) {
  if (index >= r.done.size() || r.done[index]) return;
  r.done[index] = true;
  mirn::tbl::repairIndicies((*r.songs)[index]);
}

void endRepair() {
  State& s = S();
  if (!s.repair) return;
  if (!s.repair->listener.isNil()) mirn::ignore("enterFrame", s.repair->listener);
  s.repair = nullptr;
}

void repairSlice() {
  using Clock = std::chrono::steady_clock;
  std::shared_ptr<EntryRepair> r = S().repair;
  if (!r) return;
  if (r->showingFrame) {
    r->showingFrame = false;
    return;
  }
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double, std::milli>(kRepairMs));
  for (size_t n = 0; r->next < r->done.size() && (n % 32 != 0 || Clock::now() < until); ++n) repairSong(*r, r->next++);
  if (r->next >= r->done.size()) endRepair();
}

// The list's own keys now; its songs' keys from the next frame on (all at once when the list
// holds more than its songs, as a list read back from its file does: its keys are texts).
void repairList(const TableRef& list) {
  State& s = S();
  endRepair();
  bool listOnly = true;
  for (const Value& k : list->keys()) {
    double n;
    if ((k.isString() && engine::textToNumber(k.asString(), n)) || list->get(k).isTable()) listOnly = false;
  }
  if (!listOnly) mirn::tbl::repairIndicies(list);
  s.songs = std::make_shared<Songs>();
  for (const Value& song : list->listPart())
    if (song.isTable()) s.songs->push_back(song.table());
  if (!listOnly || s.songs->empty()) return;
  auto r = std::make_shared<EntryRepair>();
  r->songs = s.songs;
  r->done.assign(s.songs->size(), false);
  r->listener = Value(engine::fn([] {
    try {
      repairSlice();
    } catch (const std::exception& e) {
      engine::reportCallbackError("selectsong songs", e.what());
    }
  }));
  s.repair = r;
  mirn::listen("enterFrame", r->listener);
}

// ---- taps -------------------------------------------------------------------------------------

void openLeaderboard(const Value& id, const std::string& title) {
  auto c = common();
  if (c->get("serverWorksEn").truthy()) {
    busy::show();
    c->set("curSong", title);
    c->set("leaderBoardResponseMode", 1);
    zorvelAPI::getLeaderBoard(
        Table::make({{"songID", id}, {"gameID", c->get("gameID")}, {"count", c->get("leaderboardCount")}}));
  } else {
    screens::goForward("scenes/leaderboard");
  }
}

void pickSong(const Value& id, const std::string& title) {
  auto c = common();
  if (!c->get("curSong").isNil()) serverWorks::stopAllMusic();
  c->set("curSongID", id);
  c->set("currentSongFileName", "none");
  TableRef info = songInfo(id);
  if (!info) {
    log("no details yet for song " + idText(id));
    return;
  }
  std::string file = info->get("song_filename").toString();
  if (!info->get("song_filename").isString()) file.clear();
  c->set("currentSongFileName", file);
  TableRef advanced = info->sub("advanced_info");
  if (advanced) c->set("currentLyrics", lyricsOf(advanced->get("word_timing")));
  mirn::tbl::repairIndicies(info);
  if (!inTemporary(file)) {
    c->set("playMusicFunc", Value());
    // Details without a file name: the instructions screen says the song cannot be loaded.
    if (mirn::str::trim(file).empty()) log("the details of song " + idText(id) + " name no song file");
    else zorvelAPI::getPreSignedURL(Table::make({{"filename", file}, {"fileType", "song"}}));
  } else {
    serverWorks::stopAllMusic();
    c->set("playMusicFunc", engine::fn([file] {
             serverWorks::stopAllMusic();
             serverWorks::startMusic(file);
           }));
  }
  c->set("curSong", title);
  screens::goForward("scenes/instructions");
}

bool inBounds(const ObjRef& o, double x, double y) {
  if (!o || !o->isValid()) return false;
  auto b = o->contentBounds();
  return x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}

void onFooterTouch(const TableRef& event) {
  // Only a touch that began on the footer ends on it with inBounds set (true or false).
  if (event->str("phase") != "ended" || event->get("inBounds").isNil()) return;
  ObjRef blocker = mirn::misc::blockTouchesForDuration(std::numeric_limits<double>::infinity());
  if (!blocker) return;
  blocker->set("onTopSongsAndRecentlySold", Value(engine::fn([](const Args& a) {
                 Value self = a.size() > 0 ? a[0] : Value();
                 TableRef e = a.size() > 1 && a[1].isTable() ? a[1].table() : Table::make();
                 mirn::ignore("onTopSongsAndRecentlySold", self);
                 if (self.isObject()) mirn::misc::stopBlocking(self.obj());
                 if (!e->flag("success")) {
                   log("the catalogue listing failed; staying on the song list");
                   return;
                 }
                 TableRef reply = e->sub("response");
                 Value top = reply ? reply->get("top_songs") : Value();
                 Value recent = reply ? reply->get("recently_sold") : Value();
                 mirn::timer::performWithDelay(500, [top, recent] {
                   screens::goForward("scenes/iap_recent_top",
                                      Value(Table::make({{"top_songs", top}, {"recently_sold", recent}})));
                 });
               })));
  mirn::listen("onTopSongsAndRecentlySold", Value(blocker));
  zorvelAPI::getTopSongsAndRecentlySold();
}

// ---- building -----------------------------------------------------------------------------------

ObjRef stripPiece(const std::shared_ptr<mirn::vScroller::Scroller>& list, const char* file, double x, double y,
                  double w) {
  auto pic = mirn::display::newImageRect(nullptr, x, y, file,
                                         Table::make({{"w", w}, {"h", kStripH}, {"alpha", 0.25},
                                                      {"fill", screens::appColor("grey2")}}));
  if (pic) list->insert(pic);
  return pic;
}

void addRow(const std::shared_ptr<mirn::vScroller::Scroller>& list, const TableRef& song, size_t index) {
  double y = kFirstRowY + static_cast<double>(index) * kRowPitch;
  double fw = mirn::fullw;
  Row& r = S().rows[index];
  r.id = song->get("id");
  std::string title = song->get("song_title_tx").isNil() ? "" : song->get("song_title_tx").toString();
  std::string artist = song->get("artist_name").isNil() ? "" : song->get("artist_name").toString();

  stripPiece(list, "images/harness/songl.png", kStripInset + kStripEndW / 2, y, kStripEndW);
  double midW = fw - 2 * (kStripInset + kStripEndW);
  r.strip = stripPiece(list, "images/harness/songm.png", fw / 2, y, midW);
  stripPiece(list, "images/harness/songr.png", fw - kStripInset - kStripEndW / 2, y, kStripEndW);
  if (r.strip) r.strip->set("id", r.id);

  r.chip = mirn::display::newRect(nullptr, 90, y, Table::make({{"w", kChip}, {"h", kChip},
                                                              {"fill", screens::appColor("grey2")}}));
  if (r.chip) list->insert(r.chip);

  r.title = screens::label(nullptr, title, kTextX, y, screens::fontB(), 24, mirn::_K_, 0, 1);
  if (r.title) list->insert(r.title);
  r.artist = screens::label(nullptr, artist, kTextX, y + 4, screens::fontN(), 17, mirn::_K_, 0, 0);
  if (r.artist) list->insert(r.artist);

  r.icon = mirn::display::newImageRect(nullptr, fw - 80, y, "images/harness/leaderboard.png",
                                       Table::make({{"w", kIcon}, {"h", kIcon}}));
  // Long names end before the leaderboard icon.
  double textW = fw - 80 - kIcon / 2 - screens::kTitleClearance - kTextX;
  screens::fitToWidth(r.title, textW);
  screens::fitToWidth(r.artist, textW);
  if (r.icon) {
    r.icon->set("id", r.id);
    list->insert(r.icon);
  }

  Value id = r.id;
  std::weak_ptr<engine::DisplayObject> iconW = r.icon;
  if (r.strip) {
    mirn::vScroller::addTouch(list, r.strip, Value(engine::fn([id, title, iconW](const Args& a) {
                                if (a.size() < 2 || !a[0].isObject() || !a[1].isTable()) return true;
                                ObjRef self = a[0].obj();
                                TableRef e = a[1].table();
                                std::string phase = e->str("phase");
                                if (phase == "began") {
                                  // A touch that begins on the icon is the icon's, however it ends.
                                  self->set("iconTouch", inBounds(iconW.lock(), e->num("x"), e->num("y")));
                                  return true;
                                }
                                if (phase == "ended" && !e->flag("dragged") && !self->get("iconTouch").truthy())
                                  pickSong(id, title);
                                return true;
                              })));
  }
  if (r.icon) {
    mirn::vScroller::addTouch(list, r.icon, Value(engine::fn([id, title](const Args& a) {
                                if (a.size() < 2 || !a[1].isTable()) return true;
                                TableRef e = a[1].table();
                                if (e->str("phase") == "ended" && !e->flag("dragged")) openLeaderboard(id, title);
                                return true;
                              })));
  }
  r.built = true;
  if (r.chip) pollPhoto(r.chip, r.id);
}

bool ensureRow(size_t index) {
  State& s = S();
  if (index >= s.rows.size() || !s.scroller) return false;
  if (!s.rows[index].built) {
    if (s.repair && s.repair->songs == s.songs) repairSong(*s.repair, index);
    addRow(s.scroller, (*s.songs)[index], index);
  }
  return true;
}

// Makes the rows missing near the view, at most limit of them; false when none was missing.
bool buildNearView(size_t limit) {
  State& s = S();
  if (!s.scroller || !s.scroller->isValid() || s.rows.empty()) return false;
  double top = -s.scroller->getContentPosition().second;
  double lo = top - kRowMargin * kRowPitch, hi = top + s.scroller->viewHeight() + kRowMargin * kRowPitch;
  double first = std::max(0.0, std::floor((lo - kFirstRowY) / kRowPitch));
  double last = std::min(static_cast<double>(s.rows.size() - 1), std::ceil((hi - kFirstRowY) / kRowPitch));
  size_t made = 0;
  for (size_t i = static_cast<size_t>(first); i <= static_cast<size_t>(std::max(first, last)) && made < limit; ++i)
    if (!s.rows[i].built && ensureRow(i)) ++made;
  return made > 0;
}

void willShow(const TableRef& screen) {
  State& s = S();
  busy::hide();
  serverWorks::stopAllMusic();
  auto c = common();
  c->set("curSongID", Value());

  s.rows.clear();
  s.songs = std::make_shared<Songs>();
  s.layers.rebuild(screens::viewOf(screen), {"background", "content", "overlay"});
  auto background = s.layers.layer("background");
  auto content = s.layers.layer("content");
  auto overlay = s.layers.layer("overlay");

  screens::coverBackdrop(background, "images/game/selectsong.png");

  s.scroller = mirn::vScroller::newScroller(
      content, mirn::centerX, mirn::top + 120,
      Table::make({{"w", mirn::fullw}, {"h", mirn::fullh - 240}, {"placeByTopCenter", true}}));

  screens::HeaderOptions ho;
  ho.secondShadow = true;
  auto header = screens::headerBand(overlay, "SONGS", ho);
  screens::backButton(overlay, header.centreY, [] {
    screens::goBack("scenes/login");
    return true;
  });

  s.footer = mirn::display::newImageRect(overlay, mirn::centerX, mirn::bottom, "images/fillW.png",
                                         Table::make({{"w", mirn::fullw}, {"h", 120}, {"anchorY", 1},
                                                      {"fill", mirn::_W_}}));
  screens::label(overlay, "Get more songs here!", mirn::centerX, mirn::bottom - 60, "", 42, mirn::_K_);
  if (s.footer)
    mirn::misc::addSmartTouch(s.footer, Table::make({{"retval", true}, {"listener", Value(engine::fn([](const Args& a) {
                                                        if (a.size() > 1 && a[1].isTable()) onFooterTouch(a[1].table());
                                                      }))}}));

  Value list = mirn::persist::get(persisted::mySongsFile, persisted::mySongs);
  if (list.isTable()) repairList(list.table());
  s.rows.assign(s.songs->size(), Row{});
  if (!s.scroller) return;
  // The list scrolls over every row from the start; the rows themselves come as they near the
  // view (those in view now at once, then a few a frame).
  s.scroller->setScrollHeight(kFirstRowY + static_cast<double>(s.songs->size()) * kRowPitch - kRowPitch / 2);
  buildNearView(std::numeric_limits<size_t>::max());
  s.scroller->set("enterFrame", Value(engine::fn([](const Args& a) {
                    Value self = a.empty() ? Value() : a[0];
                    if (mirn::autoIgnore("enterFrame", self)) return;
                    buildNearView(kRowsPerFrame);
                  })));
  mirn::listen("enterFrame", Value(ObjRef(s.scroller)));
}

screens::Methods methods() {
  screens::Methods m;
  m.willShow = [](const TableRef& screen, const TableRef&) { willShow(screen); };
  m.destroy = [](const TableRef&, const TableRef&) {
    S().layers.remove();
    S().rows.clear();
    S().songs = std::make_shared<Songs>();
    S().scroller = nullptr;
    S().footer = nullptr;
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/selectsong", methods);

}  // namespace

std::string idText(const Value& id) {
  if (id.isString()) return id.asString();
  if (id.isNil()) return "";
  return id.toString();
}

TableRef songInfo(const Value& id) {
  if (id.isNil()) return nullptr;
  Value v = mirn::persist::get(persisted::songInfoFile, Value(idText(id)));
  return v.isTable() ? v.table() : nullptr;
}

bool inTemporary(const std::string& name) {
  if (name.empty() || !engine::nameStaysInside(name) || name.find_first_of("/\\") != std::string::npos) return false;
  return engine::isRegularFile(engine::pathFor(name, engine::Dir::Temporary));
}

std::string lyricsOf(const Value& wordTiming) {
  std::string out;
  if (!wordTiming.isTable()) return out;
  bool first = true;
  for (const Value& entry : wordTiming.table()->listPart()) {
    Value w = entry.get("word");
    if (w.isNil()) continue;
    if (!first) out += " ";
    out += w.toString();
    first = false;
  }
  return out;
}

size_t rowCount() { return S().rows.size(); }
Row row(size_t index) {
  if (index < 1 || !ensureRow(index - 1)) return Row{};
  return S().rows[index - 1];
}
size_t builtRowCount() {
  size_t n = 0;
  for (const Row& r : S().rows) n += r.built;
  return n;
}
ObjRef footer() { return S().footer; }
ObjRef scroller() { return S().scroller; }
TableRef screen() { return screens::screenOf("scenes/selectsong"); }

}  // namespace zv::selectsong
