// The song catalogue's front page.
#include "scenes/iap_recent_top.h"

#include "engine/ui/textfield.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/variables.h"
#include "scenes/catalogue.h"
#include "scripts/screens.h"

namespace zv::iap_recent_top {

using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Shows the top and recently sold songs under the shared catalogue header, and leads on to the
// search page. willShow takes the listing from its parameters, or falls back on the one kept in
// the static State, and then draws both sections with a single running y. The search field is
// handled apart from the layers: it is made visible in didShow and removed in willHide.
struct State {
  screens::LayerSlot layers;
  TableRef last;  // the last listing shown
  catalogue::ScrollerRef scroller;
  ObjRef field;
  size_t top = 0, recent = 0;
};
State& S() {
  static State s;
  return s;
}

std::vector<ObjRef> fields() { return {S().field}; }

// Gives null when the member or its data is missing or of another type; rowsShown turns that into
// 0 rows.
TableRef dataOf(const Value& member) {
  Value d = member.get("data");
  return d.isTable() ? d.table() : nullptr;
}

// Moves y past what it draws, so the next section follows on. From y 60 the heading takes 80 and
// each row 98: three rows start at 140, 238 and 336 and leave y at 434.
size_t addSection(const catalogue::ScrollerRef& list, const std::string& heading, const Value& member, double& y) {
  if (auto l = screens::label(nullptr, heading, mirn::fullw / 2, y, screens::fontB(), 50, mirn::_K_)) list->insert(l);
  y += 80;
  size_t n = rowsShown(member);
  TableRef data = dataOf(member);
  // Service lists count from 1. The table is not read at all when n is 0, which covers a null
  // data.
  for (size_t i = 1; i <= n; ++i) {
    Value song = data->get(static_cast<int>(i));
    if (!song.isTable()) continue;
    catalogue::addSongRow(list, song.table(), y);
    y += catalogue::kRowH + catalogue::kRowGap;
  }
  return n;
}

void willShow(const TableRef& screen, const TableRef& event) {
  State& s = S();
  Value params = event ? event->get("params") : Value();
  // Kept before anything is drawn, so returning from the search page without parameters finds the
  // listing again. The empty table covers a first showing without one.
  if (params.isTable()) s.last = params.table();
  if (!s.last) s.last = Table::make();

  s.layers.rebuild(screens::viewOf(screen), {"background", "content", "overlay"});
  auto background = s.layers.layer("background");
  auto content = s.layers.layer("content");
  auto overlay = s.layers.layer("overlay");

  auto header = catalogue::buildHeader(
      background, content, overlay,
      [] {
        screens::goBack("scenes/selectsong");
        return true;
      },
      [](const std::string& text) {
        screens::goForward("scenes/iap_search", Value(Table::make({{"searchTerm", text}})));
      });
  s.field = header.field;

  // Placed in the background layer, so the header in the content layer covers rows that scroll up.
  s.scroller = mirn::vScroller::newScroller(
      background, mirn::centerX, mirn::top + catalogue::kHeaderH,
      Table::make({{"w", mirn::fullw}, {"h", mirn::fullh - catalogue::kHeaderH}, {"placeByTopCenter", true}}));
  if (!s.scroller) return;
  double y = 60;
  s.top = addSection(s.scroller, "Top Songs", s.last->get("top_songs"), y);
  // Takes back the gap after the last row, so the heading comes 50 below that row's lower edge:
  // 424 + 50 = 474.
  y += 50 - catalogue::kRowGap;
  s.recent = addSection(s.scroller, "Recently Sold", s.last->get("recently_sold"), y);
}

// Runs from willHide and again from destroy; the reference is cleared so that the second run has
// no field left to remove.
void dropField() {
  std::vector<ObjRef> f = fields();
  screens::removeFields(f);
  S().field = nullptr;
}

screens::Methods methods() {
  screens::Methods m;
  m.willShow = willShow;
  m.didShow = [](const TableRef&, const TableRef&) { screens::setFieldsVisible(fields(), true); };
  m.willHide = [](const TableRef&, const TableRef&) { dropField(); };
  // The last listing is deliberately left in State, since a later showing may need it.
  m.destroy = [](const TableRef&, const TableRef&) {
    dropField();
    S().layers.remove();
    S().scroller = nullptr;
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/iap_recent_top", methods);

}  // namespace

// Comes to the smaller of n and 3: two entries give 2, three give 3 and four or more give 3.
size_t rowsShown(const Value& member) {
  TableRef data = dataOf(member);
  if (!data) return 0;
  size_t n = data->length();
  return n < 4 ? n : 3;
}

ObjRef searchField() { return S().field; }
ObjRef scroller() { return S().scroller; }
size_t topRows() { return S().top; }
size_t recentRows() { return S().recent; }
TableRef lastParams() { return S().last; }
TableRef screen() { return screens::screenOf("scenes/iap_recent_top"); }

}  // namespace zv::iap_recent_top
