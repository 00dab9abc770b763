// The sound manager: records, channel ranges, volumes, mute and the "onSound" listener.
#include "mirn2/extras/soundMgr.h"

#include "mirn2/core/bind.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::soundMgr {

using engine::Args;
using engine::Table;
namespace audio = engine::audio;

namespace {

// Turns "onSound" requests into playing channels, with one shared state behind the functions.
// add() stores a record by name, its audio is loaded on demand or at the first play, and play()
// checks the type's switch, the repeat interval and the free channels before it starts anything. A
// successful start writes an entry into the record's playing map; stopping, rewinding, muting and
// releasing work from these entries, and a completion callback erases them. Registration resets
// the state, computes the channel layout and then installs the listener, in that order.
struct State {
  std::map<std::string, Record> records;
  double global = 1, effect = 1, voice = 1, music = 1;
  bool effectOn = true, voiceOn = true, musicOn = true;
  bool isMuted = false;
  // Holds the global volume from before the mute. It is filled by muting and emptied by unmuting,
  // so it has a value just while isMuted is true.
  std::optional<double> savedVolume;
  // Set only while a fading mute waits to silence the master; it is reset when the timer fires or
  // when a later mute() call cancels it.
  engine::TimerRef muteTimer;
  int debug = 0;
  int musicCount = 4, voiceCount = 4;
  Layout layout;
  Value listener;
  // Raised by one for each start that reaches the audio call, so no two playbacks share a number
  // even when they use the same channel.
  unsigned long long serial = 0;
};
State& S() {
  static State s;
  return s;
}

void warn(const std::string& m) {
  // The default level is 0, so warnings are printed unless the level is set to -1 or lower.
  if (S().debug > -1) engine::logLine(m);
}
void msg1(const std::string& m) {
  if (S().debug > 0) engine::logLine(m);
}
void msg2(const std::string& m) {
  if (S().debug > 1) engine::logLine(m);
}

std::string num(double n) { return engine::numberToText(n); }

bool knownType(const std::string& t) { return t == "effect" || t == "voice" || t == "music"; }

// Returns null for an unknown name. The pointer goes straight into the map; adding other records
// leaves it valid, but removeAll() ends its life.
Record* find(const std::string& name) {
  auto& r = S().records;
  auto it = r.find(name);
  return it == r.end() ? nullptr : &it->second;
}

// The channels of a type's range.
std::pair<int, int> range(const std::string& type) {
  // Each range ends one below the next type's first channel, so moving firstMusic or firstVoice
  // also resizes the range before it. With 25 and 29 as the first voice and music channels, voices
  // get 25 to 28. A type that is neither music nor voice gets the effect range.
  const Layout& l = S().layout;
  if (type == "music") return {l.firstMusic, audio::kChannels};
  if (type == "voice") return {l.firstVoice, l.firstMusic - 1};
  return {l.firstEffect, l.firstVoice - 1};
}

// Returns a reference, so callers can assign through it. Names other than music and voice end at
// the effect volume, which is why setVolume() checks the type first.
double& typeVolume(const std::string& type) {
  auto& s = S();
  if (type == "music") return s.music;
  if (type == "voice") return s.voice;
  return s.effect;
}

bool& typeOn(const std::string& type) {
  auto& s = S();
  if (type == "music") return s.musicOn;
  if (type == "voice") return s.voiceOn;
  return s.effectOn;
}

std::string dirName(engine::Dir d) {
  switch (d) {
    case engine::Dir::Documents: return "DocumentsDirectory";
    case engine::Dir::Temporary: return "TemporaryDirectory";
    default: return "ResourceDirectory";
  }
}

// Loads the audio of a record: effects and voices whole, music as a stream. false when the
// file cannot be had (the audio layer says why).
bool loadRecord(Record& r) {
  if (r.loaded) return true;
  r.handle = r.soundType == "music" ? audio::loadStream(r.path, r.baseDir) : audio::loadSound(r.path, r.baseDir);
  r.loaded = audio::isLoaded(r.handle);
  // A handle that did not load is dropped, so the next attempt starts afresh and toTable() shows
  // no handle for it.
  if (!r.loaded) r.handle.reset();
  return r.loaded;
}

void releaseRecord(Record& r, bool force, const std::string& stickyMsg) {
  // A sticky record survives unless the caller forces the release; the caller's message is put
  // before the name so the log tells which function skipped it.
  if (r.sticky && !force) {
    msg1(stickyMsg + r.name);
    return;
  }
  msg1("Unloading sound: " + r.name);
  // The channels are stopped before the handle is disposed of, as they still play from it. The
  // record itself stays, so a later play() can load the audio again.
  for (auto& [ch, p] : r.playing) audio::stop(ch);
  r.playing.clear();
  audio::dispose(r.handle);
  r.handle.reset();
  r.loaded = false;
}

void setRangeVolume(const std::string& type, double v) {
  auto [from, to] = range(type);
  // Channel 0 addresses the master volume, so the loop must not begin below 1, whatever the layout
  // says.
  for (int ch = std::max(1, from); ch <= to; ++ch) audio::setVolume(v, ch);
}

// Switching a type off silences its channels but stops none of them, and play() refuses new
// starts. The stored type volume is untouched, which is how switching it on again finds the level
// to return to.
void enable(const std::string& type, bool on) {
  typeOn(type) = on;
  setRangeVolume(type, on ? typeVolume(type) : 0.0);
}

void computeLayout() {
  auto& s = S();
  const int total = audio::kChannels;
  auto firstFree = [](int nominal) {
    // The clamp keeps the search inside the channels when the counts are large: 40 music channels
    // out of 32 give a nominal start of -7, which becomes 1. If the search finds no free channel,
    // the nominal one is used.
    nominal = std::clamp(nominal, 1, audio::kChannels);
    int ch = audio::findFreeChannel(nominal);
    return ch > 0 ? ch : nominal;
  };
  // The order matters, because the voice start is derived from the music start just found. With 32
  // channels, counts of 6 and 2 and nothing playing, music starts at 32 - 6 + 1 = 27 and voices at
  // 27 - 2 = 25, which leaves 1 to 24 to effects.
  s.layout.firstMusic = firstFree(total - s.musicCount + 1);
  s.layout.firstVoice = firstFree(s.layout.firstMusic - s.voiceCount);
  s.layout.firstEffect = firstFree(1);
}

using engine::arg;
}  // namespace

