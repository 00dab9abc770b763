// The song catalogue's search page.
#include "scenes/iap_search.h"

#include "engine/core/log.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "scenes/catalogue.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"

namespace zv::iap_search {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Searches the catalogue for a term and lists artists first, then songs, in one scroller with a
// "See More" button for further pages. drawSearchPanes starts a search with the first artist page;
// its reply asks for the first song page a frame later. Replies come back through callbacks that
// carry a generation number, so those of a replaced search are dropped. Failures arrive as events
// instead and are matched to the request being waited for. Both lists advance the same running y,
// so whatever arrives next is drawn below everything already there.
constexpr double kHeadingStep = 100;
constexpr double kSeeMoreFromRight = 105.5;

// Everything that belongs to one search. It is replaced as a whole when a new one starts, so a
// member added here needs a default that suits an empty page. A generation of 0 matches no
// request, since searches count from 1.
struct Results {
  int gen = 0;
  std::string term;
  engine::GroupRef group;
  catalogue::ScrollerRef list;
  ObjRef searching, artistsHeading, songsHeading;
  int artistPages = 0, songPages = 0;
  double y = 50;
  bool songsAsked = false;
  int awaitArtists = 0, awaitSongs = 0;  // the page asked for and not yet answered (0: none)
  TableRef artistsAsk, songsAsk;         // the parameters of those requests: their events carry them
  size_t artistBlocks = 0, songRows = 0;
  ObjRef seeMoreArtists, seeMoreArtistsLabel, seeMoreSongs, seeMoreSongsLabel;
  double seeMoreArtistsX = 0, seeMoreSongsX = 0;
};

// The counter here outlives the Results it numbers; were it reset along with them, a late reply
// could match a newer search.
struct State {
  screens::LayerSlot layers;
  ObjRef field;
  Results r;
  int gen = 0;
  bool listening = false;
};
State& S() {
  static State s;
  return s;
}

void log(const std::string& line) { engine::logLine("iap_search: " + line); }

// Has to be asked before a reply or a later tap touches the results: it fails for an older search
// and also once the scroller is gone.
bool current(int gen) { return gen == S().r.gen && S().r.list && S().r.list->isValid(); }

void setText(const ObjRef& label, const std::string& text) {
  if (auto t = std::dynamic_pointer_cast<engine::TextObject>(label); t && t->isValid()) t->setText(text);
}

// The label may already have been removed with its group, hence the validity check before removing
// it.
void removeSearching() {
  auto& r = S().r;
  if (r.searching && r.searching->isValid()) engine::removeObject(r.searching);
  r.searching = nullptr;
}

// Draws at the running y and moves it on by 100. The first heading lands at 50, where the
// searching label was, and the content below it starts at 150.
ObjRef heading(const std::string& text) {
  auto& r = S().r;
  auto l = screens::label(nullptr, text, mirn::fullw / 2, r.y, screens::fontB(), 50, mirn::_K_);
  if (l) r.list->insert(l);
  r.y += kHeadingStep;
  return l;
}

// The search_result of a reply and its parts; what is missing counts as empty.
struct Page {
  double count = 0;
  bool hasNext = false;
  std::vector<TableRef> entries;
};
// The count may come as a number or as text, so "12" reads as 12; text that is not a number leaves
// the default. List members that are not tables are left out, and a reply without a search_result
// gives an empty page.
Page readPage(const Value& reply, const char* member) {
  Page p;
  Value sr = reply.get("search_result");
  if (!sr.isTable()) return p;
  p.count = sr.get("records_displaying_count").asNumber(0);
  if (sr.get("records_displaying_count").isString()) {
    double d = 0;
    if (engine::textToNumber(sr.get("records_displaying_count").asString(), d)) p.count = d;
  }
  p.hasNext = sr.get("has_next_page").toString() == "Y";
  Value list = sr.get(member);
  if (list.isTable())
    list.table()->each([&](const Value&, const Value& v) {
      if (v.isTable()) p.entries.push_back(v.table());
    });
  return p;
}

void askArtists(int page);
void askSongs(int page);

// "See More" at x, y of the scroller, with the spacer that lengthens the scroll area below it.
void seeMore(bool artists, double y) {
  auto& r = S().r;
  double x = mirn::fullw - kSeeMoreFromRight;
  auto button = mirn::display::newImageRect(nullptr, x, y, catalogue::kRowButtonImage,
                                            Table::make({{"w", catalogue::kButtonW}, {"h", catalogue::kButtonH}}));
  if (!button) return;
  r.list->insert(button);
  auto label = screens::label(nullptr, "See More", x, y, screens::fontB(), 22, mirn::_W_);
  if (label) r.list->insert(label);
  if (auto spacer = mirn::display::newImageRect(nullptr, x, y + 50, "images/fillT.png",
                                                Table::make({{"w", catalogue::kButtonW}, {"h", catalogue::kButtonH}})))
    r.list->insert(spacer);
  (artists ? r.seeMoreArtists : r.seeMoreSongs) = button;
  (artists ? r.seeMoreArtistsLabel : r.seeMoreSongsLabel) = label;
  (artists ? r.seeMoreArtistsX : r.seeMoreSongsX) = x;
  // The generation is captured with the button, so a tap on one left from an earlier search does
  // nothing.
  int gen = r.gen;
  std::weak_ptr<engine::DisplayObject> labelW = label;
  mirn::vScroller::addTouch(r.list, button, Value(engine::fn([artists, gen, labelW](const Args& a) {
                              if (a.size() < 2 || !a[0].isObject() || !a[1].isTable()) return true;
                              TableRef e = a[1].table();
                              if (e->str("phase") != "ended" || e->flag("dragged") || !current(gen)) return true;
                              ObjRef self = a[0].obj();
                              // An x of 10000 marks the button as used. Parking it there hides it
                              // and stops a second tap from asking for the same page twice, while
                              // its home position is kept for restoreSeeMore.
                              if (self->x() >= 10000) return true;
                              self->setX(10000);
                              if (auto l = labelW.lock()) l->setX(10000);
                              // The page counters go up when a reply arrives, not when it is asked
                              // for, so a retry after a failure asks for the same page again.
                              if (artists)
                                askArtists(S().r.artistPages + 1);
                              else
                                askSongs(S().r.songPages + 1);
                              return true;
                            })));
}

// Puts the newest button and its label back after a failed further page, so the member can try
// again.
void restoreSeeMore(bool artists) {
  auto& r = S().r;
  ObjRef b = artists ? r.seeMoreArtists : r.seeMoreSongs;
  ObjRef l = artists ? r.seeMoreArtistsLabel : r.seeMoreSongsLabel;
  double x = artists ? r.seeMoreArtistsX : r.seeMoreSongsX;
  if (b && b->isValid()) b->setX(x);
  if (l && l->isValid()) l->setX(x);
}

// Song lines begin 69 below the block's top t and follow every 52. With one song the separator at
// t + 95 stays inside the 120 high picture, so y moves on by 120 + 10 = 130. With two the last
// separator is at t + 147, and y moves on by 147 + 5 + 10 = 162.
void addArtistBlock(const TableRef& artist, bool withSeeMore) {
  auto& r = S().r;
  double t = r.y, bl = catalogue::bandLeft();
  auto chip = mirn::display::newRect(nullptr, bl, t + 60, Table::make({{"w", 120}, {"h", 120}, {"fill", mirn::_W_}}));
  if (chip) {
    r.list->insert(chip);
    catalogue::showThumbnail(chip, artist->get("photo_thumbnail"), true);
  }
  double textX = bl + 60 + 20;
  double nameY = t + 60 - 27;
  Value name = artist->get("artist_name");
  if (auto l = screens::label(nullptr, name.isNil() ? "" : name.toString(), textX, nameY, screens::fontB(), 26,
                              mirn::_K_, 0, 0.5))
    r.list->insert(l);
  double bottom = t + 120;
  size_t songs = 0;
  double lineY = nameY + 20 + 16;
  if (TableRef list = artist->sub("songs")) {
    for (const Value& s : list->listPart()) {
      if (!s.isTable()) continue;
      catalogue::addSongLine(r.list, s.table(), textX, lineY);
      // The block grows only when its lines reach below the picture, so an artist without songs
      // still takes the full picture height.
      bottom = std::max(bottom, lineY + 26);
      lineY += 52;
      ++songs;
    }
  }
  r.y += (bottom - t) + (songs > 1 ? 5 : 0) + catalogue::kRowGap;
  ++r.artistBlocks;
  if (withSeeMore) seeMore(true, t + (songs > 1 ? 156 : 146));
}

// Reuses the searching label while it is still there. Once a heading has replaced it, the text
// goes below the results drawn so far and y moves past it.
void showFailure() {
  auto& r = S().r;
  if (r.searching && r.searching->isValid()) {
    setText(r.searching, kFailedText);
    return;
  }
  if (auto l = screens::label(nullptr, kFailedText, mirn::fullw / 2, r.y, screens::fontB(), 50, mirn::_K_)) {
    r.list->insert(l);
    r.y += kHeadingStep;
  }
}

void onArtists(int gen, const Value& reply) {
  if (!current(gen)) return;
  auto& r = S().r;
  // Marks the request as answered, so a failure event that comes later finds nothing awaited.
  r.awaitArtists = 0;
  Page p = readPage(reply, "displaying_artists");
  // The heading is made once, with the first page that reports a count. With no artists the
  // searching label stays, because the songs may still bring something.
  if (!r.artistsHeading) {
    if (p.count > 0) {
      removeSearching();
      r.artistsHeading = heading("Artists");
    }
    if (!r.songsAsked) {
      r.songsAsked = true;
      // The song search waits a frame, and the generation is checked again because a new search
      // may have started by then. The songsAsked flag keeps further artist pages from repeating
      // it.
      mirn::nextFrame([gen] {
        if (current(gen)) askSongs(1);
      });
    }
  }
  ++r.artistPages;
  for (size_t i = 0; i < p.entries.size(); ++i) addArtistBlock(p.entries[i], i + 1 == p.entries.size() && p.hasNext);
}

void onSongs(int gen, const Value& reply) {
  if (!current(gen)) return;
  auto& r = S().r;
  r.awaitSongs = 0;
  Page p = readPage(reply, "displaying_songs");
  if (!r.songsHeading) {
    if (p.count > 0) {
      removeSearching();
      r.songsHeading = heading("Songs");
    } else if (r.searching && r.searching->isValid()) {
      setText(r.searching, kNoResultsText);
    }
  }
  ++r.songPages;
  for (size_t i = 0; i < p.entries.size(); ++i) {
    catalogue::addSongRow(r.list, p.entries[i], r.y);
    r.y += catalogue::kRowH + catalogue::kRowGap;
    ++r.songRows;
    // The button is centred on its y, so half its height puts its top edge at the running y. That
    // y is not moved on: the next page's rows take the place of the button, which is parked by
    // then.
    if (i + 1 == p.entries.size() && p.hasNext) seeMore(false, r.y + catalogue::kButtonH / 2);
  }
}

void askArtists(int page) {
  auto& r = S().r;
  int gen = r.gen;
  // The awaited page and the parameter table are stored before the call, so a failure event can be
  // matched even if it comes during it.
  r.awaitArtists = page;
  r.artistsAsk = Table::make({{"searchString", r.term}, {"page", page}});
  zorvelAPI::doIAPArtistsSearch(r.artistsAsk,
                                zorvelAPI::callbacks([gen](const Args& a) { onArtists(gen, a.empty() ? Value() : a[0]); }));
}

void askSongs(int page) {
  auto& r = S().r;
  int gen = r.gen;
  r.awaitSongs = page;
  r.songsAsk = Table::make({{"searchString", r.term}, {"page", page}});
  zorvelAPI::doIAPSongsSearch(r.songsAsk,
                              zorvelAPI::callbacks([gen](const Args& a) { onSongs(gen, a.empty() ? Value() : a[0]); }));
}

// A search that fails reaches no callback; its event is the only news of it.
void onFailedSearch(bool artists, const Args& a) {
  TableRef e = !a.empty() && a[0].isTable() ? a[0].table() : Table::make();
  if (e->flag("success")) return;
  auto& r = S().r;
  if (!r.list || !r.list->isValid()) return;
  int& await = artists ? r.awaitArtists : r.awaitSongs;
  // Only the failure of the request this page is waiting for: a late one of an earlier
  // search, or of an earlier page, is not news about this one.
  if (await == 0 || e->get("rParams").table() != (artists ? r.artistsAsk : r.songsAsk)) return;
  // Kept aside because the awaited number is cleared next, while the log line and the choice below
  // still need it.
  int page = await;
  await = 0;
  log(std::string(artists ? "artist" : "song") + " search failed (page " + std::to_string(page) + ")");
  if (page > 1)
    restoreSeeMore(artists);
  else
    showFailure();
}

// Registered once for the life of the program; after the page is destroyed the missing list makes
// the handler return early.
void listenForFailures() {
  if (S().listening) return;
  S().listening = true;
  mirn::listen("onIAPArtistsSearch", Value(engine::fn([](const Args& a) { onFailedSearch(true, a); })));
  mirn::listen("onAIPSongsSearch", Value(engine::fn([](const Args& a) { onFailedSearch(false, a); })));
}

void willShow(const TableRef& screen, const TableRef& event) {
  State& s = S();
  listenForFailures();
  s.layers.rebuild(screens::viewOf(screen), {"background", "content", "overlay"});
  // The old results went with the rebuilt layers, so they are dropped here before drawSearchPanes
  // looks for a group to remove.
  s.r = Results{};
  auto header = catalogue::buildHeader(
      s.layers.layer("background"), s.layers.layer("content"), s.layers.layer("overlay"),
      [] {
        screens::goBack("scenes/iap_recent_top");
        return true;
      },
      [](const std::string& text) { drawSearchPanes(text); });
  // Has to be set before drawSearchPanes, which writes the term into this field.
  s.field = header.field;
  Value term = event ? event->get("params").get("searchTerm") : Value();
  drawSearchPanes(term.isNil() ? "" : term.toString());
}

void dropField() {
  std::vector<ObjRef> f{S().field};
  screens::removeFields(f);
  S().field = nullptr;
}

screens::Methods methods() {
  screens::Methods m;
  m.willShow = willShow;
  m.didShow = [](const TableRef&, const TableRef&) { screens::setFieldsVisible({S().field}, true); };
  m.willHide = [](const TableRef&, const TableRef&) { dropField(); };
  // Clearing the results also drops the list, so replies still on their way fail the test in
  // current().
  m.destroy = [](const TableRef&, const TableRef&) {
    dropField();
    S().layers.remove();
    S().r = Results{};
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/iap_search", methods);

}  // namespace

// Starts a new search on the same page, from willShow or from the field. Removing the old group
// takes the old scroller and all its rows with it; the raised generation then shuts out replies
// still coming for the earlier term.
void drawSearchPanes(const std::string& term) {
  State& s = S();
  screens::setFieldText(s.field, term);
  if (s.r.group && s.r.group->isValid()) engine::removeObject(s.r.group);
  s.r = Results{};
  s.r.gen = ++s.gen;
  s.r.term = term;
  auto background = s.layers.layer("background");
  s.r.group = engine::newGroup(background);
  s.r.list = mirn::vScroller::newScroller(
      s.r.group, mirn::centerX, mirn::top + catalogue::kHeaderH,
      Table::make({{"w", mirn::fullw}, {"h", mirn::fullh - catalogue::kHeaderH}, {"placeByTopCenter", true}}));
  if (!s.r.list) return;
  s.r.searching = screens::label(nullptr, kSearchingText, mirn::fullw / 2, 50, screens::fontB(), 50, mirn::_K_);
  if (s.r.searching) s.r.list->insert(s.r.searching);
  askArtists(1);
}

// Copies the state out, so what the caller holds does not change with later replies. The searching
// label is reported only while it is still on the page.
Pane pane() {
  const auto& r = S().r;
  Pane p;
  p.term = r.term;
  p.scroller = r.list;
  p.searching = r.searching && r.searching->isValid() ? r.searching : nullptr;
  p.artistsHeading = r.artistsHeading;
  p.songsHeading = r.songsHeading;
  p.artistPages = r.artistPages;
  p.songPages = r.songPages;
  p.nextY = r.y;
  p.artistBlocks = r.artistBlocks;
  p.songRows = r.songRows;
  p.seeMoreArtists = r.seeMoreArtists;
  p.seeMoreSongs = r.seeMoreSongs;
  return p;
}

ObjRef searchField() { return S().field; }
TableRef screen() { return screens::screenOf("scenes/iap_search"); }

}  // namespace zv::iap_search
