// The game's sound effects.
#include "scripts/effects.h"

#include <map>

#include "engine/platform/audio.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/persist.h"
#include "scripts/common.h"

namespace zv::effects {

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Plays short sounds asked for by name over the event bus. Loading the module fills the sound map
// and registers one handler; an event then passes through onSound, which checks the setting, finds
// the sound and a free channel, plays it and tells the hook. The hook survives a reload, while the
// sounds and the handler are replaced.
struct State {
  std::map<std::string, engine::audio::AudioRef> sounds;
  PlayHook hook;
  Value handler;
};

State& S() {
  static State s;
  return s;
}

// Request name to file; the two can differ, as "bomb" plays boom.wav.
constexpr std::pair<const char*, const char*> kEffects[] = {
    {"coin", "sounds/sfx/coin.wav"},   {"click", "sounds/sfx/click.wav"},     {"gate", "sounds/sfx/gate.wav"},
    {"flash", "sounds/sfx/flash.wav"}, {"perfect", "sounds/sfx/perfect.wav"}, {"bomb", "sounds/sfx/boom.wav"},
};

void onSound(const TableRef& ev) {
  if (!ev) return;
  // Read from the settings at each request, so switching sound off takes effect with the next one.
  if (!mirn::persist::get(persisted::settingsFile, persisted::soundEn).truthy()) return;
  auto it = S().sounds.find(ev->str("sound"));
  // An unknown name, or one whose sound is null, is dropped without a log line.
  if (it == S().sounds.end() || !it->second) return;
  int first = static_cast<int>(zv::common()->num("sfxChannelStart", 5));
  int channel = engine::audio::findFreeChannel(first < 1 ? 1 : first);
  if (channel == 0) {
    // Every effect channel is busy: this one is skipped rather than cutting another short.
    engine::logLine("effects: no free channel for \"" + it->first + "\"");
    return;
  }
  engine::audio::setVolume(0.75, channel);
  engine::audio::PlayOptions o;
  o.channel = channel;
  int played = engine::audio::play(it->second, o);
  // The hook hears only of sounds that really started, which play reports with a channel above 0.
  if (played > 0 && S().hook) S().hook(it->first, played);
}

Value loadModule() {
  State& s = S();
  // A reload starts over: the earlier handler goes so each request plays once.
  if (!s.handler.isNil()) mirn::ignore("onSound", s.handler);
  s.sounds.clear();
  for (const auto& [name, file] : kEffects) s.sounds[name] = engine::audio::loadSound(file);
  s.handler = Value(engine::fn([](const engine::Args& a) {
    if (!a.empty() && a[0].isTable()) onSound(a[0].table());
  }));
  mirn::listen("onSound", s.handler);
  return Value(moduleTable());
}

const bool registered = engine::registerModule("scripts/effects", [] { return loadModule(); });

}  // namespace

void load() { engine::require("scripts/effects"); }
void setPlayHook(PlayHook hook) { S().hook = std::move(hook); }

TableRef moduleTable() {
  static TableRef t = Table::make();
  return t;
}

}  // namespace zv::effects
