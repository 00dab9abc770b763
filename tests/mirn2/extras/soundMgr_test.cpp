// The sound manager playing the game's real sound files on SDL's dummy audio driver. The mixer
// runs in real time; the manager's clock (re-trigger times, mute fades) is the virtual one.
#include "mirn2/extras/soundMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/platform/audio.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "extras_test_util.h"
#include "mirn2/core/functions.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // designated initialisers leave the rest defaulted

using namespace engine;
namespace sm = mirn::soundMgr;
namespace audio = engine::audio;

namespace {

// Gives each test a newly loaded manager on an open audio device. Playback needs real time to pass
// and the manager's timing needs virtual time, so the helpers drive both.
class SoundMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver that is already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_TRUE(audio::init());
    // A fresh manager: its load resets the state and registers the listener.
    engine::unrequire("mirn2/extras/soundMgr");
    bool ok = false;
    mod = engine::require("mirn2/extras/soundMgr", &ok);
    ASSERT_TRUE(ok);
  }
  void TearDown() override {
    // Completions still on their way would reach callbacks of a finished test.
    sm::stopListener();
    sm::stopAll();
    // Stopped sounds report completion through the loop, so frames have to run before the device
    // closes. The wait is bounded, and its result is not checked.
    until([] { return audio::activePlaybacks() == 0; });
    audio::shutdown();
  }

  // Writes the sound name into the table it is given, so each request needs a table of its own.
  static void request(const std::string& name, TableRef extra = nullptr) {
    TableRef p = extra ? extra : Table::make();
    p->set("sound", name);
    mirn::post("onSound", p);
  }
  // Runs loop frames (virtual time) while real time lets the mixer play, until pred holds.
  static bool until(const std::function<bool()>& pred, double maxRealMs = 3000) {
    auto begin = std::chrono::steady_clock::now();
    while (!pred()) {
      if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() > maxRealMs)
        return false;
      // One frame adds 33.3 ms of virtual time for about 3 ms of real time, so virtual time runs
      // up to eleven times faster here. Tests that check exact times call engine::advance directly
      // instead.
      engine::advance(1000.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return true;
  }
  // Also gives 0 when there is no record, so a zero alone does not show that the sound is
  // registered.
  static size_t playingCount(const std::string& name) {
    auto r = sm::record(name);
    return r ? r->playing.size() : 0;
  }
  // Loops until stopped, so a sound cannot run out in real time while a test is still counting it.
  static TableRef forever() { return Table::make({{"loops", -1}}); }

  // Declared before mod, so it is destroyed after it.
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  Value mod;
};

}  // namespace

TEST_F(SoundMgr, RegistersAndRefusesBadRecords) {
  EXPECT_EQ(mirn::kit()->get("soundMgr"), mod);
  extrastest::LogCapture log;
  EXPECT_TRUE(sm::add("coin", "sounds/sfx/coin.wav"));
  EXPECT_FALSE(sm::add("coin", "sounds/sfx/boom.wav"));
  EXPECT_TRUE(log.has("Warning: soundMgr.add() - soundMgr.add() name: coin already exists."));
  // Called from C++, a bad soundType throws, and the check below makes sure that no half-made
  // record is left under the name.
  try {
    sm::add("odd", "sounds/sfx/coin.wav", Table::make({{"soundType", "jingle"}}));
    ADD_FAILURE() << "no error raised";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "soundMgr.add( odd, ... ) - Unknown soundType: jingle");
  }
  EXPECT_EQ(sm::record("odd"), nullptr);
  // Through the module table the error is reported, not thrown out.
  Value r = mod.get("add")("odd", "sounds/sfx/coin.wav", Table::make({{"soundType", "jingle"}}));
  EXPECT_TRUE(r.isNil());
  EXPECT_TRUE(log.has("Unknown soundType: jingle"));

  // Results by name: false without a record, true while not loaded.
  EXPECT_EQ(sm::load("nope"), Value(false));
  EXPECT_EQ(sm::stop("coin"), Value(true));
  EXPECT_EQ(sm::rewind("nope"), Value(false));
  EXPECT_EQ(sm::release("coin"), Value(true));
  sm::setDebugLevel(1);
  EXPECT_EQ(sm::load("coin"), Value(true));
  EXPECT_TRUE(sm::record("coin")->loaded);
  EXPECT_TRUE(log.has("Loaded effect: coin ("));
  // A third result beside true and false: nil means the release was really carried out. The same
  // call above gave true because coin was not loaded yet.
  EXPECT_TRUE(sm::release("coin").isNil());
  EXPECT_FALSE(sm::record("coin")->loaded);

  // A missing file: a diagnostic, nothing plays, the listener survives.
  sm::addEffect("ghost", "sounds/sfx/none.wav");
  // No frame runs between the request and the log check, so the listener must answer within the
  // post itself.
  request("ghost");
  EXPECT_TRUE(log.has("Could not load sound ghost"));
  request("unknown");
  EXPECT_TRUE(log.has("Warning: soundMgr 'onSound' Listener - No record for sound unknown found?"));
}

