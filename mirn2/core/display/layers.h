// Layer groups: a display group holding named child groups in a fixed drawing order (later
// names draw on top), with one level of sub-layers. Module "mirn2/core/display/layers"; the
// core loader copies `quickLayers` into the kit's `display` table.
//
//   auto layers = mirn::display::quickLayers(view, {"background", "content", "overlay"});
//   auto content = mirn::display::layer(layers, "content");
//   quickLayers(view, {"game", Value(Table::list({"blocks", "rockets"})), "overlay"});
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::display {

// Each entry is a layer name (text) or a list of sub-layer names for the last name before
// it. A null parent means the stage. Caller errors throw std::invalid_argument: a list inside
// a list ("layers() Only two levels allowed!") or a list before any name.
engine::GroupRef quickLayers(const engine::GroupRef& parent, const std::vector<engine::Value>& layers);
// The layer group of that name (top-level or sub-layer), or nullptr.
engine::GroupRef layer(const engine::GroupRef& layers, const std::string& name);
// Removes the display objects of one layer (or of all, without a name), keeping the layer
// groups; with recursive false the sub-layers' contents stay.
void purge(const engine::GroupRef& layers, const std::optional<std::string>& name = std::nullopt,
           bool recursive = true);
// Removes the layer object with all its layers and their contents.
void destroy(const engine::GroupRef& layers);

engine::TableRef layersModuleTable();

}  // namespace mirn::display
