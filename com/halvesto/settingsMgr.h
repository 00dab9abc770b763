// The settings store the kit's audio button reads and writes ("com/halvesto/settingsMgr"):
// named values kept in the persisted "settings.json" of the documents directory, so the
// button and the app share "soundEn". The audio switches ("soundEn", "musicEn", "sfxEn") read
// as on until first set, as the app's own default for sound is.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace halvesto::settingsMgr {

inline constexpr const char* kFile = "settings.json";

engine::Value get(const std::string& name);
void set(const std::string& name, const engine::Value& value);

}  // namespace halvesto::settingsMgr