TableRef Record::toTable() const {
  auto t = Table::make({{"name", name}, {"path", path}, {"baseDir", dirName(baseDir)}, {"soundType", soundType},
                        {"sticky", sticky}, {"altVolume", altVolume}, {"loaded", loaded}});
  // Optional values are set only when present, so the dump shows no made-up zero for a sound that
  // has no interval or was not played yet.
  if (minTweenTime) t->set("minTweenTime", *minTweenTime);
  if (handle) t->set("handle", audio::handleId(handle));
  if (lastTime) t->set("lastTime", *lastTime);
  auto pl = Table::make();
  for (auto& [ch, p] : playing)
    pl->set(ch, Value(Table::make({{"handle", audio::handleId(p.handle)}, {"channel", p.channel}, {"time", p.time},
                                   {"volume", p.volume}})));
  t->set("playing", Value(pl));
  return t;
}

bool add(const std::string& name, const std::string& path, const TableRef& paramsIn) {
  TableRef p = paramsIn ? paramsIn : Table::make();
  // The name is checked before the type, so a taken name gives false even when the new parameters
  // hold an unknown type.
  if (find(name)) {
    warn("Warning: soundMgr.add() - soundMgr.add() name: " + name + " already exists.");
    return false;
  }
  std::string type = p->has("soundType") ? p->get("soundType").toString() : "effect";
  if (!knownType(type)) throw std::invalid_argument("soundMgr.add( " + name + ", ... ) - Unknown soundType: " + type);
  Record r;
  r.name = name;
  r.path = path;
  r.baseDir = io::dirFromValue(p->get("baseDir"), engine::Dir::Resource);
  r.soundType = type;
  if (p->get("minTweenTime").isNumber()) r.minTweenTime = p->num("minTweenTime");
  r.sticky = p->flag("sticky");
  r.altVolume = p->get("altVolume").isNumber() ? p->num("altVolume") : 1;
  // The record is moved into the map before a preload, because load() looks it up by name. A
  // preload that fails only logs a warning; the sound stays registered and play() tries to load it
  // again.
  Record& stored = S().records[name] = std::move(r);
  if (p->flag("preload")) load(stored.name);
  return true;
}

