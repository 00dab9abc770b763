// Playback on SDL's dummy audio driver with real decoded files: the mixer runs in real time, so
// the loop is advanced while small real sleeps let the sounds play out.
#include "engine/platform/audio.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/platform/files.h"
#include "engine/core/loop.h"
#include "support/log_capture.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // designated initialisers leave the rest defaulted

using namespace engine;
namespace audio = engine::audio;

namespace {

// Polls `pred` while stepping the loop one 30 fps frame (33.3 ms) for about 3 ms of real sleep, so
// loop time runs up to about ten times faster than real time. The limit is in real milliseconds.
// `pred` is tested before the limit, so a condition that already holds returns true without
// advancing at all.
bool runReal(const std::function<bool()>& pred, double maxRealMs) {
  auto begin = std::chrono::steady_clock::now();
  while (!pred()) {
    if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() > maxRealMs) return false;
    advance(1000.0 / 30);
    // The mixer works in real time, so it needs real time between the steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return true;
}

// The sound files are made once for the whole suite, while the loop and the audio device start
// afresh for each test. Tests must therefore leave the files in `scratch` as they are, but may
// leave sounds playing: TearDown's shutdown ends them.
class Audio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The final 0 keeps a driver already chosen in the environment. It has to be set before
    // audio::init() opens the device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string base = std::string(ZV_BUILD_DIR) + "/test-scratch";
    makeDirectories(base);
    // mkdtemp writes the generated name over the six X's in place, so it needs this string's own
    // writable buffer; afterwards `tmpl` holds the real path.
    std::string tmpl = base + "/audio-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    scratch = tmpl;
    // Gives 0 only when the command succeeds. A machine without sox or lame thus fails here in the
    // set-up, not later in a puzzling playback check.
    auto sh = [](const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); };
    ASSERT_EQ(sh("sox -n -r 22050 -c 1 " + scratch + "/short.wav synth 0.3 sine 440"), 0);
    ASSERT_EQ(sh("sox -n -r 44100 -c 2 " + scratch + "/long.wav synth 20 sine 330"), 0);
    ASSERT_EQ(sh("sox -n -r 44100 -c 2 " + scratch + "/tone.wav synth 0.5 sine 550"), 0);
    ASSERT_EQ(sh("lame --quiet " + scratch + "/tone.wav " + scratch + "/tone.mp3"), 0);
    // The file exists and has a sound's extension, so a load can only fail on its contents, unlike
    // the load of a missing file.
    writeFileAtomic(scratch + "/noise.wav", "this is not audio at all");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(scratch); }
  void SetUp() override {
    setDirectories(scratch, scratch + "/docs", scratch + "/tmp");
    initLoop({.fps = 30, .virtualClock = true});
    ASSERT_TRUE(audio::init());
  }
  void TearDown() override { audio::shutdown(); }
  static std::string scratch;
};
std::string Audio::scratch;

