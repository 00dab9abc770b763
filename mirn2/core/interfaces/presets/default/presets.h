// The kit's 26 default button presets ("default", "default_check", "default_play", ...),
// registered in the button library's catalogue when module
// "mirn2/core/interfaces/presets/default/presets" loads (the interface object loads it).
#pragma once
#include <string>
#include <vector>

namespace mirn::ifc {

// The folder of the default presets' images, relative to the resource directory.
inline constexpr const char* kDefaultPresetImages = "mirn2/core/interfaces/presets/default/images/";

// Registers the default presets (again) with the game font as it stands now.
void registerDefaultPresets();
// Their names in registration order.
const std::vector<std::string>& defaultPresetNames();

}  // namespace mirn::ifc
