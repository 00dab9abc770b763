// Break-apart effects (module mirn2/extras/ripper, `ripper` of the kit table): one image cut
// into clipping containers that each hold the whole image offset to show only their part;
// together they show the image of size w by h centred on x, y. The strip forms then slide
// each strip's image out of its clip, one after another.
//
//   auto g = mirn::ripper::horizontal(nullptr, 320, 480, "images/photo.png",
//                                     Table::make({{"numSlices", 4}, {"onComplete", fn}}));
//
// params: numSlices (3) | rows, cols (2, 2); w, h (100, 100); baseDir (resource); delay (500),
// sliceDelay (150), time (1000), sliceTime (0), sliceEasing (linear), autoDestroy (true),
// onComplete. Strip i starts at delay + i * sliceDelay and runs time + i * sliceTime.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::ripper {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;

// Each returns the group (field `slices`: the pieces in order of creation), or nullptr with a
// diagnostic for a count below 1 or an image that cannot be loaded.
GroupRef horizontal(const GroupRef& group, double x, double y, const std::string& filename,
                    const TableRef& params = nullptr);
GroupRef vertical(const GroupRef& group, double x, double y, const std::string& filename,
                  const TableRef& params = nullptr);
// rows x cols pieces with `row` and `col`, a stroke of 3 on each image; no motion.
GroupRef grid(const GroupRef& group, double x, double y, const std::string& filename,
              const TableRef& params = nullptr);

// One piece: a pw by ph clip centred at (cx, cy) in parent, showing the part of a w by h
// image (centred on parent's origin) that lies under it. Its image is its field `img`.
std::shared_ptr<engine::Container> cutPiece(const GroupRef& parent, const std::string& file, engine::Dir dir,
                                            double w, double h, double pw, double ph, double cx, double cy);

TableRef moduleTable();

}  // namespace mirn::ripper
