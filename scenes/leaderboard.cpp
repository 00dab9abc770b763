// The leaderboard screen and the leader rows it shares with the game-over screen.
#include "scenes/leaderboard.h"

#include <cmath>

#include "engine/core/log.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/variables.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"

namespace zv::leaderboard {

using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Lays out a song's top list as rows in a scroller and runs the screen that shows it. On each
// show, willShow rebuilds the layers, makes a new scroller, draws the header over it and hands the
// event's leaders to addLeaderRows. The scroller and title stay in one static State until destroy
// drops them. addLeaderRows touches none of that state and works on the scroller it is given,
// which is how another screen can use it.
constexpr double kRowH = 138;

struct State {
  screens::LayerSlot layers;
  std::shared_ptr<mirn::vScroller::Scroller> scroller;
  ObjRef title;
};
State& S() {
  static State s;
  return s;
}

// Made without a parent and then inserted, so the rule belongs to the list and scrolls with its
// rows. If "grey1" gives no colour, the line keeps its default stroke colour.
void line(const std::shared_ptr<mirn::vScroller::Scroller>& list, double x1, double y1, double x2, double y2,
          double width) {
  auto l = engine::newLine(nullptr, x1, y1, x2, y2);
  engine::Color c;
  if (engine::colorFromValue(Value(screens::appColor("grey1")), c)) l->setStrokeColor(c);
  l->setStrokeWidth(width);
  list->insert(l);
}

// y is the text's middle, and anchorX says which point of it sits at x: 0 the left edge, 0.5 the
// centre. The result can be null, so callers check it before measuring.
ObjRef text(const std::shared_ptr<mirn::vScroller::Scroller>& list, const std::string& s, double x, double y,
            const std::string& font, double size, const TableRef& color, double anchorX) {
  auto t = screens::label(nullptr, s, x, y, font, size, color, anchorX, 0.5);
  if (t) list->insert(t);
  return t;
}

void willShow(const TableRef& screen, const TableRef& event) {
  State& s = S();
  busy::hide();
  s.layers.rebuild(screens::viewOf(screen), {"background", "content", "overlay"});
  screens::coverBackdrop(s.layers.layer("background"), "images/game/leaderboard.png");
  // The 120 left free at the top is taken off the height too, so the list ends at the screen's
  // lower edge.
  s.scroller = mirn::vScroller::newScroller(
      s.layers.layer("content"), mirn::centerX, mirn::top + 120,
      Table::make({{"w", mirn::fullw}, {"h", mirn::fullh - 120}, {"placeByTopCenter", true}}));
  auto overlay = s.layers.layer("overlay");
  Value song = common()->get("curSong");
  screens::HeaderOptions ho;
  ho.titleSize = 32;
  auto header = screens::headerBand(overlay, song.isNil() ? "" : song.toString(), ho);
  s.title = header.title;
  screens::backButton(overlay, header.centreY, [] {
    screens::goBack("scenes/selectsong");
    return true;
  });
  // Without a leaders table the scroller stays empty under its header; an empty table likewise
  // adds no rows.
  Value leaders = event ? event->get("params").get("leaders") : Value();
  if (leaders.isTable() && s.scroller) {
    addLeaderRows(s.scroller, leaders);
    busy::hide();
  }
}

screens::Methods methods() {
  screens::Methods m;
  m.willShow = willShow;
  m.destroy = [](const TableRef&, const TableRef&) {
    S().layers.remove();
    S().scroller = nullptr;
    S().title = nullptr;
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/leaderboard", methods);

}  // namespace

size_t addLeaderRows(const std::shared_ptr<mirn::vScroller::Scroller>& list, const Value& leaders) {
  if (!list || !leaders.isTable()) return 0;
  double stroke = common()->get("lineStrokeWidth").asNumber(2);
  double fw = mirn::fullw;
  size_t n = 0;
  for (const Value& entry : leaders.table()->listPart()) {
    // Uses n before it is raised, while the rank below uses it after. With a stroke of 2, the
    // first row is centred at 69 + 10 = 79 and the second at 79 + 140 = 219.
    double y = kRowH / 2 + 10 + static_cast<double>(n) * (kRowH + stroke);
    ++n;
    Value name = entry.get("player_name"), score = entry.get("max_score");
    text(list, engine::numberToText(static_cast<double>(n)), 40, y, screens::fontB(), 40, mirn::_K_, 0.5);
    line(list, 80, y - 30, 80, y + 30, stroke);
    ObjRef nameLabel = text(list, name.isNil() ? "" : name.toString(), 100, y, screens::fontN(), 32, mirn::_K_, 0);
    ObjRef scoreLabel =
        text(list, score.isNil() ? "" : score.toString(), fw - 60, y, screens::fontB(), 36, screens::appColor("red1"), 0.5);
    // A long name ends short of the score.
    double scoreLeft = fw - 60 - (scoreLabel ? scoreLabel->width() * std::fabs(scoreLabel->xScale()) / 2 : 0);
    // The name starts at 100 and the score is centred at fw - 60, so only half the score's width
    // counts. With fw 640 and a score 80 wide, the score begins at 540, leaving the name 440 less
    // the clearance.
    screens::fitToWidth(nameLabel, scoreLeft - screens::kTitleClearance - 100);
    line(list, 0, y + kRowH / 2, fw, y + kRowH / 2, stroke);
  }
  return n;
}

ObjRef scroller() { return S().scroller; }
ObjRef title() { return S().title; }
TableRef screen() { return screens::screenOf("scenes/leaderboard"); }

}  // namespace zv::leaderboard
