// On-screen meters (module mirn2/extras/meters): a frame-rate meter averaged over two seconds of
// frames, and a memory meter showing the process's memory and the renderer's texture memory.
// Developer tools: each call adds one meter on the stage; it lives until its group is removed.
#pragma once
#include <string>

#include "engine/display/display.h"

namespace mirn::meters {

// The meters' scale when none is given, in both faces.
inline constexpr double kScale = 1;

// Builds the frame-rate meter; its per-frame update starts 1000 ms later. The meter's group.
engine::GroupRef create_fps(bool allowDrag, double scale = kScale);
// Builds the memory meter; its per-frame update starts at once. The meter's group.
engine::GroupRef create_mem(bool allowDrag, double scale = kScale);

// The memory texts as the meter shows them, for megabytes of memory.
std::string mainMemText(double megabytes);
std::string textureMemText(double megabytes);

}  // namespace mirn::meters
