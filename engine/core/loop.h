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
// Subsystems hook themselves into each frame in order of `order` (lower first):
//   100 input, 200 network, 300 audio completions, 400 enterFrame event, 500 transitions,
//   600 physics, 900 render.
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
