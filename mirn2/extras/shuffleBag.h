// The shuffle bag (module mirn2/extras/shuffleBag): deals entries in random order without
// repeats until it is used up, then reshuffles what it dealt. The bag is a table with the
// collections `unused`, `used` and `out` and its methods; Bag is the typed view on it.
#pragma once
#include <string>
#include <tuple>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::shuffleBag {

using engine::Dir;
using engine::TableRef;
using engine::Value;

class Bag {
 public:
  // A new bag whose `unused` list holds the entries in the order given (not shuffled).
  explicit Bag(const std::vector<Value>& entries = {});
  // A view on an existing bag table (as made by newBag).
  explicit Bag(TableRef table);

  void insert(const Value& entry);
  void shuffle();
  // One entry, nil when there is none to deal (an empty bag, or autoShuffle false and
  // `unused` used up).
  Value get(bool autoShuffle = true);
  // As get, but the entry goes out of play until putBack.
  Value take(bool autoShuffle = true);
  bool putBack(const Value& entry);
  bool putBack();
  // Lengths of unused and used, and the number of entries out.
  std::tuple<size_t, size_t, size_t> getCounts() const;
  // The bag file: one JSON object of "out", "used" and "unused".
  bool save(const std::string& fileName, Dir base = Dir::Documents) const;
  void restore(const std::string& fileName, Dir base = Dir::Documents);

  const TableRef& table() const { return t_; }

 private:
  TableRef t_;
};

// new of the module table: the bag table with its methods (called with the bag first).
TableRef newBag(const std::vector<Value>& entries = {});
TableRef moduleTable();

}  // namespace mirn::shuffleBag