namespace {
void addTyped(const std::string& name, const std::string& path, const TableRef& params, const char* type) {
  TableRef p = params ? params : Table::make();
  // The type overrides any soundType in the parameters. It is written into the caller's own table
  // when one is given, so that table carries the type afterwards.
  p->set("soundType", type);
  add(name, path, p);
}
}  // namespace

void addEffect(const std::string& name, const std::string& path, const TableRef& params) {
  addTyped(name, path, params, "effect");
}
void addVoice(const std::string& name, const std::string& path, const TableRef& params) {
  addTyped(name, path, params, "voice");
}
void addMusic(const std::string& name, const std::string& path, const TableRef& params) {
  addTyped(name, path, params, "music");
}

Value load(const std::string& name) {
  Record* r = find(name);
  // Only a missing record gives false. A failed load is told by its warning and still returns
  // true, so callers that need the outcome must look at the record's loaded field.
  if (!r) return false;
  if (!r->loaded) {
    if (!loadRecord(*r)) {
      warn("Warning: soundMgr.load() - could not load sound " + name + " from " + r->path);
      return true;
    }
    msg1("Loaded " + r->soundType + ": " + name + " (" + num(audio::handleId(r->handle)) + ")");
  }
  return true;
}

Value release(const std::string& name, bool force) {
  Record* r = find(name);
  if (!r) return false;
  if (!r->loaded) return true;
  releaseRecord(*r, force, "soundMgr.release() - Skipping unload of sticky sound: ");
  return Value();
}

void releaseAll(const std::string& releaseType, bool force) {
  for (auto& [n, r] : S().records)
    if (r.loaded && (releaseType.empty() || r.soundType == releaseType))
      releaseRecord(r, force, "soundMgr.releaseAll() - Skipping unload of sticky sound: ");
}

void removeAll() {
  // Playback ends first, then the forced release disposes of the audio of sticky sounds too, and
  // only then are the records dropped. Clearing the map earlier would lose the handles that the
  // release works on.
  stopAll();
  releaseAll({}, true);
  S().records.clear();
}

void stopAll(const std::string& stopType) {
  for (auto& [n, r] : S().records) {
    if (!stopType.empty() && r.soundType != stopType) continue;
    for (auto& [ch, p] : r.playing) audio::stop(ch);
    // Entries are cleared at once here, unlike in stop(). A completion that arrives later finds no
    // entry and just calls the request's own onComplete.
    r.playing.clear();
  }
  if (stopType.empty()) audio::stop(0);
}

Value stop(const std::string& name, const std::string& soundType, bool noRewind) {
  Record* r = find(name);
  if (!r) return false;
  if (!r->loaded) return true;
  if (!soundType.empty() && soundType != r->soundType) return Value();
  // The channel numbers are copied first, since completions erase entries from the playing map and
  // the loop must not depend on it.
  std::vector<int> channels;
  for (auto& [ch, p] : r->playing) channels.push_back(ch);
  // The entries go when each playback's completion arrives.
  for (int ch : channels) {
    // The rewind has to come before the stop, while the channel still belongs to this sound.
    if (!noRewind) audio::rewind(ch);
    audio::stop(ch);
  }
  return Value();
}

