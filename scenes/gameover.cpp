// The game-over screen.
#include "scenes/gameover.h"

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "scenes/leaderboard.h"
#include "scenes/selectsong.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/serverWorks.h"
#include "scripts/zorvelAPI.h"

namespace zv::gameover {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Draws the game-over screen from the shared score and the leaders passed as show parameters, and
// offers replay or the way back to the song list. willShow builds white panels at the top and
// bottom with a scroller between them, then fills in the leader rows. The objects live in one
// static State, which the accessors read and destroy empties. replay() relies on the current
// song's id in the common table and on its stored details.
constexpr double kPanelH = 340;
constexpr double kBandH = 120;

// Holds one showing at a time: willShow overwrites these references and destroy clears them, so an
// accessor gives null between showings.
struct State {
  screens::LayerSlot layers;
  std::shared_ptr<mirn::vScroller::Scroller> scroller;
  ObjRef replay, change, close, score;
};
State& S() {
  static State s;
  return s;
}

// Spans the visible width. If the colour cannot be read the line keeps its default colour, and
// without a configured width it is 2 thick.
void rule(const engine::GroupRef& group, double y) {
  auto l = engine::newLine(group, mirn::left, y, mirn::right, y);
  engine::Color c;
  if (engine::colorFromValue(Value(screens::appColor("grey1")), c)) l->setStrokeColor(c);
  l->setStrokeWidth(common()->get("lineStrokeWidth").asNumber(2));
}

// Shared by the Change and close buttons; returning true reports the press as handled.
bool toSongList() {
  screens::goBack("scenes/selectsong");
  return true;
}

void willShow(const TableRef& screen, const TableRef& event) {
  State& s = S();
  busy::hide();
  // Rebuilding gives every showing fresh layers, so a second game does not draw over the first
  // one's panel. The names run from back to front, with the buttons in the overlay.
  s.layers.rebuild(screens::viewOf(screen), {"background", "content", "overlay"});
  auto background = s.layers.layer("background");
  auto content = s.layers.layer("content");
  auto overlay = s.layers.layer("overlay");
  screens::coverBackdrop(background, "images/game/gameover.png");

  double top = mirn::top, bottom = mirn::bottom;
  mirn::display::newImageRect(content, mirn::centerX, top, "images/fillW.png",
                              Table::make({{"w", mirn::fullw}, {"h", kPanelH}, {"anchorY", 0}, {"fill", mirn::_W_}}));
  double mid = top + kPanelH / 2;
  // Caption and score share the panel's middle, top + 170: the caption is anchored by its bottom
  // edge and sits above it, the score by its top edge and hangs below. A missing score reads "0".
  screens::label(content, "YOUR SCORE", mirn::centerX, mid, screens::fontN(), 50, screens::appColor("grey2"), 0.5, 1);
  Value score = common()->get("score");
  s.score = screens::label(content, score.isNil() ? "0" : score.toString(), mirn::centerX, mid, screens::fontB(), 60,
                           screens::appColor("red1"), 0.5, 0);
  rule(content, top + kPanelH);

  // Fills what the panel and the band leave over. With fullh 1136 that is 1136 - 340 - 120 = 676,
  // starting right below the rule.
  s.scroller = mirn::vScroller::newScroller(
      content, mirn::centerX, top + kPanelH,
      Table::make({{"w", mirn::fullw}, {"h", mirn::fullh - kPanelH - kBandH}, {"placeByTopCenter", true}}));

  // Turned upside down so it rises from the bottom edge; the band hides all but its top 30.
  auto shadow = mirn::display::newImageRect(overlay, mirn::centerX, bottom, "images/harness/shadow.png",
                                            Table::make({{"w", mirn::fullw}, {"h", 150}, {"anchorY", 0}, {"alpha", 0.4}}));
  if (shadow) shadow->setYScale(-1);
  mirn::display::newImageRect(overlay, mirn::centerX, bottom, "images/fillW.png",
                              Table::make({{"w", mirn::fullw}, {"h", kBandH}, {"anchorY", 1}, {"fill", mirn::_W_}}));
  double bandY = bottom - kBandH / 2;
  s.replay = mirn::ifc::presetPush(overlay, "zorvel_replay", mirn::centerX - 150, bandY, 258, 66, "",
                                   Value(engine::fn([] {
                                     replay();
                                     return true;
                                   })));
  s.change = mirn::ifc::presetPush(overlay, "zorvel_change", mirn::centerX + 150, bandY, 258, 66, "",
                                   Value(engine::fn(toSongList)));
  s.close = screens::closeButton(overlay, toSongList);

  // Without a leaders table the scroller just stays empty; the score and the buttons work the
  // same.
  Value leaders = event ? event->get("params").get("leaders") : Value();
  if (leaders.isTable() && s.scroller) {
    leaderboard::addLeaderRows(s.scroller, leaders);
    busy::hide();
  }
}

screens::Methods methods() {
  screens::Methods m;
  m.willShow = willShow;
  // The references are dropped along with the layers, because State is static and would otherwise
  // hold on to the removed objects.
  m.destroy = [](const TableRef&, const TableRef&) {
    S().layers.remove();
    S().scroller = nullptr;
    S().replay = S().change = S().close = S().score = nullptr;
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/gameover", methods);

}  // namespace

// Without details for the current song there is nothing to play, so it leads to the song list.
// Otherwise the play screen follows in either case: a file that is here starts its music now, and
// one that is not is requested first, without waiting for it.
void replay() {
  auto c = common();
  Value id = c->get("curSongID");
  TableRef info = selectsong::songInfo(id);
  if (!info) {
    screens::goForward("scenes/selectsong");
    return;
  }
  // The details are repaired before any field is read from them.
  mirn::tbl::repairIndicies(info);
  std::string file = info->get("song_filename").isString() ? info->get("song_filename").asString() : "";
  if (!selectsong::inTemporary(file)) {
    zorvelAPI::getPreSignedURL(Table::make({{"filename", file}, {"fileType", "song"}}));
  } else {
    // The music starts here; an armed start left over from earlier would play it a second time.
    c->set("playMusicFunc", Value());
    // Whatever is still sounding is stopped first, so that the two pieces do not overlap.
    serverWorks::stopAllMusic();
    serverWorks::startMusic(file);
  }
  mirn::nextFrame([] { screens::goForward("scenes/play"); });
}

ObjRef replayButton() { return S().replay; }
ObjRef changeButton() { return S().change; }
ObjRef closeButton() { return S().close; }
ObjRef scoreLabel() { return S().score; }
ObjRef scroller() { return S().scroller; }
TableRef screen() { return screens::screenOf("scenes/gameover"); }

}  // namespace zv::gameover
