// The collision calculator: named kinds of physics bodies turned into the category and mask
// bits of a body's collision filter. At most 16 names per calculator, bits in registration
// order. The calculator is a table (so a body parameter table can carry it); Calculator is the
// typed view C++ callers use on it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"
#include "mirn2/core/bind.h"

namespace mirn::cc {

constexpr int kMaxNames = 16;

class Calculator {
 public:
  // A new, empty calculator.
  Calculator();
  // A view on an existing calculator table (as made by newCalculator).
  explicit Calculator(engine::TableRef table);

  // Names are lower-cased on the way in. False only when 16 names are known and this one is new.
  bool addName(std::string_view name);
  void addNames(const std::vector<std::string>& names);
  // Makes two names collide with each other; an unregistered one is reported and gives false.
  bool configureCollision(std::string_view a, std::string_view b);
  void collidesWith(std::string_view name, const std::vector<std::string>& others);
  std::optional<int> getCategoryBits(std::string_view name) const;
  std::optional<int> getMaskBits(std::string_view name) const;
  // {categoryBits, maskBits}; both absent for an unregistered name.
  engine::TableRef getCollisionFilter(std::string_view name) const;
  int knownCount() const;
  void dump() const;

  const engine::TableRef& table() const { return t_; }

 private:
  engine::TableRef t_;
};

// newCalculator of the module table: the calculator table with its methods, called with the
// calculator as their first argument.
engine::TableRef newCalculator();
engine::TableRef moduleTable();

}  // namespace mirn::cc

// A calculator's methods by name take the calculator table first (a colon call); anything else
// is a new, empty calculator.
template <>
struct mirn::bind::Read<mirn::cc::Calculator> {
  static mirn::cc::Calculator get(const engine::Value& v, const mirn::cc::Calculator&) {
    return v.isTable() ? mirn::cc::Calculator(v.table()) : mirn::cc::Calculator();
  }
};
