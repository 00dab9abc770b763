// The collision calculator. Its state lives in the calculator table's four members, so the
// typed view and the table's methods always agree.
#include "mirn2/core/cc.h"

#include "mirn2/core/bind.h"

#include <cctype>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/loadMIRN.h"

namespace mirn::cc {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// Gives each collider name one bit and keeps beside it a mask of the bits that name collides with.
// A name has to be added before it is configured; configureCollision then writes the masks of both
// names, and the getters read them back as filter numbers. Names are put into lower case both when
// stored and when looked up, so their case does not matter. The same methods are bound into the
// calculator's table for by-name calls.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
Value optNum(std::optional<int> v) { return v ? Value(*v) : Value(); }
std::vector<std::string> textsOf(const Args& a) {
  std::vector<std::string> out;
  for (const Value& v : a) out.push_back(v.toString());
  return out;
}
// Whether a mask holds a bit: the arithmetic test the filter bits are defined by.
bool holds(long long mask, long long bit) { return mask % (2 * bit) >= bit; }

// The bindings take a Calculator by value, yet changes last: a copy holds the same table reference
// and so writes to the same calculator.
void installMethods(const TableRef& t) {
  bind::add(t, {
      {"addName", bind::fn(&Calculator::addName)},
      // addNames(name, name, ...) by name: any number of names.
      {"addNames", bind::fn([](Calculator c, const Args& names) { c.addNames(textsOf(names)); })},
      {"configureCollision", bind::fn(&Calculator::configureCollision)},
      {"collidesWith", bind::fn(&Calculator::collidesWith)},
      {"collidesWith_legacy", bind::fn([](Calculator c, const std::string& name, const Args& others) {
         c.collidesWith(name, textsOf(others));
       })},
      {"getCategoryBits", bind::fn(&Calculator::getCategoryBits)},
      {"getMaskBits", bind::fn(&Calculator::getMaskBits)},
      {"getCollisionFilter", bind::fn(&Calculator::getCollisionFilter)},
      {"dump", bind::fn(&Calculator::dump)},
  });
}
}  // namespace

Calculator::Calculator() : t_(Table::make()) {
  t_->set("_colliderNum", Table::make());
  t_->set("_colliderCategoryBits", Table::make());
  t_->set("_colliderMaskBits", Table::make());
  t_->set("_knownCollidersCount", 0);
  installMethods(t_);
}

Calculator::Calculator(TableRef table) : t_(std::move(table)) {
  // A table that lost its members (or never had them) gets empty ones rather than a crash.
  for (const char* k : {"_colliderNum", "_colliderCategoryBits", "_colliderMaskBits"})
    if (!t_->sub(k)) t_->set(k, Table::make());
  if (!t_->get("_knownCollidersCount").isNumber()) t_->set("_knownCollidersCount", 0);
}

int Calculator::knownCount() const { return static_cast<int>(t_->num("_knownCollidersCount")); }

// Returns true for a name already known, in whatever case, and gives it no second bit. False means
// kMaxNames is reached and nothing was stored.
bool Calculator::addName(std::string_view raw) {
  std::string name = lower(raw);
  if (t_->sub("_colliderNum")->has(name)) return true;
  int count = knownCount();
  if (count >= kMaxNames) return false;
  int n = count + 1;
  t_->sub("_colliderNum")->set(name, n);
  // The first name gets 1, the second 2, the third 4. The shift is done in int, so kMaxNames also
  // bounds the largest bit.
  t_->sub("_colliderCategoryBits")->set(name, 1 << (n - 1));
  t_->sub("_colliderMaskBits")->set(name, 0);
  t_->set("_knownCollidersCount", n);
  return true;
}

void Calculator::addNames(const std::vector<std::string>& names) {
  for (const auto& n : names) addName(n);
}

// Both names are looked up before either mask is written, so an unknown name leaves both masks
// unchanged.
bool Calculator::configureCollision(std::string_view rawA, std::string_view rawB) {
  std::string a = lower(rawA), b = lower(rawB);
  TableRef cats = t_->sub("_colliderCategoryBits"), masks = t_->sub("_colliderMaskBits");
  for (const std::string& n : {a, b}) {
    if (!cats->has(n)) {
      engine::logLine("Error: collidesWith() - Unknown collider: " + n);
      return false;
    }
  }
  long long bitA = static_cast<long long>(cats->num(a)), bitB = static_cast<long long>(cats->num(b));
  long long maskA = static_cast<long long>(masks->num(a));
  // Adding sets a bit correctly only while it is absent. With mask 5 and bit 2, 5 % 4 is 1, below
  // 2, so the mask becomes 7. With bit 4, 5 % 8 is 5, so the bit is held and the mask stays 5
  // instead of carrying to 9.
  if (!holds(maskA, bitB)) masks->set(a, static_cast<double>(maskA + bitB));
  long long maskB = static_cast<long long>(masks->num(b));  // re-read: a and b may be one name
  if (!holds(maskB, bitA)) masks->set(b, static_cast<double>(maskB + bitA));
  return true;
}

// An unknown name among the others is logged and passed over; the pairs after it are still
// configured.
void Calculator::collidesWith(std::string_view name, const std::vector<std::string>& others) {
  for (const auto& o : others) configureCollision(name, o);
}

std::optional<int> Calculator::getCategoryBits(std::string_view name) const {
  Value v = t_->sub("_colliderCategoryBits")->get(lower(name));
  if (!v.isNumber()) return std::nullopt;
  return v.asInt();
}

// A known name that collides with nothing gives 0; an empty result means the name is not in the
// table.
std::optional<int> Calculator::getMaskBits(std::string_view name) const {
  Value v = t_->sub("_colliderMaskBits")->get(lower(name));
  if (!v.isNumber()) return std::nullopt;
  return v.asInt();
}

TableRef Calculator::getCollisionFilter(std::string_view name) const {
  auto f = Table::make();
  f->set("categoryBits", optNum(getCategoryBits(name)));
  f->set("maskBits", optNum(getMaskBits(name)));
  return f;
}

void Calculator::dump() const {
  const std::string stars(45, '*');
  engine::logLine(stars);
  engine::logLine("");
  engine::logLine("Dumping collision settings...");
  engine::logLine("name           | num | cat bits | col mask");
  engine::logLine("-------------- | --- | -------- | --------");
  TableRef nums = t_->sub("_colliderNum");
  nums->each([&](const Value& k, const Value& n) {
    std::string name = k.toString();
    engine::logLine(str::rpad(name, 15) + "| " + str::rpad(n.toString(), 4) + "| " +
                    str::rpad(optNum(getCategoryBits(name)).toString(), 9) + "| " +
                    str::rpad(optNum(getMaskBits(name)).toString(), 8));
  });
  engine::logLine("");
  engine::logLine(stars);
  engine::logLine("");
}

TableRef newCalculator() { return Calculator().table(); }

TableRef moduleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    m->set("newCalculator", bind::fn(newCalculator));
    return m;
  }();
  return t;
}

// Registration happens while statics are initialised, so nothing has to call it. Loading the
// module puts the one shared table into the kit as cc and returns that same table.
static const bool reg = engine::registerModule("mirn2/core/cc", [] {
  TableRef t = moduleTable();
  kit()->set("cc", Value(t));
  return Value(t);
});

}  // namespace mirn::cc
