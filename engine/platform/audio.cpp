// SDL2_mixer behind the numbered-channel model. The mixer thread only ever touches two atomics
// per channel and postToLoop; everything else lives on the loop's thread.
#include "engine/platform/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine::audio {

struct Sound {
  double id = 0;
  std::string path;
  bool stream = false;
  Mix_Chunk* chunk = nullptr;
  double durationMs = 0;
  bool pending = false;  // loaded while decoding was deferred: decoded at first use
  ~Sound() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

namespace {

struct Playback {
  int channel = 0;
  AudioRef handle;
  int loops = 0;
  int duration = 0;
  Value onComplete;
  std::function<void(const AudioEvent&)> onCompleteFn;
  // On the virtual clock a playback ends on the loop's clock, after its decoded length: the
  // mixer repeats it and the loop halts it, so a run lasts as long in loop time on any machine.
  bool loopTimed = false;
  double lengthMs = 0;   // 0: for ever
  double startMs = 0;    // loop time it started (moved on by pauses)
  double pausedAt = -1;  // loop time it was paused; -1 while playing
};

struct VolumeFade {
  double from = 0, to = 0, startMs = 0, ms = 0;
};

// Written by the loop before it starts or halts a channel, read by the mixer's callback.
std::atomic<uint64_t> gChannelPlay[kChannels];
std::atomic<bool> gChannelStopping[kChannels];
// The endings the mixer reported whose completion has not reached the loop yet, with whether
// each was a natural end: shutdown delivers them itself, as it found them.
std::mutex gEndedMutex;
std::map<uint64_t, bool> gEnded;

struct AudioState {
  bool open = false;
  bool closing = false;  // inside shutdown: nothing opens the device again
  bool failedOnce = false;
  int stage = 0;
  int reserved = 0;
  double master = 1;
  double volume[kChannels + 1];
  std::map<int, VolumeFade> fades;  // channel -> fade in progress
  std::map<uint64_t, Playback> playbacks;
  uint64_t playSeq = 0;
  double soundSeq = 0;
  bool deferDecoding = false;
  std::vector<std::weak_ptr<Sound>> waiting;  // loaded while deferring, maybe not decoded yet
  int freq = 44100, channels = 2, bytesPerSample = 2;