TEST_F(Audio, NaturalEndReportsCompletedOnTheLoopThread) {
  auto shortWav = audio::loadSound("short.wav");
  auto mp3 = audio::loadStream("tone.mp3");
  ASSERT_NE(shortWav, nullptr);
  ASSERT_NE(mp3, nullptr);
  EXPECT_TRUE(audio::isStream(mp3));
  // short.wav is 0.3 s of sine, hence 300 ms.
  EXPECT_NEAR(audio::getDuration(shortWav), 300, 5);
  EXPECT_NEAR(audio::getDuration(mp3), 500, 60);  // the encoder pads a little

  std::vector<audio::AudioEvent> events;
  std::vector<std::thread::id> threads;
  TableRef table;
  auto onEnd = [&](const audio::AudioEvent& e) {
    events.push_back(e);
    threads.push_back(std::this_thread::get_id());
  };
  int a = audio::play(shortWav, {.onCompleteFn = onEnd});
  // The `Value` form of the callback receives a table instead of an AudioEvent. Keeping the
  // TableRef lets the fields be checked after the callback has returned.
  int b = audio::play(mp3, {.onComplete = Value(fn([&](const Args& args) {
                              if (!args.empty() && args[0].isTable()) table = args[0].table();
                            }))});
  // A second stream plays at the same time on its own channel.
  int c = audio::play(mp3, {.onCompleteFn = onEnd});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_TRUE(audio::isChannelPlaying(2) && audio::isChannelPlaying(3));

  // Three playbacks but two events: channel 2 reports through `table`. The 300 ms sound ends
  // before the 500 ms stream, which fixes the order of events[0] and events[1].
  ASSERT_TRUE(runReal([&] { return events.size() == 2 && table; }, 10000));
  // runReal() advances the loop on the test's own thread, so equal ids show that no callback ran
  // on the mixer's thread.
  for (auto& t : threads) EXPECT_EQ(t, std::this_thread::get_id());
  EXPECT_EQ(events[0].channel, 1);
  EXPECT_EQ(events[0].handle, shortWav);
  EXPECT_TRUE(events[0].completed);
  EXPECT_EQ(events[1].channel, 3);
  EXPECT_TRUE(events[1].completed);
  EXPECT_EQ(table->str("name"), "audio");
  EXPECT_EQ(table->num("channel"), 2);
  EXPECT_EQ(table->num("handle"), audio::handleId(mp3));
  EXPECT_TRUE(table->flag("completed"));
  EXPECT_FALSE(audio::isChannelActive(1));
  EXPECT_EQ(audio::activePlaybacks(), 0u);
}

TEST_F(Audio, StopsFadeOutsReplacementAndDisposeReportNotCompleted) {
  auto longWav = audio::loadSound("long.wav");
  auto kept = audio::loadSound("long.wav");
  auto other = audio::loadSound("short.wav");
  ASSERT_NE(longWav, nullptr);
  std::map<int, std::vector<bool>> done;  // channel -> completed flags, in order
  auto rec = [&](const audio::AudioEvent& e) { done[e.channel].push_back(e.completed); };

  ASSERT_EQ(audio::play(longWav, {.channel = 4, .loops = -1, .onCompleteFn = rec}), 4);
  // Channels 5 and 8 play `kept`, so disposing of `longWav` below cannot be what ends them.
  ASSERT_EQ(audio::play(kept, {.channel = 5, .onCompleteFn = rec}), 5);
  ASSERT_EQ(audio::play(longWav, {.channel = 6, .onCompleteFn = rec}), 6);
  ASSERT_EQ(audio::play(longWav, {.channel = 7, .onCompleteFn = rec}), 7);
  // Running out of its duration is a natural end.
  ASSERT_EQ(audio::play(kept, {.channel = 8, .loops = -1, .fadeinMs = 50, .duration = 150, .onCompleteFn = rec}), 8);
  audio::stop(4);
  audio::fadeOut(5, 100);
  // Playing over a busy channel ends the earlier playback as stopped; the new one ends naturally.
  ASSERT_EQ(audio::play(other, {.channel = 6, .onCompleteFn = rec}), 6);
  // By now channel 4 is stopped and channel 6 plays `other`, so channel 7 is the one that disposal
  // itself has to end.
  audio::dispose(longWav);
  EXPECT_FALSE(audio::isLoaded(longWav));
  // The handle stays non-null after disposal; queries on it answer 0 and play() refuses it with
  // channel 0.
  EXPECT_EQ(audio::getDuration(longWav), 0);
  EXPECT_EQ(audio::play(longWav, {}), 0);

  ASSERT_TRUE(runReal([&] {
    return done[4].size() == 1 && done[5].size() == 1 && done[6].size() == 2 && done[7].size() == 1 && done[8].size() == 1;
  }, 10000));
  EXPECT_EQ(done[4], std::vector<bool>{false});
  EXPECT_EQ(done[5], std::vector<bool>{false});
  // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(done[6], (std::vector<bool>{false, true}));
  EXPECT_EQ(done[7], std::vector<bool>{false});
  EXPECT_EQ(done[8], std::vector<bool>{true});
  EXPECT_TRUE(audio::isLoaded(kept));
}