TEST_F(SoundMgr, EffectRetriggerTimeAndLateLoading) {
  extrastest::LogCapture log;
  sm::setDebugLevel(1);
  // The three requests come at 0, 50 and 120. The gap counts from the last play that started: 120
  // - 0 passes the limit of 100, while counting from the refused try, 120 - 50 = 70, would not.
  sm::addEffect("boom", "sounds/sfx/boom.wav", Table::make({{"minTweenTime", 100}}));
  request("boom", forever());  // at 0
  EXPECT_TRUE(log.has("Late loaded effect: boom ("));
  engine::advance(50);
  request("boom", forever());  // at 50: too soon
  engine::advance(70);
  request("boom", forever());  // at 120
  EXPECT_EQ(playingCount("boom"), 2u);
  EXPECT_DOUBLE_EQ(*sm::record("boom")->lastTime, 120);
  EXPECT_TRUE(log.has("Tried to play boom too soon (minTweenTime == 100 ms).  Skipping."));
  // Effects overlap themselves, on the first free effect channels.
  auto& pl = sm::record("boom")->playing;
  // The playing entries are keyed by channel in ascending order, so the first two keys show that
  // the lowest free channels were chosen.
  EXPECT_EQ(pl.begin()->first, 1);
  EXPECT_EQ(std::next(pl.begin())->first, 2);
}

TEST_F(SoundMgr, MusicPlaysOnceUntilItsStopCompletesAndRewindKeepsTheGuard) {
  extrastest::LogCapture log;
  sm::addMusic("theme", "sounds/sfx/perfect.wav");
  int completions = 0;
  bool completedNaturally = true;
  // Builds a new request each time, with a callback that counts completions and notes whether the
  // sound ended by itself or was stopped.
  auto ask = [&] {
    request("theme", Table::make({{"loops", -1}, {"onComplete", Value(fn([&](const Args& a) {
                                     ++completions;
                                     completedNaturally = a[0].get("completed").truthy();
                                   }))}}));
  };
  ask();
  ASSERT_EQ(playingCount("theme"), 1u);
  // In the default layout effects have channels 1 to 24, voices 25 to 28, and music starts at 29.
  // A second copy would therefore appear on 30, which the checks below watch.
  EXPECT_EQ(sm::record("theme")->playing.begin()->first, 29);
  EXPECT_TRUE(audio::isStream(sm::record("theme")->handle));

  ask();
  EXPECT_TRUE(log.has("Warning: soundMgr 'onSound' Listener - Tried to play theme (music or voice) and it is already playing.  Skipping."));
  EXPECT_FALSE(audio::isChannelActive(30));

  // A rewind starts it over; it still counts as playing, so no second copy starts.
  EXPECT_TRUE(sm::rewind("theme").isNil());
  EXPECT_EQ(playingCount("theme"), 1u);
  ask();
  EXPECT_FALSE(audio::isChannelActive(30));
  EXPECT_TRUE(audio::isChannelActive(29));

  // Stopping does not clear the entry at once. Until the completion has run on the loop the sound
  // still counts as playing, and a new request would be skipped.
  sm::stop("theme");
  EXPECT_EQ(playingCount("theme"), 1u);  // until its completion runs on the loop
  ASSERT_TRUE(until([&] { return completions == 1; }));
  EXPECT_FALSE(completedNaturally);
  EXPECT_EQ(playingCount("theme"), 0u);
  ask();
  EXPECT_EQ(playingCount("theme"), 1u);

  // A natural end removes the entry as well and runs onComplete.
  sm::addEffect("click", "sounds/sfx/click.wav");
  int clickDone = 0;
  // No loops here, so the clip plays to its end in real time. until() has to keep both clocks
  // moving for the completion to arrive.
  request("click", Table::make({{"onComplete", Value(fn([&] { ++clickDone; }))}}));
  EXPECT_EQ(playingCount("click"), 1u);
  ASSERT_TRUE(until([&] { return clickDone == 1; }));
  EXPECT_EQ(playingCount("click"), 0u);
}

