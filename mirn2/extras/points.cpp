// The point list: points in the table's list part, methods in its named fields.
#include "mirn2/extras/points.h"

#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::points {

using engine::Args;
using engine::Table;

namespace {

// Makes a new record on each call, so no two entries share one.
Value point(double x, double y) { return Value(Table::make({{"x", x}, {"y", y}})); }

// The coordinates given as the rest of the arguments, each read as a number (0 otherwise).
std::vector<double> coords(const Args& rest) {
  std::vector<double> out;
  // An unreadable value still takes its place as 0, which keeps the later pairs aligned.
  for (const Value& v : rest) out.push_back(v.asNumber(0));
  return out;
}
// A position argument, read as a whole number; absent gives 1, below 1 gives 0.
size_t pos(const Value& v) {
  int p = v.asInt(1);
  // Tested before the cast, because a negative number would become a huge size_t. For get, 0 then
  // means nil; insert raises it to 1.
  return p < 1 ? 0 : static_cast<size_t>(p);
}

// The methods live in the list's own table, and each call wraps that table in a short-lived
// PointList, so changes stay in the list.
void installMethods(const TableRef& t) {
  // Called as list:m(...): the list comes first (a table; for anything else a new empty list).
  auto adder = bind::fn([](const TableRef& l, const Args& c) { PointList(l).add(coords(c)); });
  bind::add(t, {
      {"add", Value(adder)},
      {"push", Value(adder)},
      {"insert", bind::fn([](const TableRef& l, const Value& at, const Args& c) { PointList(l).insert(pos(at), coords(c)); })},
      {"push_head", bind::fn([](const TableRef& l, const Args& c) { PointList(l).push_head(coords(c)); })},
      {"get", bind::fn([](const TableRef& l, const Value& at) { return PointList(l).get(pos(at)); })},
      {"remove", bind::fn([](const TableRef& l, const Value& at) { return PointList(l).remove(pos(at)); })},
      {"peek", bind::fn([](const TableRef& l) { return PointList(l).peek(); })},
      {"peek_head", bind::fn([](const TableRef& l) { return PointList(l).peek_head(); })},
      {"pop", bind::fn([](const TableRef& l) { return PointList(l).pop(); })},
      {"pop_head", bind::fn([](const TableRef& l) { return PointList(l).pop_head(); })},
  });
}

}  // namespace

PointList::PointList(const std::vector<double>& c) : t_(newList(c)) {}
// Adopts a given table as it is, without installing methods; null gets a new empty list.
PointList::PointList(TableRef table) : t_(table ? std::move(table) : newList()) {}

void PointList::add(const std::vector<double>& c) {
  // An odd count rejects the whole call, not just the last coordinate.
  if (c.size() % 2) return;
  for (size_t i = 0; i < c.size(); i += 2) t_->push(point(c[i], c[i + 1]));
}

void PointList::insert(size_t index, const std::vector<double>& c) {
  if (c.size() % 2) return;
  if (index < 1) index = 1;
  // Steps the position with each pair to keep the given order: at index 2, the coordinates 5, 6,
  // 7, 8 put (5,6) at 2 and (7,8) at 3.
  for (size_t i = 0; i < c.size(); i += 2) t_->insert(index + i / 2, point(c[i], c[i + 1]));
}

void PointList::push_head(const std::vector<double>& c) {
  if (c.size() % 2) return;
  // Every pair goes to the very front, so a call reverses its points: 1, 1, 2, 2 leaves (2,2)
  // before (1,1).
  for (size_t i = 0; i < c.size(); i += 2) t_->insert(1, point(c[i], c[i + 1]));
}

Value PointList::get(size_t index) const { return index < 1 ? Value() : t_->get(static_cast<int>(index)); }
Value PointList::remove(size_t index) { return t_->remove(index); }
// The size test keeps an empty list from being asked for position 0.
Value PointList::peek() const { return size() ? t_->get(static_cast<int>(size())) : Value(); }
Value PointList::peek_head() const { return t_->get(1); }
Value PointList::pop() { return t_->removeLast(); }
Value PointList::pop_head() { return t_->remove(1); }
size_t PointList::size() const { return t_->length(); }

TableRef newList(const std::vector<double>& c) {
  auto t = Table::make();
  installMethods(t);
  // The table is not null, so this view adopts it and does not call newList again. With an odd
  // count the list stays empty but still has its methods.
  PointList(t).add(c);
  return t;
}

TableRef moduleTable() {
  auto t = Table::make();
  // Takes the coordinates as separate arguments: new(1, 2, 3, 4) makes a list of two points.
  bind::add(t, {{"new", bind::fn([](const Args& c) { return newList(coords(c)); })}});
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/points", [] {
  TableRef t = moduleTable();
  kit()->set("points", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::points
