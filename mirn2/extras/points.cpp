// The point list: points in the table's list part, methods in its named fields.
#include "mirn2/extras/points.h"

#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"

namespace mirn::points {

using engine::Args;
using engine::Table;

namespace {

Value point(double x, double y) { return Value(Table::make({{"x", x}, {"y", y}})); }

using engine::arg;
PointList self(const Args& a) {
  Value s = arg(a, 0);
  return s.isTable() ? PointList(s.table()) : PointList();
}
std::vector<double> coords(const Args& a, size_t from) {
  std::vector<double> out;
  for (size_t i = from; i < a.size(); ++i) out.push_back(a[i].asNumber(0));
  return out;
}
// A position argument; absent gives 1.
size_t pos(const Args& a, size_t i) {
  int p = arg(a, i).asInt(1);
  return p < 1 ? 0 : static_cast<size_t>(p);
}

void installMethods(const TableRef& t) {
  auto adder = engine::fn([](const Args& a) { self(a).add(coords(a, 1)); });
  t->set("add", Value(adder));
  t->set("push", Value(adder));
  t->set("insert", engine::fn([](const Args& a) { self(a).insert(pos(a, 1), coords(a, 2)); }));
  t->set("push_head", engine::fn([](const Args& a) { self(a).push_head(coords(a, 1)); }));
  t->set("get", engine::fn([](const Args& a) { return self(a).get(pos(a, 1)); }));
  t->set("remove", engine::fn([](const Args& a) { return self(a).remove(pos(a, 1)); }));
  t->set("peek", engine::fn([](const Args& a) { return self(a).peek(); }));
  t->set("peek_head", engine::fn([](const Args& a) { return self(a).peek_head(); }));
  t->set("pop", engine::fn([](const Args& a) { return self(a).pop(); }));
  t->set("pop_head", engine::fn([](const Args& a) { return self(a).pop_head(); }));
}

}  // namespace

PointList::PointList(const std::vector<double>& c) : t_(newList(c)) {}
PointList::PointList(TableRef table) : t_(table ? std::move(table) : newList()) {}

void PointList::add(const std::vector<double>& c) {
  if (c.size() % 2) return;
  for (size_t i = 0; i < c.size(); i += 2) t_->push(point(c[i], c[i + 1]));
}

void PointList::insert(size_t index, const std::vector<double>& c) {
  if (c.size() % 2) return;
  if (index < 1) index = 1;
  for (size_t i = 0; i < c.size(); i += 2) t_->insert(index + i / 2, point(c[i], c[i + 1]));
}

void PointList::push_head(const std::vector<double>& c) {
  if (c.size() % 2) return;
  for (size_t i = 0; i < c.size(); i += 2) t_->insert(1, point(c[i], c[i + 1]));
}

Value PointList::get(size_t index) const { return index < 1 ? Value() : t_->get(static_cast<int>(index)); }
Value PointList::remove(size_t index) { return t_->remove(index); }
Value PointList::peek() const { return size() ? t_->get(static_cast<int>(size())) : Value(); }
Value PointList::peek_head() const { return t_->get(1); }
Value PointList::pop() { return t_->removeLast(); }
Value PointList::pop_head() { return t_->remove(1); }
size_t PointList::size() const { return t_->length(); }

TableRef newList(const std::vector<double>& c) {
  auto t = Table::make();
  installMethods(t);
  PointList(t).add(c);
  return t;
}

TableRef moduleTable() {
  auto t = Table::make();
  t->set("new", engine::fn([](const Args& a) { return Value(newList(coords(a, 0))); }));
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