Value rewind(const std::string& name, const std::string& soundType) {
  Record* r = find(name);
  if (!r) return false;
  if (!r->loaded) return true;
  if (!soundType.empty() && soundType != r->soundType) return Value();
  // The channels keep playing, so their entries stay: dropping them would let a second copy of a
  // music or voice sound start over the first.
  for (auto& [ch, p] : r->playing) audio::rewind(ch);
  return Value();
}

void mute(bool isMuted, std::optional<double> fadeTime) {
  auto& s = S();
  if (isMuted == s.isMuted) return;
  if (!isMuted && !s.savedVolume) return;
  // A missing, zero, negative or non-finite time means an immediate change. Otherwise the time is
  // rounded to whole milliseconds for the channel fades, so 499.6 becomes 500.
  bool fade = fadeTime && std::isfinite(*fadeTime) && *fadeTime > 0;
  int ms = fade ? static_cast<int>(std::lround(*fadeTime)) : 0;
  // A timer left from an earlier fading mute must go first, or it would silence the master after
  // the sound was switched on again.
  if (s.muteTimer) {
    mirn::timer::cancel(s.muteTimer);
    s.muteTimer.reset();
  }
  if (isMuted) {
    s.savedVolume = s.global;
    // The channels are turned down but their entries keep the volume they were started with, which
    // is what unmuting returns them to.
    for (auto& [n, r] : s.records)
      for (auto& [ch, p] : r.playing) fade ? audio::fade(ch, ms, 0) : audio::setVolume(0, ch);
    // With a fade the master stays up until the fades are over; setting it to 0 now would cut them
    // off at once.
    if (fade) s.muteTimer = mirn::timer::performWithDelay(*fadeTime, std::function<void()>([] {
      S().muteTimer.reset();
      audio::setVolume(0, 0);
    }));
    else audio::setVolume(0, 0);
    s.isMuted = true;
    return;
  }
  // Unmuting also drops a master silence still waiting for the end of the mute's fade.
  audio::setVolume(*s.savedVolume, 0);
  s.savedVolume.reset();
  for (auto& [n, r] : s.records)
    for (auto& [ch, p] : r.playing) fade ? audio::fade(ch, ms, p.volume) : audio::setVolume(p.volume, ch);
  s.isMuted = false;
}

void setVolume(double v, const std::string& volType) {
  // NaN and infinities become full volume, and other values are limited to 0 to 1, so 1.5 gives 1
  // and -0.2 gives 0.
  v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
  auto& s = S();
  if (volType.empty()) {
    s.global = v;
    audio::setVolume(v, 0);
    msg1("soundMgr.setVolume() - Global Volume == " + num(v));
    return;
  }
  if (!knownType(volType)) {
    warn("Warning: soundMgr.setVolume() - Unknown volume type: " + volType);
    return;
  }
  typeVolume(volType) = v;
  // The master volume carries the global factor; the channels get the type's share only.
  setRangeVolume(volType, v);
  if (volType == "effect") msg1("soundMgr.setVolume() - Effect Volume == " + num(v));
  if (volType == "music") msg1("soundMgr.setVolume() - Music Volume == " + num(v));
}

void enableSFX(bool on) { enable("effect", on); }
void enableVoice(bool on) { enable("voice", on); }
void enableMusic(bool on) { enable("music", on); }

void setMaxChannels(int music, int voice) {
  auto& s = S();
  // At least one channel is kept for music and for voices, so zero or negative counts act as 1.
  s.musicCount = std::max(1, music);
  s.voiceCount = std::max(1, voice);
  computeLayout();
  msg1("soundMgr.setMaxChannels() - firstEffectChannel == " + num(s.layout.firstEffect));
  msg1("soundMgr.setMaxChannels() - firstVoiceChannel  == " + num(s.layout.firstVoice));
  msg1("soundMgr.setMaxChannels() - firstMusicChannel  == " + num(s.layout.firstMusic));
}

