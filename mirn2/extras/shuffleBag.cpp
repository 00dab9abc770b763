// The shuffle bag. Its state lives in the bag table, so the typed view and the methods agree.
#include "mirn2/extras/shuffleBag.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/math.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/loadMIRN.h"

namespace mirn::shuffleBag {

using engine::Table;

namespace {

constexpr int kPasses = 100;

using tbl::member;

// The methods are called with the bag first; anything but a table is a new empty bag
// (Bag(nullptr)). autoShuffle counts as true unless it is false; a file name is the text
// of any value as the script layer prints it.
void installMethods(const TableRef& t) {
  bind::add(t, {
      {"insert", bind::fn([](const TableRef& b, const Value& e) { Bag(b).insert(e); })},
      {"shuffle", bind::fn([](const TableRef& b) { Bag(b).shuffle(); })},
      {"get", bind::fn([](const TableRef& b, bool autoShuffle) { return Bag(b).get(autoShuffle); }, true)},
      {"take", bind::fn([](const TableRef& b, bool autoShuffle) { return Bag(b).take(autoShuffle); }, true)},
      {"putBack", bind::fn([](const TableRef& b, std::optional<Value> e) { return e ? Bag(b).putBack(*e) : Bag(b).putBack(); })},
      // Three results in the script layer; a list of the three here.
      {"getCounts", bind::fn([](const TableRef& b) {
         auto [u, d, o] = Bag(b).getCounts();
         return Table::list({Value(u), Value(d), Value(o)});
       })},
      // By name, save answers nothing.
      {"save", bind::fn([](const TableRef& b, const bind::Printed& name, Dir base) { Bag(b).save(name, base); })},
      {"restore", bind::fn([](const TableRef& b, const bind::Printed& name, Dir base) { Bag(b).restore(name, base); })},
  });
}

// A saved collection back as a list; anything but a table is empty.
TableRef listOf(const Value& v) {
  auto out = Table::make();
  if (v.isTable()) v.table()->each([&](const Value&, const Value& e) { out->push(e); });
  return out;
}

}  // namespace

Bag::Bag(const std::vector<Value>& entries) : t_(newBag(entries)) {}
Bag::Bag(TableRef table) : t_(table ? std::move(table) : newBag()) {}

void Bag::insert(const Value& entry) {
  if (entry.isNil()) return;
  member(t_, "unused")->push(entry);
}

void Bag::shuffle() {
  TableRef all = member(t_, "used");
  for (const Value& e : member(t_, "unused")->listPart()) all->push(e);
  std::vector<Value> items = all->listPart();
  for (int pass = 0; pass < kPasses; ++pass)
    for (size_t n = items.size(); n >= 2; --n) {
      size_t k = static_cast<size_t>(math::randomInt(1, static_cast<long long>(n)));
      std::swap(items[n - 1], items[k - 1]);
    }
  auto unused = Table::make();
  for (auto& e : items) unused->push(e);
  t_->set("unused", Value(unused));
  t_->set("used", Value(Table::make()));
}

namespace {
// The next entry of `unused` (reshuffling first when it is used up and autoShuffle allows).
Value deal(Bag& bag, bool autoShuffle) {
  if (member(bag.table(), "unused")->length() == 0) {
    if (!autoShuffle) return Value();
    bag.shuffle();
  }
  return member(bag.table(), "unused")->removeLast();
}
}  // namespace

Value Bag::get(bool autoShuffle) {
  Value e = deal(*this, autoShuffle);
  if (!e.isNil()) member(t_, "used")->push(e);
  return e;
}

Value Bag::take(bool autoShuffle) {
  Value e = deal(*this, autoShuffle);
  if (!e.isNil()) member(t_, "out")->set(e, e);
  return e;
}

bool Bag::putBack(const Value& entry) {
  TableRef out = member(t_, "out");
  if (entry.isNil() || out->get(entry).isNil()) return false;
  out->set(entry, Value());
  member(t_, "used")->push(entry);
  return true;
}

bool Bag::putBack() {
  TableRef out = member(t_, "out");
  TableRef used = member(t_, "used");
  for (auto& [k, v] : out->pairs()) used->push(v);
  t_->set("out", Value(Table::make()));
  return true;
}

std::tuple<size_t, size_t, size_t> Bag::getCounts() const {
  return {member(t_, "unused")->length(), member(t_, "used")->length(), member(t_, "out")->count()};
}

namespace {
// The taken-out set as the file holds it: the set itself (entry to entry) while every entry is a
// text or a number, which JSON can hold as a key; else the list of its entries, since JSON keys
// cannot be false or a table. restore reads the entries back from either form.
Value savedOut(const TableRef& out) {
  bool keyable = true;
  out->each([&](const Value& k, const Value&) { keyable = keyable && (k.isString() || k.isNumber()); });
  if (keyable) return Value(out);
  auto list = Table::make();
  out->each([&](const Value&, const Value& e) { list->push(e); });
  return Value(list);
}
}  // namespace

bool Bag::save(const std::string& fileName, Dir base) const {
  auto doc = Table::make({{"out", savedOut(member(t_, "out"))},
                          {"used", Value(member(t_, "used"))},
                          {"unused", Value(member(t_, "unused"))}});
  return tbl::save(Value(doc), fileName, base);
}

void Bag::restore(const std::string& fileName, Dir base) {
  Value doc = tbl::load(fileName, base);
  if (!doc.isTable()) {
    engine::logLine("Warning! shuffleBag.restore() - Failed to restore: " + fileName);
    return;
  }
  TableRef d = doc.table();
  t_->set("unused", Value(listOf(d->get("unused"))));
  t_->set("used", Value(listOf(d->get("used"))));
  // JSON keeps member names as texts (and writes a set of 1..n as a list; a set holding false or
  // a table is saved as the list of its entries), so the set is rebuilt from its values, which
  // are the entries themselves.
  auto out = Table::make();
  TableRef saved = listOf(d->get("out"));
  for (const Value& e : saved->listPart()) out->set(e, e);
  t_->set("out", Value(out));
}

TableRef newBag(const std::vector<Value>& entries) {
  auto t = Table::make();
  auto unused = Table::make();
  for (const Value& e : entries)
    if (!e.isNil()) unused->push(e);
  t->set("unused", Value(unused));
  t->set("used", Value(Table::make()));
  t->set("out", Value(Table::make()));
  installMethods(t);
  return t;
}

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {{"new", bind::fn(newBag)}});
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/shuffleBag", [] {
  TableRef t = moduleTable();
  kit()->set("shuffleBag", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::shuffleBag
