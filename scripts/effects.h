// The game's sound effects (module scripts/effects): six sounds loaded when the module loads,
// played on request through "onSound" events on the bus ({sound = "perfect" | "gate" | "flash" |
// "bomb" | "click" | "coin"}). Each plays once on the first free channel from `sfxChannelStart`
// of the shared state upwards, at volume 0.75, and only while `soundEn` of "settings.json" is
// true. Other names are ignored. Start-up loads it with require("scripts/effects").
#pragma once
#include <functional>
#include <string>

#include "engine/core/value.h"

namespace zv::effects {

// Loads the module (once): the sounds and the "onSound" handler.
void load();

// Told of every effect that starts: its name and the channel it plays on. For tests and
// tools; an empty function removes the hook.
using PlayHook = std::function<void(const std::string& sound, int channel)>;
void setPlayHook(PlayHook hook);

// The module's table: no operations.
engine::TableRef moduleTable();

}  // namespace zv::effects
