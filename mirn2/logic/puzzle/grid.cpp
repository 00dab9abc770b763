// The puzzle grid: cells cut from the image, their places, slides, pushes and shuffles.
#include "mirn2/logic/puzzle/grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/transition.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/extras/ripper.h"
#include "mirn2/loadMIRN.h"

namespace mirn::logic::grid {

using engine::Table;
using engine::Value;

namespace {
// One move expressed as a change of row and column. Rows count downwards from the top, so Up is -1
// in dr and Down is +1.
struct Step {
  int dr, dc;
};
Step stepOf(Way w) {
  switch (w) {
    case Way::Right: return {0, 1};
    case Way::Left: return {0, -1};
    case Way::Up: return {-1, 0};
    default: return {1, 0};
  }
}
int num(const ObjRef& o, const char* k) { return o->get(k).asInt(0); }
// Each cell carries the same set table as its grid, so a cell can find its neighbours without a
// reference to the group.
TableRef setOf(const ObjRef& cell) { return cell->get("slices").table(); }

// The cell of the set at a place, if any.
ObjRef at(const TableRef& set, int row, int col) {
  // A null set leaves this empty, which callers read as a gap. If two cells claimed one place, the
  // first one visited would be returned.
  ObjRef found;
  if (set)
    set->each([&](const Value&, const Value& v) {
      if (auto o = v.obj(); o && !found && num(o, "row") == row && num(o, "col") == col) found = o;
    });
  return found;
}
// Works from the `_rows` and `_cols` copied onto the cell when the grid was built. Places are
// 1-based, so with three columns a cell in column 3 is at the right edge and one in column 1 at
// the left.
bool onEdge(const ObjRef& cell, Way way) {
  int r = num(cell, "row"), c = num(cell, "col");
  switch (way) {
    case Way::Right: return c >= num(cell, "_cols");
    case Way::Left: return c <= 1;
    case Way::Up: return r <= 1;
    default: return r >= num(cell, "_rows");
  }
}
void callIf(const Value& f) {
  if (f.isFunction()) f.call({});
}
}  // namespace

bool canSlide(const ObjRef& cell, Way way) {
  if (!cell || !cell->isValid() || cell->get("sliding").truthy() || onEdge(cell, way)) return false;
  Step s = stepOf(way);
  return !at(setOf(cell), num(cell, "row") + s.dr, num(cell, "col") + s.dc);
}

void slide(const ObjRef& cell, Way way, const TableRef& sp) {
  if (!cell || !cell->isValid()) return;
  Step s = stepOf(way);
  // The new place is recorded before any animation starts. From this moment lookups treat the
  // destination as taken and the old place as free, even while the cell is still drawn in between.
  cell->set("row", num(cell, "row") + s.dr);
  cell->set("col", num(cell, "col") + s.dc);
  double cw = cell->width(), ch = cell->height();
  // The target is measured from the present x and y, so it lands on the grid only if the cell is
  // at rest when the slide begins.
  double tx = cell->x() + s.dc * cw, ty = cell->y() + s.dr * ch;
  Value done = sp ? sp->get("onMoveComplete") : Value();
  Value rate = sp ? sp->get("slideRate") : Value();
  if (rate.isNumber() && !(rate.asNumber() > 0 && std::isfinite(rate.asNumber())))
    engine::logLine("grid: a slideRate must be above 0; the cell moves at once");
  // A missing rate takes this branch silently, while zero, negative, infinite or NaN rates have
  // been logged first. Past this point sp is known to be non-null, since the rate came from it.
  if (!rate.isNumber() || !(rate.asNumber() > 0 && std::isfinite(rate.asNumber()))) {
    cell->setPosition(tx, ty);
    return callIf(done);
  }
  cell->set("sliding", true);
  std::weak_ptr<engine::DisplayObject> weak = cell;
  // Distance over speed, in milliseconds: a cell 100 wide moving sideways at a slideRate of 200
  // takes 1000 * 100 / 200 = 500. Vertical moves use the height, so the speed is the same both
  // ways when cells are not square.
  double time = 1000 * (s.dc != 0 ? cw : ch) / rate.asNumber();
  engine::transition::to(Value(cell), Table::make({{"x", tx}, {"y", ty}, {"time", time},
                                                   {"transition", sp->get("slideEasing")},
                                                   {"onComplete", engine::fn([weak, done] {
                                                      // The flag is cleared before the callback, so
                                                      // onMoveComplete can start another move of this
                                                      // cell. The callback still runs if the cell has gone
                                                      // by then.
                                                      if (auto c = weak.lock()) c->set("sliding", false);
                                                      callIf(done);
                                                    })}}));
}

bool push(const ObjRef& cell, Way way, const TableRef& sp) {
  if (!cell || !cell->isValid() || cell->get("sliding").truthy()) return false;
  Step s = stepOf(way);
  TableRef set = setOf(cell);
  std::vector<ObjRef> run{cell};
  // Collects neighbours one place at a time until a place holds no cell. With four columns and a
  // gap in column 4, pushing column 2 to the right gathers columns 2 and 3. In a full row the run
  // would end at column 4, which the edge test below refuses.
  for (ObjRef next; (next = at(set, num(run.back(), "row") + s.dr, num(run.back(), "col") + s.dc));) run.push_back(next);
  if (onEdge(run.back(), way)) return false;
  // A run holding a cell still on its way is refused: moving it now would leave two cells
  // heading for one place.
  if (std::any_of(run.begin(), run.end(), [](const ObjRef& c) { return c->get("sliding").truthy(); })) return false;
  // The run is fixed before anything moves, so cells briefly sharing a place during this loop do
  // no harm. Every cell gets the same parameters, so onMoveComplete is called once per cell moved.
  for (auto& c : run) slide(c, way, sp);
  return true;
}

bool checkIfSolved(const GroupRef& g) {
  TableRef set = g ? g->get("slices").table() : nullptr;
  // Only cells in the set are compared with their home places; gaps are not looked at. A null grid
  // or an empty set therefore counts as solved.
  bool solved = true;
  if (set)
    set->each([&](const Value&, const Value& v) {
      if (auto o = v.obj(); o && (num(o, "row") != num(o, "row0") || num(o, "col") != num(o, "col0"))) solved = false;
    });
  return solved;
}

void shuffle(const GroupRef& g, std::optional<int> numTimes) {
  TableRef set = g ? g->get("slices").table() : nullptr;
  if (!set || set->empty()) return;
  // The default comes from the grid's dimensions, not the number of cells left: a 3 by 3 grid
  // makes 9 exchanges even after its last cell was removed.
  int times = numTimes.value_or(g->get("_rows").asInt(0) * g->get("_cols").asInt(0));
  for (int i = 0; i < times; ++i) {
    // Both picks may be the same cell, in which case the exchange changes nothing. Since cells
    // only trade places with each other, a gap stays where it was.
    ObjRef a = tbl::getRandom(set).obj(), b = tbl::getRandom(set).obj();
    if (!a || !b) continue;
    double ax = a->x(), ay = a->y();
    Value ar = a->get("row"), ac = a->get("col");
    a->setPosition(b->x(), b->y());
    a->set("row", b->get("row")), a->set("col", b->get("col"));
    b->setPosition(ax, ay);
    b->set("row", ar), b->set("col", ac);
  }
}

void convertSlicesToObjectTable(const GroupRef& g) {
  TableRef old = g ? g->get("slices").table() : nullptr;
  // A grid as built keys its set by cell, so its sequence length is 0 and it returns here
  // untouched.
  if (!old || old->length() == 0) return;
  auto set = Table::make();
  for (int i = 1; i <= static_cast<int>(old->length()); ++i)
    if (Value v = old->get(i); v.isObject()) set->set(v, v);
  g->set("slices", Value(set));
  // The cells must be pointed at the new set too, because neighbour lookups go through the cell's
  // own `slices` and not the group's.
  set->each([&](const Value&, const Value& v) { v.obj()->set("slices", Value(set)); });
}

namespace {
// Cell methods called as cell:method(slideParams): the cell comes as the first argument.
void addMethods(const ObjRef& cell) {
  const std::pair<const char*, Way> ways[] = {{"Right", Way::Right}, {"Left", Way::Left}, {"Up", Way::Up}, {"Down", Way::Down}};
  for (auto [name, way] : ways) {
    std::string n = name;
    // The functions take the cell as an argument instead of capturing it, so a cell does not own
    // itself through its methods. The `way = way` form is needed because C++17 does not let a
    // lambda capture a structured binding by name.
    bind::add(cell, {
        {("canSlide" + n).c_str(), bind::fn([way = way](const ObjRef& c) { return canSlide(c, way); })},
        {("slide" + n).c_str(), bind::fn([way = way](const ObjRef& c, const TableRef& p) { slide(c, way, p); })},
        {("push" + n).c_str(), bind::fn([way = way](const ObjRef& c, const TableRef& p) { return push(c, way, p); })},
    });
  }
}
}  // namespace

GroupRef createImageGrid(const GroupRef& group, double x, double y, const std::string& file, const TableRef& paramsIn) {
  TableRef p = paramsIn ? paramsIn : Table::make();
  double rn = p->num("rows", 2), cn = p->num("cols", 2), w = p->num("w", 100), h = p->num("h", 100);
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused as
  // well.
  if (!(rn >= 1 && cn >= 1 && std::isfinite(rn * cn) && w > 0 && h > 0)) {
    engine::logLine("grid: rows and cols must be 1 or more, w and h above 0");
    return nullptr;
  }
  int rows = static_cast<int>(rn), cols = static_cast<int>(cn);
  engine::Dir dir = io::dirFromValue(p->get("baseDir"), engine::Dir::Resource);
  auto g = engine::newGroup(group);
  g->setPosition(x, y);
  g->set("_rows", rows), g->set("_cols", cols);
  auto set = Table::make();
  g->set("slices", Value(set));
  double cw = w / cols, ch = h / rows;
  Value touch = p->get("touch");
  ObjRef last;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      // The last two arguments are the cell's centre relative to the group's origin. With w 300
      // and 3 columns, cw is 100 and the centres fall at -100, 0 and 100.
      auto cell = ripper::cutPiece(g, file, dir, w, h, cw, ch, -w / 2 + (c - 0.5) * cw, -h / 2 + (r - 0.5) * ch);
      if (!cell) {
        engine::logLine("grid: cannot load '" + file + "'");
        engine::removeObject(g);
        return nullptr;
      }
      // Both start equal; slides and shuffles rewrite only `row`, and `row0` stays as the
      // reference for checkIfSolved.
      for (const char* k : {"row", "row0"}) cell->set(k, r);
      for (const char* k : {"col", "col0"}) cell->set(k, c);
      cell->set("_rows", rows), cell->set("_cols", cols);
      cell->set("sliding", false);
      cell->set("slices", Value(set));
      addMethods(cell);
      if (!touch.isNil()) {
        cell->set("touch", touch);
        // The cell is its own listener, with the handler held in its `touch` member.
        cell->addEventListener("touch", Value(ObjRef(cell)));
      }
      // Keyed by the cell itself, so an entry can be dropped without a search.
      set->set(Value(ObjRef(cell)), Value(ObjRef(cell)));
      last = cell;
    }
  if (p->get("destroyLast").truthy() && last) {
    // The loops run row by row, so `last` is the bottom-right cell. It has to leave the set as
    // well as the display, or lookups would still find it and there would be no gap to move into.
    set->set(Value(last), Value());
    engine::removeObject(last);
  }
  // The group owns the functions below, so a strong reference in them would keep the group alive
  // for good.
  std::weak_ptr<engine::Group> weak = g;
  bind::add(g, {
      {"checkIfSolved", bind::fn([weak] { return checkIfSolved(weak.lock()); })},
      // Called as grid:shuffle(n) or grid.shuffle(n): the first number given is the count.
      {"shuffle", bind::fn([weak](bind::NumberOnly first, bind::NumberOnly second) {
         // In the colon form the first argument is the grid, not a number, so the count is taken
         // from the second. With neither, shuffle uses its default.
         bind::NumberOnly n = first ? first : second;
         shuffle(weak.lock(), n ? std::optional<int>(Value(*n).asInt(0)) : std::nullopt);
       })},
      {"convertSlicesToObjectTable", bind::fn([weak] { convertSlicesToObjectTable(weak.lock()); })},
  });
  // Each cell holds the set that holds it: let go of that ring when the grid goes.
  g->addEventListener("finalize", Value(engine::fn([weak] {
                        auto grp = weak.lock();
                        if (!grp) return;
                        for (auto& c : grp->children()) c->set("slices", Value());
                      })));
  return g;
}

TableRef moduleTable() {
  auto t = Table::make();
  // The file is the text of any value as the script layer prints it (nil: "nil").
  bind::add(t, {
      {"createImageGrid", bind::fn([](const GroupRef& group, double x, double y, const bind::Printed& file,
                                      const TableRef& params) { return createImageGrid(group, x, y, file, params); })},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/logic/puzzle/grid", [] {
  TableRef k = kit();
  // The `logic` table is shared, so one already in the kit is reused to keep its entries, and it
  // is created only when absent.
  TableRef logic = k->get("logic").table();
  if (!logic) {
    logic = Table::make();
    k->set("logic", Value(logic));
  }
  TableRef t = moduleTable();
  logic->set("grid", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::logic::grid
