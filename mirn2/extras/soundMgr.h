// The sound manager (module mirn2/extras/soundMgr, kit field `soundMgr`): named sounds of three
// types (effect, voice, music) played on request events. Game code registers each sound once,
// then posts "onSound" {sound, loops, duration, fadein, onComplete}; the manager loads the sound
// when needed, takes a free channel of the type's range, applies the volumes, refuses repeats
// that come too soon and keeps track of what plays.
//
//   mirn::soundMgr::addEffect("coin", "sounds/sfx/coin.wav", Table::make({{"minTweenTime", 100}}));
//   mirn::post("onSound", Table::make({{"sound", "coin"}}));
//
// Channels (with the engine's 32): effects 1..24, voices 25..28, music 29..32 by default
// (setMaxChannels changes the music and voice counts).
//
// Volumes: a channel is given altVolume x the type's volume; the global volume is the engine's
// master volume, which the engine applies to every channel once. (Multiplying the channel by the
// global volume as well would apply it twice: a global 0.5 would sound as 0.25.)
//
// Diagnostics follow the module's debug level: warnings while it is above -1, level-1 lines
// above 0, level-2 lines above 1.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "engine/platform/audio.h"
#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::soundMgr {

using engine::TableRef;
using engine::Value;

struct Playing {
  engine::audio::AudioRef handle;
  int channel = 0;
  double time = 0;
  double volume = 1;
  unsigned long long serial = 0;  // which start this is, so a late completion removes only its own
};

struct Record {
  std::string name, path;
  engine::Dir baseDir = engine::Dir::Resource;
  std::string soundType = "effect";
  std::optional<double> minTweenTime;
  bool sticky = false;
  double altVolume = 1;
  bool loaded = false;
  engine::audio::AudioRef handle;
  std::optional<double> lastTime;
  std::map<int, Playing> playing;  // channel -> entry
  TableRef toTable() const;        // the record as the dump shows it
};

// add: params soundType ("effect"), baseDir (a directory name of the io library; resource by
// default), preload, minTweenTime, sticky, altVolume. false for a taken name; an unknown type
// throws std::invalid_argument with the message "soundMgr.add( name, ... ) - Unknown soundType: t".
bool add(const std::string& name, const std::string& path, const TableRef& params = nullptr);
void addEffect(const std::string& name, const std::string& path, const TableRef& params = nullptr);
void addVoice(const std::string& name, const std::string& path, const TableRef& params = nullptr);
void addMusic(const std::string& name, const std::string& path, const TableRef& params = nullptr);

// The results of the dynamic form: false for a name without a record, true when not loaded,
// nil otherwise (see each).
Value load(const std::string& name);
Value release(const std::string& name, bool force = false);
void releaseAll(const std::string& releaseType = {}, bool force = false);
void removeAll();
void stopAll(const std::string& stopType = {});
Value stop(const std::string& name, const std::string& soundType = {}, bool noRewind = false);
// Starts each of the sound's channels again from the beginning; they keep playing, and the
// sound still counts as playing (so a music or voice start is still refused while it plays).
Value rewind(const std::string& name, const std::string& soundType = {});
void mute(bool isMuted = false, std::optional<double> fadeTime = std::nullopt);
inline constexpr double kFullVolume = 1;
void setVolume(double volume = kFullVolume, const std::string& volType = {});
void enableSFX(bool enable);
void enableVoice(bool enable);
void enableMusic(bool enable);
inline constexpr int kDefaultChannels = 4;  // music and voice channels each
void setMaxChannels(int music = kDefaultChannels, int voice = kDefaultChannels);
void setMaxMusicChannels(int max);
void setDebugLevel(int level = 0);
void dump(const std::string& name = {});
void stopListener();

// The "onSound" request, as the listener runs it: the channel it plays on, or 0.
int play(const TableRef& event);

// State, for callers that look.
const Record* record(const std::string& name);
struct Layout {
  int firstEffect = 1, firstVoice = 25, firstMusic = 29;
};
const Layout& layout();
double volume(const std::string& volType = {});  // global, or "effect", "voice", "music"
bool enabled(const std::string& soundType);
bool muted();

TableRef moduleTable();

}  // namespace mirn::soundMgr
