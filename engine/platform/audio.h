// Sound playback on SDL2_mixer: 32 channels numbered 1..32, sounds loaded whole or "streamed",
// per-channel and master volume, fades, pause/resume, rewind, and completion callbacks that
// always run on the event loop (the mixer reports endings on its own audio thread; they are
// queued with postToLoop).
//
// Streams: SDL_mixer has a single music stream, which would allow one song at a time and keep it
// off the numbered channels. A stream is therefore decoded into memory when it is loaded, like
// a whole sound, and plays on an ordinary channel: several streams can play at once and every
// channel operation (volume, fade, pause, stop, rewind, completion) works the same for both.
// The price is memory: a decoded minute of 44.1 kHz stereo takes about 10 MB.
//
// Volumes: each channel keeps its own volume and the master volume is kept apart; the mixer is
// given perChannel * master, so the master factor is applied exactly once.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace engine::audio {

constexpr int kChannels = 32;

struct Sound;
using AudioRef = std::shared_ptr<Sound>;

// What a completion callback receives; `table()` gives the event form
// {name="audio", channel, handle (the handle's id), completed}.
struct AudioEvent {
  int channel = 0;
  AudioRef handle;
  bool completed = false;  // true for a natural end, false for a stop, fade-out or dispose
  TableRef table() const;
};

struct PlayOptions {
  int channel = 0;      // 1..32; 0 takes findFreeChannel(0)
  int loops = 0;        // repeats after the first play; -1 repeats for ever
  int fadeinMs = 0;
  int duration = 0;     // ms to play at most; 0 plays it all
  Value onComplete;     // a function or listener table, called with the event table
  std::function<void(const AudioEvent&)> onCompleteFn;
};

// Opens the audio device (done on first use by the loaders). false when no device opens.
bool init();
// Stops everything and closes the device; volumes and reserved channels return to their
// defaults. Handles stay safe to hold. Every playback's completion runs before it returns
// (completed=false, unless the sound had just ended by itself), none is left for the loop, and
// a completion that asks to play or load again meanwhile is refused.
void shutdown();
bool isOpen();

// Loads a file of an app directory (WAV, MP3, OGG). A missing or undecodable file writes a
// diagnostic and gives nullptr.
AudioRef loadSound(const std::string& name, Dir dir = Dir::Resource);
AudioRef loadStream(const std::string& name, Dir dir = Dir::Resource);
// While on, sounds loaded are only checked to exist and decoded at first use (play, duration,
// isLoaded); turning it off decodes every one still waiting. For start-up: what the first frame
// does not play is decoded after it. A file that then fails to decode plays nothing
// (diagnostic), as an unloaded sound.
void deferDecoding(bool on);
// Stops the channels playing it (their completions report completed=false), then frees it.
void dispose(const AudioRef& handle);
bool isLoaded(const AudioRef& handle);
bool isStream(const AudioRef& handle);
double handleId(const AudioRef& handle);  // the number the event table carries; 0 for none
// Length of one pass in ms; 0 for a null or disposed handle.
double getDuration(const AudioRef& handle);

// Plays on the chosen channel (a busy one is stopped first, reporting completed=false) or on
// the first free one. Returns the channel, or 0 when nothing could play.
int play(const AudioRef& handle, const PlayOptions& opts = {});

// The first channel at or after startChannel that is neither playing nor paused; 0 when none.
// startChannel 0 (or below) starts after the reserved channels.
int findFreeChannel(int startChannel = 0);
// Channels 1..n are left out of automatic channel choice. Returns the number reserved.
int reserveChannels(int n);
int reservedChannels();

// Channel 0 means every channel.
void stop(int channel = 0);
void pause(int channel = 0);
void resume(int channel = 0);
// Fades a playing channel out over ms and then stops it (completed=false).
void fadeOut(int channel, int ms);
// Moves a channel's volume (0 = every channel's) to `volume` over ms, leaving it playing.
void fade(int channel, int ms, double volume);
// Starts the channel's sound again from the beginning; it keeps playing (or stays paused) and
// no completion is reported. false when the channel is idle.
bool rewind(int channel);
// Rewinds every channel playing the handle; false when none was.
bool rewind(const AudioRef& handle);

bool isChannelPlaying(int channel);  // playing and not paused
bool isChannelActive(int channel);   // playing or paused
bool isChannelPaused(int channel);

// volume 0..1 (clamped). Channel 0 sets the master volume.
void setVolume(double volume, int channel = 0);
double getVolume(int channel = 0);

// Playbacks whose completion has not yet been delivered on the loop.
size_t activePlaybacks();

}  // namespace engine::audio
