// The app's fifteen image button presets (module scripts/presets). Loading the module registers
// them with the kit's button library, in this order: zorvel_skip, zorvel_back, zorvel_close,
// zorvel_play, zorvel_login, zorvel_rememberme, zorvel_replay, zorvel_change, zorvel_mute,
// zorvel_larrow, zorvel_rarrow, zorvel_songs, zorvel_artists, zorvel_signup, zorvel_genre.
// The label fonts come from the font globals (zv::fontN, zv::fontB) as they are at that load,
// so start-up sets them first.
#pragma once
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace zv::presets {

struct Preset {
  std::string name;
  std::string unselImgSrc, selImgSrc;
  double offsetX = 1, offsetY = 2;  // touchOffset
  std::string labelFont;            // empty: no label settings
  double labelSize = 0;
};

// The presets as registered (label fonts as read from the globals now).
std::vector<Preset> table();

// The module table (no operations).
engine::TableRef moduleTable();

}  // namespace zv::presets
