// Particle emitters from emitter description files (module mirn2/extras/pex, `pex` in the kit
// table): the kit's own JSON emitter file (loadQX), the particle designer's JSON export
// (loadPD2) and the XML ".pex" file (loadStarling). Each reads its file into one flat table of
// emitter parameters, applies the caller's params and builds an engine emitter from it.
//
//   auto r = mirn::pex::loadPD2(group, 320, 480, "fx/fire.json",
//                               Table::make({{"texturePath", "fx/"}, {"maxParticles", 50}}));
//   if (r.emitter) ...                      // r.table: the parameters it was built from
//
// A file that is missing, unreadable or malformed, or that names no texture, gives a
// diagnostic and an empty result: no emitter, no table.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::pex {

struct Loaded {
  engine::ObjRef emitter;   // null with noEmitter true, or on failure
  engine::TableRef table;   // the emitter table; null on failure
};

// params (optional): texturePath, altTexture, noEmitter, fixNumbers, and emitter parameters
// that replace the file's. The loaders take texturePath and altTexture out of params, and
// loadStarling sets fixNumbers in it. group null: the stage.
Loaded loadQX(const engine::GroupRef& group, double x, double y, const std::string& fileName,
              const engine::TableRef& params = nullptr);
Loaded loadPD2(const engine::GroupRef& group, double x, double y, const std::string& fileName,
               const engine::TableRef& params = nullptr);
Loaded loadStarling(const engine::GroupRef& group, double x, double y, const std::string& fileName,
                    const engine::TableRef& params = nullptr);

// The Starling conversion of a parsed root node into an emitter table (flattening, legend,
// rounding, defaults; the texture name is left to the loader).
engine::TableRef flattenPex(const engine::TableRef& root);

// The 51 mappings from flattened ".pex" keys to emitter parameter names.
const engine::TableRef& legend();

// The module table: loadQX, loadPD2, loadStarling (results packed: emitter and table, or the
// table alone with noEmitter) and legend.
engine::TableRef moduleTable();

}  // namespace mirn::pex