  AudioState() { std::fill(std::begin(volume), std::end(volume), 1.0); }
  ~AudioState() {
    // At exit the loop may already be gone: the mixer must not report into it.
    if (open) {
      Mix_ChannelFinished(nullptr);
      Mix_HaltChannel(-1);
      Mix_CloseAudio();
    }
  }
};

AudioState& A() {
  static AudioState s;
  return s;
}

void deliver(uint64_t id, bool completed);

// Runs on the mixer's thread (or inside a halt on the loop's thread, with the mixer locked):
// no mixer calls here, only the hand-over to the loop.
void onChannelDone(int mixChannel) {
  if (mixChannel < 0 || mixChannel >= kChannels) return;
  uint64_t id = gChannelPlay[mixChannel].exchange(0);
  bool stopped = gChannelStopping[mixChannel].exchange(false);
  if (id == 0) return;  // a rewind's restart, or already reported
  {
    std::lock_guard<std::mutex> lock(gEndedMutex);
    gEnded[id] = !stopped;
  }
  postToLoop([id, stopped] { deliver(id, !stopped); });
}

void deliver(uint64_t id, bool completed) {
  auto& a = A();
  {
    std::lock_guard<std::mutex> lock(gEndedMutex);
    gEnded.erase(id);
  }
  auto it = a.playbacks.find(id);
  if (it == a.playbacks.end()) return;
  Playback pb = std::move(it->second);
  a.playbacks.erase(it);
  AudioEvent ev{pb.channel, pb.handle, completed};
  if (pb.onCompleteFn) {
    try {
      pb.onCompleteFn(ev);
    } catch (const std::exception& e) {
      reportCallbackError("audio completion", e.what());
    } catch (...) {
      reportCallbackError("audio completion", "unknown exception");
    }
  }
  if (!pb.onComplete.isNil()) callListener(pb.onComplete, ev.table(), "audio");
}

bool validChannel(int ch) { return ch >= 1 && ch <= kChannels; }

void apply(int ch) {
  auto& a = A();
  if (!a.open) return;
  double v = std::clamp(a.volume[ch] * a.master, 0.0, 1.0);
  Mix_Volume(ch - 1, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

void applyAll() {
  for (int ch = 1; ch <= kChannels; ++ch) apply(ch);
}

// Ends the loop-timed playbacks whose length has passed on the loop's clock.
void endLoopTimed(double now) {
  auto& a = A();
  std::vector<uint64_t> due;
  for (auto& [id, pb] : a.playbacks)
    if (pb.loopTimed && pb.lengthMs > 0 && pb.pausedAt < 0 && now - pb.startMs >= pb.lengthMs &&
        gChannelPlay[pb.channel - 1] == id)
      due.push_back(id);
  for (uint64_t id : due) {
    int m = a.playbacks[id].channel - 1;
    gChannelPlay[m] = 0;  // the halt reports nothing; the completion is delivered here
    Mix_HaltChannel(m);
    deliver(id, true);
  }
}

void stepFades(double now) {
  auto& a = A();
  endLoopTimed(now);
  for (auto it = a.fades.begin(); it != a.fades.end();) {
    auto& f = it->second;
    double t = f.ms > 0 ? std::clamp((now - f.startMs) / f.ms, 0.0, 1.0) : 1.0;
    a.volume[it->first] = f.from + (f.to - f.from) * t;
    apply(it->first);
    if (t >= 1) it = a.fades.erase(it);
    else ++it;
  }
}

double clampVolume(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; }

// Halts a channel so that its completion reports a stop.
void haltAsStopped(int ch) {
  gChannelStopping[ch - 1] = true;
  Mix_HaltChannel(ch - 1);
}

// The channels whose current playback is of handle, as a list the caller may halt or restart
// them from.
std::vector<int> channelsPlaying(const AudioRef& handle) {
  std::vector<int> channels;
  for (auto& [id, pb] : A().playbacks)
    if (pb.handle == handle && gChannelPlay[pb.channel - 1] == id) channels.push_back(pb.channel);
  return channels;
}

AudioRef load(const std::string& name, Dir dir, bool stream) {
  const char* what = stream ? "audio.loadStream" : "audio.loadSound";
  if (name.empty()) {
    logLine(std::string(what) + ": no file name given");
    return nullptr;
  }
  std::string path = pathFor(name, dir);
  if (!isRegularFile(path)) {
    logLine(std::string(what) + ": file not found: " + path);
    return nullptr;
  }
  if (!init()) {
    logLine(std::string(what) + ": no audio device, cannot load " + path);
    return nullptr;
  }
  auto& a = A();
  if (a.deferDecoding) {
    auto s = std::make_shared<Sound>();
    s->id = ++a.soundSeq;
    s->path = path;
    s->stream = stream;
    s->pending = true;
    a.waiting.push_back(s);
    return s;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    logLine(std::string(what) + ": cannot decode " + path + ": " + Mix_GetError());
    return nullptr;
  }
  auto s = std::make_shared<Sound>();
  s->id = ++a.soundSeq;
  s->path = path;
  s->stream = stream;
  s->chunk = chunk;
  double bytesPerMs = a.freq * a.channels * a.bytesPerSample / 1000.0;
  s->durationMs = bytesPerMs > 0 ? chunk->alen / bytesPerMs : 0;
  return s;
}

// Decodes a sound whose decoding was deferred; false when it cannot be (diagnostic).
bool decodePending(Sound& s) {
  if (!s.pending) return s.chunk != nullptr;
  const char* what = s.stream ? "audio.loadStream" : "audio.loadSound";
  if (!init()) {  // still waiting: decoded once a device is open again
    logLine(std::string(what) + ": no audio device, cannot load " + s.path);
    return false;
  }
  s.pending = false;
  s.chunk = Mix_LoadWAV(s.path.c_str());
  if (!s.chunk) {
    logLine(std::string(what) + ": cannot decode " + s.path + ": " + Mix_GetError());
    return false;
  }
  auto& a = A();
  double bytesPerMs = a.freq * a.channels * a.bytesPerSample / 1000.0;
  s.durationMs = bytesPerMs > 0 ? s.chunk->alen / bytesPerMs : 0;
  return true;
}

}  // namespace

TableRef AudioEvent::table() const {
  return Table::make({{"name", "audio"}, {"channel", channel}, {"handle", handleId(handle)}, {"completed", completed}});
}

bool init() {
  auto& a = A();
  if (a.open) return true;
  if (a.closing) return false;
  // A machine without a sound device still plays silently on SDL's dummy driver, so songs
  // keep their length and their completions (the game ends when its song does).
  auto openDevice = [&]() -> bool {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    int want = MIX_INIT_MP3 | MIX_INIT_OGG;
    int got = Mix_Init(want);
    if ((got & want) != want && !a.failedOnce)
      logLine(std::string("audio: some decoders are missing (MP3/OGG): ") + Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  };
  if (!openDevice()) {
    const char* drv = SDL_getenv("SDL_AUDIODRIVER");
    std::string why = SDL_GetError();
    bool retried = false;
    if (!drv || std::string(drv) != "dummy") {
      logLine("audio: no sound device (" + why + "); playing silently");
      SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
      retried = openDevice();
    }
    if (!retried) {
      if (!a.failedOnce) logLine(std::string("audio: cannot open the audio device: ") + SDL_GetError());
      a.failedOnce = true;
      return false;
    }
  }
  Uint16 format = 0;
  Mix_QuerySpec(&a.freq, &format, &a.channels);
  a.bytesPerSample = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8);
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(a.reserved);
  for (int i = 0; i < kChannels; ++i) {
    gChannelPlay[i] = 0;
    gChannelStopping[i] = false;
  }
  Mix_ChannelFinished(onChannelDone);
  a.open = true;
  applyAll();
  if (!a.stage) a.stage = addFrameStage(stages::kAudio, "audio", stepFades);
  return true;
}

void shutdown() {
  auto& a = A();
  if (!a.open) return;
  a.closing = true;
  stop(0);
  Mix_ChannelFinished(nullptr);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  a.open = false;
  a.fades.clear();
  a.reserved = 0;
  a.master = 1;
  std::fill(std::begin(a.volume), std::end(a.volume), 1.0);
  // Every playback gets its completion now: the ones queued for the loop would be lost with a
  // new start of it, or come to a closed device. A natural end the mixer reported stays one;
  // every other playback was stopped. Completions that try to play again are refused.
  std::map<uint64_t, bool> ended;
  {
    std::lock_guard<std::mutex> lock(gEndedMutex);
    ended.swap(gEnded);
  }
  while (!a.playbacks.empty()) {
    uint64_t id = a.playbacks.begin()->first;
    auto e = ended.find(id);
    deliver(id, e != ended.end() && e->second);
  }
  for (int i = 0; i < kChannels; ++i) gChannelPlay[i] = 0;
  a.closing = false;
}

bool isOpen() { return A().open; }

void deferDecoding(bool on) {
  auto& a = A();
  a.deferDecoding = on;
  if (on) return;
  auto waiting = std::move(a.waiting);
  a.waiting.clear();
  for (auto& w : waiting)
    if (auto s = w.lock()) decodePending(*s);
}

AudioRef loadSound(const std::string& name, Dir dir) { return load(name, dir, false); }
AudioRef loadStream(const std::string& name, Dir dir) { return load(name, dir, true); }

void dispose(const AudioRef& handle) {
  if (handle) handle->pending = false;  // never decoded: nothing to free
  if (!handle || !handle->chunk) return;
  auto& a = A();
  if (a.open)
    for (int ch : channelsPlaying(handle)) haltAsStopped(ch);
  Mix_FreeChunk(handle->chunk);
  handle->chunk = nullptr;
}

bool isLoaded(const AudioRef& handle) { return handle && (handle->pending ? decodePending(*handle) : handle->chunk != nullptr); }
bool isStream(const AudioRef& handle) { return handle && handle->stream; }
double handleId(const AudioRef& handle) { return handle ? handle->id : 0; }
double getDuration(const AudioRef& handle) { return isLoaded(handle) ? handle->durationMs : 0; }

int play(const AudioRef& handle, const PlayOptions& opts) {
  if (!isLoaded(handle)) {
    logLine(handle ? "audio.play: the sound was disposed" : "audio.play: no sound given");
    return 0;
  }
  if (A().closing) {
    logLine("audio.play: the audio is shutting down");
    return 0;
  }
  if (!init()) return 0;
  auto& a = A();
  int ch = opts.channel;
  if (ch == 0) {
    ch = findFreeChannel(0);
    if (ch == 0) {
      logLine("audio.play: no free channel");
      return 0;
    }
  }
  if (!validChannel(ch)) {
    logLine("audio.play: no channel " + std::to_string(ch) + " (channels are 1 to " + std::to_string(kChannels) + ")");
    return 0;
  }
  int m = ch - 1;
  if (Mix_Playing(m)) haltAsStopped(ch);
  gChannelStopping[m] = false;
  a.fades.erase(ch);
  uint64_t id = ++a.playSeq;
  int loops = opts.loops < 0 ? -1 : opts.loops;
  Playback pb{ch, handle, loops, std::max(0, opts.duration), opts.onComplete, opts.onCompleteFn};
  if (loopConfig().virtualClock) {
    pb.loopTimed = true;
    pb.startMs = nowMs();
    double whole = loops < 0 ? 0 : handle->durationMs * (loops + 1);
    pb.lengthMs = pb.duration > 0 ? (whole > 0 ? std::min<double>(pb.duration, whole) : pb.duration) : whole;
    if (pb.lengthMs <= 0 && loops >= 0) pb.lengthMs = 1;  // an empty sound still ends
  }
  bool loopTimed = pb.loopTimed;
  a.playbacks[id] = std::move(pb);
  gChannelPlay[m] = id;
  apply(ch);
  int ticks = opts.duration > 0 && !loopTimed ? opts.duration : -1;
  int mixLoops = loopTimed ? -1 : loops;
  int r = opts.fadeinMs > 0 ? Mix_FadeInChannelTimed(m, handle->chunk, mixLoops, opts.fadeinMs, ticks)
                            : Mix_PlayChannelTimed(m, handle->chunk, mixLoops, ticks);
  if (r < 0) {
    gChannelPlay[m] = 0;
    a.playbacks.erase(id);
    logLine(std::string("audio.play: cannot play ") + handle->path + ": " + Mix_GetError());
    return 0;
  }
  return ch;
}

int findFreeChannel(int startChannel) {
  auto& a = A();
  int from = startChannel <= 0 ? a.reserved + 1 : startChannel;
  for (int ch = std::max(1, from); ch <= kChannels; ++ch)
    if (!a.open || !Mix_Playing(ch - 1)) return ch;
  return 0;
}

int reserveChannels(int n) {
  auto& a = A();
  a.reserved = std::clamp(n, 0, kChannels);
  if (a.open) Mix_ReserveChannels(a.reserved);
  return a.reserved;
}

int reservedChannels() { return A().reserved; }

void stop(int channel) {
  if (!A().open) return;
  if (channel == 0) {
    for (int ch = 1; ch <= kChannels; ++ch)
      if (Mix_Playing(ch - 1)) haltAsStopped(ch);
    return;
  }
  if (!validChannel(channel)) return;
  if (Mix_Playing(channel - 1)) haltAsStopped(channel);
}

namespace {
// The playback now on a channel, or nullptr.
Playback* playbackOn(int ch) {
  auto& a = A();
  auto it = a.playbacks.find(gChannelPlay[ch - 1]);
  return it == a.playbacks.end() ? nullptr : &it->second;
}
// Keeps the loop-timed playbacks' clocks in step with pausing and resuming.
void notePause(int channel, bool paused) {
  double now = nowMs();
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (channel != 0 && ch != channel) continue;
    Playback* pb = playbackOn(ch);
    if (!pb || !pb->loopTimed || !Mix_Playing(ch - 1)) continue;
    if (paused && pb->pausedAt < 0) pb->pausedAt = now;
    if (!paused && pb->pausedAt >= 0) {
      pb->startMs += now - pb->pausedAt;
      pb->pausedAt = -1;
    }
  }
}
}  // namespace

void pause(int channel) {
  if (!A().open || (channel != 0 && !validChannel(channel))) return;
  notePause(channel, true);
  Mix_Pause(channel == 0 ? -1 : channel - 1);
}

void resume(int channel) {
  if (!A().open || (channel != 0 && !validChannel(channel))) return;
  notePause(channel, false);
  Mix_Resume(channel == 0 ? -1 : channel - 1);
}

void fadeOut(int channel, int ms) {
  if (!A().open) return;
  if (ms <= 0) {
    stop(channel);
    return;
  }
  for (int ch = 1; ch <= kChannels; ++ch) {
    if ((channel != 0 && ch != channel) || !Mix_Playing(ch - 1)) continue;
    gChannelStopping[ch - 1] = true;
    Mix_FadeOutChannel(ch - 1, ms);
  }
}

void fade(int channel, int ms, double volume) {
  auto& a = A();
  if (channel != 0 && !validChannel(channel)) return;
  volume = clampVolume(volume);
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (channel != 0 && ch != channel) continue;
    if (ms <= 0) {
      a.fades.erase(ch);
      a.volume[ch] = volume;
      apply(ch);
    } else {
      a.fades[ch] = VolumeFade{a.volume[ch], volume, nowMs(), static_cast<double>(ms)};
    }
  }
}

bool rewind(int channel) {
  auto& a = A();
  if (!a.open || !validChannel(channel)) return false;
  int m = channel - 1;
  if (!Mix_Playing(m)) return false;
  // Taking the id first makes the halt below report nothing.
  uint64_t id = gChannelPlay[m].exchange(0);
  auto it = a.playbacks.find(id);
  if (id == 0 || it == a.playbacks.end()) return false;  // it ended just now; its completion is on its way
  bool paused = Mix_Paused(m);
  bool stopping = gChannelStopping[m];
  Mix_HaltChannel(m);
  Playback& pb = it->second;
  gChannelStopping[m] = stopping;
  gChannelPlay[m] = id;
  if (pb.loopTimed) {
    pb.startMs = nowMs();
    pb.pausedAt = paused ? pb.startMs : -1;
  }
  int ticks = pb.duration > 0 && !pb.loopTimed ? pb.duration : -1;
  if (Mix_PlayChannelTimed(m, pb.handle->chunk, pb.loopTimed ? -1 : pb.loops, ticks) < 0) {
    gChannelPlay[m] = 0;
    postToLoop([id] { deliver(id, false); });
    return false;
  }
  if (paused) Mix_Pause(m);
  return true;
}

bool rewind(const AudioRef& handle) {
  if (!handle) return false;
  bool any = false;
  for (int ch : channelsPlaying(handle)) any = rewind(ch) || any;
  return any;
}

bool isChannelActive(int channel) { return A().open && validChannel(channel) && Mix_Playing(channel - 1); }
bool isChannelPaused(int channel) { return isChannelActive(channel) && Mix_Paused(channel - 1); }
bool isChannelPlaying(int channel) { return isChannelActive(channel) && !Mix_Paused(channel - 1); }

void setVolume(double volume, int channel) {
  auto& a = A();
  volume = clampVolume(volume);
  if (channel == 0) {
    a.master = volume;
    applyAll();
    return;
  }
  if (!validChannel(channel)) {
    logLine("audio.setVolume: no channel " + std::to_string(channel));
    return;
  }
  a.fades.erase(channel);
  a.volume[channel] = volume;
  apply(channel);
}

double getVolume(int channel) {
  auto& a = A();
  if (channel == 0) return a.master;
  return validChannel(channel) ? a.volume[channel] : 0;
}

size_t activePlaybacks() { return A().playbacks.size(); }

}  // namespace engine::audio
