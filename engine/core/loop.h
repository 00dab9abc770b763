// The one-thread event loop: clock (real or virtual), timers, frame stages and system events.
// Tests run on the virtual clock: advance() fires timers at their exact due times and runs
// frames at the configured rate without sleeping.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/value.h"

namespace engine {

struct LoopConfig {
  int fps = 30;
  bool virtualClock = true;
};

// Starts (or restarts) the loop's clock; the frame counter and timers are cleared.
void initLoop(const LoopConfig& cfg);
const LoopConfig& loopConfig();
// Milliseconds since the loop started (the script layer's system.getTimer()).
double nowMs();
// Frames run so far.
long long frameCount();

// ---- timers --------------------------------------------------------------------------------
struct Timer;
using TimerRef = std::shared_ptr<Timer>;
// Calls fn with a timer event {name="timer", count, time} after delayMs; iterations
// 0 or less repeats for ever. A non-function, non-listener fn is rejected (nullptr).
TimerRef performWithDelay(double delayMs, Value fn, int iterations = 1);
TimerRef performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1);
// Returns the time that was left, or -1 for a timer that was not pending.
double cancelTimer(const TimerRef& t);
double pauseTimer(const TimerRef& t);
double resumeTimer(const TimerRef& t);
bool timerActive(const TimerRef& t);
// Iterations still to fire: -1 for a timer that repeats for ever, 0 once it has ended or was
// cancelled (and for nullptr).
int timerIterationsLeft(const TimerRef& t);

// ---- frame stages ----------------------------------------------------------------------------
// Subsystems hook themselves into each frame in order of `order` (lower first). Every stage of
// the engine and the kit has its place here, so no two tie and the order never depends on which
// module was used first.
namespace stages {
inline constexpr int kWindowEvents = 100;  // the window's input: touches, keys, resizes
inline constexpr int kNetwork = 200;       // HTTP completions
inline constexpr int kLan = 210;           // LAN messages (after HTTP: the two are independent)
inline constexpr int kAudio = 300;         // audio completions and fades
inline constexpr int kPersistSaves = 350;  // finished settings saves
inline constexpr int kEnterFrame = 400;    // the "enterFrame" event
inline constexpr int kScrollViews = 450;   // scroll momentum
inline constexpr int kScenes = 500;        // scene changes asked for this frame start here...
inline constexpr int kTransitions = 510;   // ...so their tweens take their first step this frame
inline constexpr int kPhysics = 600;
inline constexpr int kParticles = 840;
inline constexpr int kSprites = 850;       // sprite frames
inline constexpr int kStrokeDash = 860;    // moving dashes, after everything that moves them
inline constexpr int kRender = 900;
inline constexpr int kStartupDecoding = 950;  // once, after the first frame is shown
}  // namespace stages
using StageFn = std::function<void(double frameTimeMs)>;
int addFrameStage(int order, std::string name, StageFn fn);
void removeFrameStage(int id);

// Runs one frame now: due timers first, then the stages.
void runFrame();
// Virtual clock: moves time forward by ms, firing timers and frames when they fall due.
void advance(double ms);
// Virtual clock: advances until pred() holds or maxMs passes; true when it held.
bool advanceUntil(const std::function<bool()>& pred, double maxMs, double stepMs = 10);
// Real clock: runs frames until quit() is called (sleeps between frames).
void runUntilQuit();
void quit();
bool quitRequested();
// The app asks to end (the native exit request): "applicationExit" is dispatched, then the loop
// quits. Headless runs record it, so tests can see it; a second request does nothing.
void requestExit();
bool exitRequested();

// Queues a function to run on the loop's thread at the start of the next frame; the only
// way another thread (audio, network workers) may reach loop state.
void postToLoop(std::function<void()> fn);

// ---- system events -------------------------------------------------------------------------
// Dispatches {name="system", type=...} on the runtime ("applicationStart", "applicationSuspend",
// "applicationResume", "applicationExit").
void systemEvent(const std::string& type);

}  // namespace engine