TEST_F(Audio, MasterVolumeIsAppliedOnce) {
  audio::setVolume(0.5);
  audio::setVolume(0.5, 3);
  EXPECT_EQ(audio::getVolume(), 0.5);
  EXPECT_EQ(audio::getVolume(3), 0.5);
  // SDL_mixer counts channels from 0, so channel 3 is its channel 2, and a volume of -1 only asks.
  // Full is 128: 0.5 master times 0.5 channel gives 32, where applying the master twice would give
  // 16.
  EXPECT_EQ(Mix_Volume(2, -1), 32);  // 0.25 of full, not 0.125
  // Channel 1 has only the master on it: 0.5 * 128 = 64.
  EXPECT_EQ(Mix_Volume(0, -1), 64);
  audio::setVolume(1);
  // The channel's own 0.5 survives the change of master, so 1 * 0.5 * 128 = 64.
  EXPECT_EQ(Mix_Volume(2, -1), 64);
  audio::setVolume(7, 3);  // clamped
  EXPECT_EQ(audio::getVolume(3), 1);

  // A volume fade on the loop's clock leaves the sound playing.
  auto longWav = audio::loadSound("long.wav");
  int ch = audio::play(longWav, {.channel = 3});
  audio::setVolume(0.5);
  audio::fade(ch, 600, 0);
  advance(300);
  // Halfway through 600 ms the channel's own volume is 0.5, reported without the master's 0.5. The
  // tolerance covers one frame of the fade, 33.3 / 600 = 0.056.
  EXPECT_NEAR(audio::getVolume(ch), 0.5, 0.06);
  advance(400);
  EXPECT_EQ(audio::getVolume(ch), 0);
  EXPECT_EQ(Mix_Volume(ch - 1, -1), 0);
  EXPECT_TRUE(audio::isChannelPlaying(ch));
  // A fade of 0 ms takes effect at once, with no advance() needed: 0.5 * 0.5 * 128 = 32.
  audio::fade(ch, 0, 0.5);
  EXPECT_EQ(Mix_Volume(ch - 1, -1), 32);
}

TEST_F(Audio, FreeChannelSearchSkipsBusyPausedAndReservedChannels) {
  auto longWav = audio::loadSound("long.wav");
  ASSERT_NE(longWav, nullptr);
  EXPECT_EQ(audio::findFreeChannel(), 1);
  EXPECT_EQ(audio::play(longWav, {}), 1);
  EXPECT_EQ(audio::findFreeChannel(1), 2);
  EXPECT_EQ(audio::findFreeChannel(5), 5);
  EXPECT_EQ(audio::play(longWav, {.channel = audio::findFreeChannel(5)}), 5);
  audio::pause(5);
  // A paused channel still counts as taken, so the search from 5 moves on to 6.
  EXPECT_EQ(audio::findFreeChannel(5), 6);
  EXPECT_EQ(audio::reserveChannels(3), 3);
  // Reserving 3 sets channels 1 to 3 aside from the search without a start, so it begins at 4.
  EXPECT_EQ(audio::findFreeChannel(), 4);
  EXPECT_EQ(audio::findFreeChannel(2), 2);  // an explicit start may name a reserved channel
  EXPECT_EQ(audio::play(longWav, {}), 4);
  // 0 stands for no channel, both from the search and from play().
  EXPECT_EQ(audio::findFreeChannel(33), 0);
  EXPECT_EQ(audio::play(longWav, {.channel = 33}), 0);
  // Fills only the idle channels. Playing on an active one would replace its playback, and
  // isChannelActive() also counts the paused channel 5.
  for (int ch = 1; ch <= audio::kChannels; ++ch)
    if (!audio::isChannelActive(ch)) audio::play(longWav, {.channel = ch});
  EXPECT_EQ(audio::findFreeChannel(1), 0);
  EXPECT_EQ(audio::play(longWav, {}), 0);
}