// The argument is ignored and the layout stays as it is; the call only logs where to go instead.
void setMaxMusicChannels(int) {
  warn("WARNING: soundMgr.setMaxMusicChannels( max ) superceded by: soundMgr.setMaxChannels( music, voice )");
  warn("WARNING: Please call setMaxChannels( music, voice ) instead.");
}

void setDebugLevel(int level) {
  auto& s = S();
  s.debug = level;
  if (level > 0) {
    engine::logLine("firstEffectChannel == " + num(s.layout.firstEffect));
    engine::logLine("firstVoiceChannel  == " + num(s.layout.firstVoice));
    engine::logLine("firstMusicChannel  == " + num(s.layout.firstMusic));
  }
}

void dump(const std::string& name) {
  // A name without a record, normally the default empty one, falls through to a dump of all the
  // records.
  if (Record* r = find(name)) {
    tbl::print_r(Value(r->toTable()));
    return;
  }
  auto all = Table::make();
  for (auto& [n, r] : S().records) all->set(n, Value(r.toTable()));
  tbl::print_r(Value(all));
}

void stopListener() {
  auto& s = S();
  if (s.listener.isNil()) return;
  ignore("onSound", s.listener);
  // The nil value marks the listener as removed, so a second call does nothing. play() can still
  // be called directly.
  s.listener = Value();
}

int play(const TableRef& event) {
  auto& s = S();
  if (!event) return 0;
  if (s.debug > 1) tbl::dump(event);
  std::string name = event->get("sound").toString();
  Record* r = find(name);
  if (!r) {
    warn("Warning: soundMgr 'onSound' Listener - No record for sound " + name + " found?");
    return 0;
  }
  const std::string type = r->soundType;
  if (!typeOn(type)) {
    if (type == "effect") msg2("onSound() - Received 'effect' event, but effects are disabled.");
    if (type == "music") msg2("onSound() - Received 'music' event, but music is disabled.");
    return 0;
  }
  if (!r->loaded) {
    if (!loadRecord(*r)) {
      warn("Warning: soundMgr 'onSound' Listener - Could not load sound " + name + " from " + r->path);
      return 0;
    }
    msg1("Late loaded " + type + ": " + name + " (" + num(audio::handleId(r->handle)) + ")");
  }
  double now = engine::nowMs();
  // The interval runs from the last accepted time. With 100 ms and a start at 5000, a request at
  // 5060 is refused and leaves lastTime alone, while one at 5100 passes because 100 is not less
  // than 100.
  if (r->minTweenTime && r->lastTime && now - *r->lastTime < *r->minTweenTime) {
    msg2("Times:  cur / minTween / last ==> " + num(now) + " / " + num(*r->minTweenTime) + " / " + num(*r->lastTime));
    msg1("Warning: soundMgr 'onSound' Listener - Tried to play " + name + " too soon (minTweenTime == " +
         num(*r->minTweenTime) + " ms).  Skipping.");
    return 0;
  }
  r->lastTime = now;

  const Layout& l = s.layout;
  int ch = 0;
  if (type == "music") {
    ch = audio::findFreeChannel(l.firstMusic);
  } else if (type == "voice") {
    ch = audio::findFreeChannel(l.firstVoice);
    // The search runs upward from the type's first channel and may find one that belongs to the
    // next type. With music from 29, a result of 30 means voices 25 to 28 are all taken, so the
    // request is refused.
    if (ch >= l.firstMusic) {
      msg1("Warning: soundMgr 'onSound' Listener - No more voice channels available!");
      return 0;
    }
  } else {
    ch = audio::findFreeChannel(l.firstEffect);
    if (ch >= l.firstVoice) {
      warn("Warning: soundMgr 'onSound' Listener - No more effect channels available!");
      return 0;
    }
  }
  if (ch <= 0) return 0;
  // Music and voice sounds play one copy at a time, while effects may overlap. A completion must
  // therefore erase its entry, or the sound could not start again.
  if (type != "effect" && !r->playing.empty()) {
    warn("Warning: soundMgr 'onSound' Listener - Tried to play " + name +
         " (music or voice) and it is already playing.  Skipping.");
    return 0;
  }

  // The global volume is left out because the master applies it. An altVolume of 2 with a type
  // volume of 0.75 gives 1.5, which is limited to 1.
  double vol = std::clamp(r->altVolume * typeVolume(type), 0.0, 1.0);
  audio::setVolume(vol, ch);
  audio::PlayOptions o;
  o.channel = ch;
  o.loops = event->get("loops").asInt(0);
  o.duration = event->get("duration").asInt(0);
  o.fadeinMs = event->get("fadein").asInt(0);
  unsigned long long serial = ++s.serial;
  Value onComplete = event->get("onComplete");
  // The callback captures the name and not the record pointer, because removeAll() may have
  // destroyed the record by the time it runs.
  o.onCompleteFn = [name, ch, serial, onComplete](const audio::AudioEvent& ev) {
    if (Record* rec = find(name)) {
      auto it = rec->playing.find(ch);
      // If start 7 on channel 5 completes after start 9 has taken that channel, the serials differ
      // and the newer entry stays.
      if (it != rec->playing.end() && it->second.serial == serial) rec->playing.erase(it);
    }
    if (onComplete.isFunction()) onComplete(Value(ev.table()));
  };
  int played = audio::play(r->handle, o);
  // A result of 0 means nothing started, so no entry is written and the sound does not count as
  // playing.
  if (played == 0) return 0;
  r->playing[played] = Playing{r->handle, played, now, vol, serial};
  return played;
}

