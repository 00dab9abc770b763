// The point list (module mirn2/extras/points): an ordered list of {x, y} records with stack
// and queue operations, positions counted from 1. The list is a table holding the points and
// its methods; PointList is the typed view on it.
#pragma once
#include <vector>

#include "engine/core/value.h"

namespace mirn::points {

using engine::TableRef;
using engine::Value;

class PointList {
 public:
  // A new list filled by add(coords).
  explicit PointList(const std::vector<double>& coords = {});
  explicit PointList(TableRef table);

  // Coordinates x1, y1, x2, y2, ...; an odd count adds nothing.
  void add(const std::vector<double>& coords);
  void push(const std::vector<double>& coords) { add(coords); }
  void insert(size_t index, const std::vector<double>& coords);
  void push_head(const std::vector<double>& coords);
  // The point record {x, y}, or nil.
  Value get(size_t index = 1) const;
  Value remove(size_t index = 1);
  Value peek() const;
  Value peek_head() const;
  Value pop();
  Value pop_head();
  size_t size() const;

  const TableRef& table() const { return t_; }

 private:
  TableRef t_;
};

TableRef newList(const std::vector<double>& coords = {});
TableRef moduleTable();

}  // namespace mirn::points