TEST_F(Audio, PauseResumeAndRewindKeepThePlaybackAlive) {
  auto longWav = audio::loadSound("long.wav");
  int ends = 0;
  int ch = audio::play(longWav, {.onCompleteFn = [&](const audio::AudioEvent&) { ++ends; }});
  ASSERT_EQ(ch, 1);
  audio::pause(ch);
  EXPECT_FALSE(audio::isChannelPlaying(ch));
  EXPECT_TRUE(audio::isChannelActive(ch));
  EXPECT_TRUE(audio::isChannelPaused(ch));
  EXPECT_TRUE(audio::rewind(ch));
  EXPECT_TRUE(audio::isChannelPaused(ch));  // rewinding keeps it paused
  audio::resume(ch);
  EXPECT_TRUE(audio::isChannelPlaying(ch));
  // rewind() takes either a channel number or a sound's handle.
  EXPECT_TRUE(audio::rewind(longWav));
  EXPECT_FALSE(audio::rewind(2));
  // The condition never holds, so this simply runs for 150 real ms and its false result is
  // expected. With 3 ms sleeps that is at most some 50 frames, or 1.7 s of loop time, far short of
  // the 20 s sound's natural end.
  runReal([] { return false; }, 150);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(audio::activePlaybacks(), 1u);
  // Without a channel, stop() ends every playback.
  audio::stop();
  ASSERT_TRUE(runReal([&] { return ends == 1; }, 5000));
}

TEST_F(Audio, OnTheVirtualClockASongEndsAfterItsLengthInLoopTime) {
  // Loop time runs far faster than real time here; the 20 s song must still last 20 s of it.
  auto song = audio::loadStream("long.wav");
  ASSERT_NE(song, nullptr);
  int ends = 0;
  bool completed = false;
  double endedAt = 0;
  auto rec = [&](const audio::AudioEvent& e) {
    ++ends;
    completed = e.completed;
    // Read inside the callback, so it is the loop time of delivery, not the time when advance()
    // returns.
    endedAt = nowMs();
  };
  double start = nowMs();
  int ch = audio::play(song, {.onCompleteFn = rec});
  advance(5000);
  audio::pause(ch);
  advance(3000);  // paused time does not count
  audio::resume(ch);
  // 5000 + 14900 = 19900 ms played, 100 short of the end; the next 200 ms cross it.
  advance(14900);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(audio::isChannelPlaying(ch));
  advance(200);
  ASSERT_EQ(ends, 1);
  EXPECT_TRUE(completed);
  // 20000 ms of sound plus 3000 paused. The 40 ms tolerance allows for one 33.3 ms frame.
  EXPECT_NEAR(endedAt - start, 23000, 40);
  EXPECT_FALSE(audio::isChannelActive(ch));
  // A timed play and a repeat end on the loop's clock too.
  auto tone = audio::loadSound("short.wav");
  start = nowMs();
  audio::play(tone, {.loops = 2, .onCompleteFn = rec});
  advance(1000);
  EXPECT_EQ(ends, 2);
  // `loops` counts the repeats after the first pass: 3 * 300 ms = 900.
  EXPECT_NEAR(endedAt - start, 900, 40);
  start = nowMs();
  audio::play(song, {.duration = 1500, .onCompleteFn = rec});
  advance(2000);
  EXPECT_EQ(ends, 3);
  EXPECT_NEAR(endedAt - start, 1500, 40);
}

TEST_F(Audio, UnloadableFilesGiveNullWithADiagnostic) {
  zvtest::LogCapture log;
  EXPECT_EQ(audio::loadSound("missing.wav"), nullptr);
  EXPECT_EQ(audio::loadStream("noise.wav"), nullptr);
  EXPECT_EQ(audio::loadSound(""), nullptr);
  EXPECT_EQ(audio::play(nullptr, {}), 0);
  const auto& lines = log.lines;
  // One line for each refused call, the empty name and the null handle included. This must stop
  // the test on failure, since the lines are indexed next.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("missing.wav"), std::string::npos);
  EXPECT_NE(lines[1].find("noise.wav"), std::string::npos);
}

}  // namespace