// The pointer is null for an unknown name and must not be kept across removeAll().
const Record* record(const std::string& name) { return find(name); }
const Layout& layout() { return S().layout; }
double volume(const std::string& volType) { return volType.empty() ? S().global : typeVolume(volType); }
bool enabled(const std::string& soundType) { return typeOn(soundType); }
bool muted() { return S().isMuted; }

// Binding a function by its address loses its C++ default arguments, so setVolume and
// setMaxChannels hand theirs over again here.
TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"add", bind::fn(add)},
      {"addEffect", bind::fn(addEffect)},
      {"addVoice", bind::fn(addVoice)},
      {"addMusic", bind::fn(addMusic)},
      {"load", bind::fn(load)},
      {"release", bind::fn(release)},
      {"releaseAll", bind::fn(releaseAll)},
      {"removeAll", bind::fn(removeAll)},
      {"stopAll", bind::fn(stopAll)},
      {"stop", bind::fn(stop)},
      {"rewind", bind::fn(rewind)},
      {"mute", bind::fn(mute)},
      {"setVolume", bind::fn(setVolume, kFullVolume, std::string())},
      {"enableSFX", bind::fn(enableSFX)},
      {"enableVoice", bind::fn(enableVoice)},
      {"enableMusic", bind::fn(enableMusic)},
      {"setMaxChannels", bind::fn(setMaxChannels, kDefaultChannels, kDefaultChannels)},
      {"setMaxMusicChannels", bind::fn(setMaxMusicChannels)},
      {"setDebugLevel", bind::fn(setDebugLevel)},
      {"dump", bind::fn(dump)},
      {"stopListener", bind::fn(stopListener)},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/soundMgr", [] {
  auto& s = S();
  // The old listener and timer are taken off while the state still knows them. After the reset
  // they could not be reached: each request would be handled twice, and an old mute could silence
  // the new state.
  if (!s.listener.isNil()) ignore("onSound", s.listener);
  if (s.muteTimer) mirn::timer::cancel(s.muteTimer);
  s = State{};
  computeLayout();
  s.listener = Value(engine::fn([](const Args& a) {
    // An event without a table as its first argument is ignored, and the channel that play()
    // returns is not passed on.
    if (!a.empty() && a[0].isTable()) play(a[0].table());
  }));
  listen("onSound", s.listener);
  TableRef t = moduleTable();
  kit()->set("soundMgr", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::soundMgr
