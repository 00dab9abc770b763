// Reads a table written as script source (the map editor's table export) as data, never
// running it: one table constructor, optionally after `return`, holding tables, strings (with
// their escapes and long brackets), numbers, booleans and nil, with comments anywhere.
// Names used as values, calls, operators and anything after the table are refused with the
// line and column where they stand; nesting deeper than kMaxTableDepth is refused too.
//
//   auto r = engine::readTableText("return { width = 10, layers = { { name = 'a' } } }");
//   if (!r.ok()) logLine(r.error);           // "line 1, column 12: ..."
#pragma once
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace engine {

inline constexpr int kMaxTableDepth = 100;

struct TableTextResult {
  Value value;        // the table; nil on failure
  std::string error;  // "line L, column C: what" on failure
  int line = 0, column = 0;
  bool ok() const { return error.empty(); }
};

TableTextResult readTableText(std::string_view text);

}  // namespace engine