TEST_F(Audio, DeferredDecodingWaitsForFirstUseAndReportsWhatDoesNotDecode) {
  // Deferral is set outside any one playback, so it is undone by a destructor, which also runs
  // when a failed ASSERT returns early.
  struct Deferring {
    Deferring() { audio::deferDecoding(true); }
    ~Deferring() { audio::deferDecoding(false); }  // also when a check below stops the test
  } deferring;
  auto tone = audio::loadSound("tone.wav");
  auto mp3 = audio::loadStream("tone.mp3");
  auto noise = audio::loadSound("noise.wav");
  EXPECT_FALSE(audio::loadSound("missing.wav")) << "a missing file is refused at once";
  ASSERT_TRUE(tone && mp3 && noise) << "the others wait to be decoded";
  EXPECT_NEAR(audio::getDuration(tone), 500, 5) << "asking for its length decodes it";
  // Capture starts after the missing file's refusal, so the message checked below can come only
  // from asking about `noise`.
  zvtest::LogCapture log;
  // Asking whether it is loaded forces the decoding, and so brings out the failure.
  EXPECT_FALSE(audio::isLoaded(noise));
  EXPECT_TRUE(log.has("cannot decode")) << "a file that does not decode is reported when it is needed";
  EXPECT_EQ(audio::play(noise), 0);
  audio::deferDecoding(false);  // decodes what is still waiting
  EXPECT_TRUE(audio::isLoaded(mp3));
  EXPECT_NEAR(audio::getDuration(mp3), 500, 60);
  auto late = audio::loadSound("noise.wav");
  EXPECT_FALSE(late) << "not deferring: refused at once";
  bool ended = false;
  EXPECT_GT(audio::play(tone, {.onCompleteFn = [&](const audio::AudioEvent& e) { ended = e.completed; }}), 0);
  EXPECT_TRUE(runReal([&] { return ended; }, 5000));
}

// Shutting down delivers every playback's completion then and there: none waits in the loop's
// queue, where a new start of the loop would drop it. A completion that plays again is refused.
TEST_F(Audio, ShutdownDeliversEveryCompletionItself) {
  auto longWav = audio::loadSound("long.wav");
  ASSERT_NE(longWav, nullptr);
  std::vector<std::pair<int, bool>> done;
  // Starts at -1 so that a final 0 proves both that the callback ran and that play() refused it.
  int replayed = -1;
  audio::play(longWav, {.onCompleteFn = [&](const audio::AudioEvent& e) { done.push_back({e.channel, e.completed}); }});
  audio::play(longWav, {.onComplete = Value(fn([&](const Args& a) {
                          done.push_back({static_cast<int>(a[0].get("channel").asNumber()), a[0].get("completed").truthy()});
                          replayed = audio::play(longWav);
                        }))});
  advance(100);
  ASSERT_EQ(audio::activePlaybacks(), 2u);
  zvtest::LogCapture log;
  audio::shutdown();
  EXPECT_EQ(audio::activePlaybacks(), 0u);
  EXPECT_EQ(done, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
  EXPECT_EQ(replayed, 0);
  EXPECT_TRUE(log.has("audio.play: the audio is shutting down"));
  EXPECT_FALSE(audio::isOpen());
  // A fresh loop run for 500 ms would show any completion delivered a second time as a third entry
  // in `done`.
  initLoop({.fps = 30, .virtualClock = true});
  advance(500);
  EXPECT_EQ(done.size(), 2u) << "each completion once";
  // The device opens again for the next player.
  ASSERT_TRUE(audio::init());
  // The handle loaded before the shutdown still plays once the device is open again.
  int ch = audio::play(longWav);
  EXPECT_EQ(ch, 1);
  EXPECT_EQ(audio::activePlaybacks(), 1u);
}