TEST_F(SoundMgr, ChannelRangesAreKeptPerType) {
  extrastest::LogCapture log;
  sm::addEffect("boom", "sounds/sfx/boom.wav");
  sm::addVoice("gate", "sounds/sfx/gate.wav");
  for (int i = 0; i < 24; ++i) request("boom", forever());
  EXPECT_EQ(playingCount("boom"), 24u);
  // Channels 25 and up are idle, yet the 25th effect is refused: effects may not borrow from the
  // voice range, and the voice requested below still gets 25.
  request("boom", forever());
  EXPECT_EQ(playingCount("boom"), 24u);
  EXPECT_TRUE(log.has("Warning: soundMgr 'onSound' Listener - No more effect channels available!"));
  EXPECT_FALSE(audio::isChannelActive(25));
  request("gate", forever());
  EXPECT_EQ(sm::record("gate")->playing.begin()->first, 25);

  sm::stopAll();
  ASSERT_TRUE(until([] { return audio::activePlaybacks() == 0; }));
  EXPECT_EQ(playingCount("boom"), 0u);
  sm::setDebugLevel(1);
  // The ranges are laid out from the top of 32 channels: two for music start at 31, two for voices
  // at 29, and effects keep 1 to 28. Of the 29 requests below, one finds no room.
  sm::setMaxChannels(2, 2);
  EXPECT_EQ(sm::layout().firstMusic, 31);
  EXPECT_EQ(sm::layout().firstVoice, 29);
  EXPECT_EQ(sm::layout().firstEffect, 1);
  EXPECT_TRUE(log.has("soundMgr.setMaxChannels() - firstVoiceChannel  == 29"));
  for (int i = 0; i < 29; ++i) request("boom", forever());
  EXPECT_EQ(playingCount("boom"), 28u);
  EXPECT_EQ(sm::record("boom")->playing.rbegin()->first, 28);

  // Emptied so that the size check below counts just the lines written by the next call.
  log.lines.clear();
  // Changing this one maximum does not move the ranges: firstMusic stays 31, although three
  // channels counted down from 32 would start at 30.
  sm::setMaxMusicChannels(3);
  EXPECT_EQ(sm::layout().firstMusic, 31);
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(SoundMgr, VolumesCarryTheGlobalFactorOnceAndTypesStayApart) {
  sm::addEffect("coin", "sounds/sfx/coin.wav", Table::make({{"altVolume", 0.8}}));
  sm::addVoice("gate", "sounds/sfx/gate.wav");
  sm::setVolume(0.5);
  // Channel 0 stands for the master volume, which carries the global factor.
  EXPECT_DOUBLE_EQ(audio::getVolume(0), 0.5);
  sm::setVolume(0.5, "effect");
  EXPECT_DOUBLE_EQ(audio::getVolume(1), 0.5);
  EXPECT_DOUBLE_EQ(audio::getVolume(24), 0.5);
  EXPECT_DOUBLE_EQ(audio::getVolume(25), 1);  // voice channels keep theirs
  request("coin", forever());
  request("gate", forever());
  auto& coin = sm::record("coin")->playing.begin()->second;
  auto& gate = sm::record("gate")->playing.begin()->second;
  // What is heard: channel x master = alt x type x global, the global once.
  EXPECT_DOUBLE_EQ(audio::getVolume(coin.channel) * audio::getVolume(0), 0.8 * 0.5 * 0.5);
  EXPECT_DOUBLE_EQ(audio::getVolume(gate.channel) * audio::getVolume(0), 1 * 1 * 0.5);
  EXPECT_DOUBLE_EQ(coin.volume, 0.4);

  sm::setVolume(3, "voice");  // clamped
  EXPECT_DOUBLE_EQ(sm::volume("voice"), 1);

  sm::enableSFX(false);
  EXPECT_DOUBLE_EQ(audio::getVolume(coin.channel), 0);
  // Counted after the effects are silenced, so the check shows that the new request added nothing,
  // whether or not the running copy is still listed.
  size_t before = playingCount("coin");
  request("coin", forever());
  EXPECT_EQ(playingCount("coin"), before);
  sm::enableSFX(true);
  EXPECT_DOUBLE_EQ(audio::getVolume(1), 0.5);
  EXPECT_DOUBLE_EQ(audio::getVolume(25), 1);
}

TEST_F(SoundMgr, MuteFadesChannelsAndSilencesTheMasterAtTheFadeEnd) {
  sm::addMusic("theme", "sounds/sfx/perfect.wav");
  sm::setVolume(0.8);
  request("theme", forever());
  int ch = sm::record("theme")->playing.begin()->first;
  // The channel fades over 500 ms while the master stays at 0.8. The steps of 250, 249 and 1 show
  // the master unchanged at 499 and zero at 500.
  sm::mute(true, 500);
  EXPECT_TRUE(sm::muted());
  engine::advance(250);
  EXPECT_GT(audio::getVolume(ch), 0.2);
  EXPECT_LT(audio::getVolume(ch), 0.8);
  EXPECT_DOUBLE_EQ(audio::getVolume(0), 0.8);
  engine::advance(249);
  EXPECT_DOUBLE_EQ(audio::getVolume(0), 0.8);
  engine::advance(1);
  EXPECT_DOUBLE_EQ(audio::getVolume(0), 0);
  engine::advance(100);
  EXPECT_DOUBLE_EQ(audio::getVolume(ch), 0);

  // A repeated mute must not save the volume again: the master is 0 by now, and unmuting would
  // then bring back 0 instead of 0.8.
  sm::mute(true);  // already muted: nothing
  sm::mute(false);
  EXPECT_FALSE(sm::muted());
  EXPECT_DOUBLE_EQ(audio::getVolume(0), 0.8);
  EXPECT_DOUBLE_EQ(audio::getVolume(ch), 1);
  sm::mute(false);  // nothing saved: nothing
  EXPECT_DOUBLE_EQ(audio::getVolume(0), 0.8);

  // Unmuted before the mute's fade is over: the master is not silenced afterwards.
  sm::mute(true, 500);
  engine::advance(200);
  sm::mute(false, 100);
  // Runs well past the 500 ms mark at which the abandoned mute would have set the master to 0.
  engine::advance(1000);
  EXPECT_DOUBLE_EQ(audio::getVolume(0), 0.8);
  EXPECT_DOUBLE_EQ(audio::getVolume(ch), 1);
}

TEST_F(SoundMgr, StickySoundsReleasesAndTheStoppedListener) {
  extrastest::LogCapture log;
  sm::setDebugLevel(1);
  // With preload the sound is loaded as it is added, so releaseAll() has something to unload
  // without a request first.
  sm::addEffect("coin", "sounds/sfx/coin.wav", Table::make({{"sticky", true}, {"preload", true}}));
  sm::addEffect("flash", "sounds/sfx/flash.wav", Table::make({{"preload", true}}));
  sm::releaseAll();
  EXPECT_TRUE(sm::record("coin")->loaded);
  EXPECT_FALSE(sm::record("flash")->loaded);
  EXPECT_TRUE(log.has("soundMgr.releaseAll() - Skipping unload of sticky sound: coin"));
  sm::release("coin");
  EXPECT_TRUE(log.has("soundMgr.release() - Skipping unload of sticky sound: coin"));
  request("coin", forever());
  EXPECT_EQ(playingCount("coin"), 1u);
  // The second argument overrides sticky. Unlike stop(), this clears the playing entry at once,
  // without waiting for a completion on the loop.
  sm::release("coin", true);
  EXPECT_FALSE(sm::record("coin")->loaded);
  EXPECT_EQ(playingCount("coin"), 0u);
  EXPECT_TRUE(log.has("Unloading sound: coin"));

  log.lines.clear();
  sm::dump("flash");
  EXPECT_TRUE(log.has("flash.wav"));

  sm::stopListener();
  // flash was unloaded above, and nobody listens to the post now, so it is neither loaded late nor
  // given a channel.
  request("flash");
  EXPECT_EQ(playingCount("flash"), 0u);
  EXPECT_FALSE(audio::isChannelActive(1));
  // Removes the records themselves, so being sticky does not keep coin.
  sm::removeAll();
  EXPECT_EQ(sm::record("coin"), nullptr);
}
