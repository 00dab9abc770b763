// A sliding-tile puzzle made of the cells of one image (module mirn2/logic/puzzle/grid,
// `grid` in the kit's `logic` table; the kit loads it when its logic list names
// "puzzle.grid"). Each cell is a clip showing its part of the image; cells know the place they
// occupy (`row`, `col`, 1-based from the top left) and their home place (`row0`, `col0`).
// A place no cell occupies is a gap.
//
//   auto g = mirn::logic::grid::createImageGrid(nullptr, 320, 480, "images/photo.png",
//                                               Table::make({{"rows", 3}, {"cols", 3}, {"destroyLast", true}}));
//   cell->get("pushRight").call({Value(cell), Value(Table::make({{"slideRate", 200}}))});
//
// params: rows, cols (2, 2), w, h (100, 100), baseDir (resource), destroyLast (remove the
// bottom-right cell), touch (a handler given to every cell). slideParams: slideRate (pixels
// per second; without one the move is immediate), slideEasing, onMoveComplete.
#pragma once
#include <optional>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::logic::grid {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;

enum class Way { Right, Left, Up, Down };

// nullptr with a diagnostic for rows or cols below 1 or an image that cannot be loaded.
GroupRef createImageGrid(const GroupRef& group, double x, double y, const std::string& filename,
                         const TableRef& params = nullptr);

// Whether the cell can move one place that way: not sliding, not at that edge, no cell there.
bool canSlide(const ObjRef& cell, Way way);
// Moves the cell one place that way, unchecked.
void slide(const ObjRef& cell, Way way, const TableRef& slideParams = nullptr);
// Moves the cell and the cells lined up behind it; false when nothing moved (the pushed cell
// or one of its run is sliding, or the run reaches the edge).
bool push(const ObjRef& cell, Way way, const TableRef& slideParams = nullptr);
bool checkIfSolved(const GroupRef& grid);
// numTimes random exchanges of two cells' places (default rows x cols).
void shuffle(const GroupRef& grid, std::optional<int> numTimes = std::nullopt);
// Rebuilds the cell set from the sequence part of the grid's cell table (a grid as built has
// none and keeps its set).
void convertSlicesToObjectTable(const GroupRef& grid);

TableRef moduleTable();

}  // namespace mirn::logic::grid
