// The one loop: virtual and real clocks, timers ordered by due time, work posted from other
// threads, and the frame stages.
#include "engine/core/loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/log.h"

namespace engine {

struct Timer {
  double due = 0;
  double delay = 0;
  int iterations = 1;  // <= 0 for ever
  int count = 0;
  bool active = true;
  bool paused = false;
  double remaining = 0;  // while paused
  Value listener;
  std::function<void()> plain;
  uint64_t seq = 0;
  bool stored = false;    // in the due-time store (not paused, not waiting for the next pass)
  double storedDue = 0;   // the store's key while stored
};

namespace {

struct Stage {
  int id;
  int order;
  std::string name;
  StageFn fn;
};

struct LoopState {
  LoopConfig cfg;
  double virtualNow = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  long long frames = 0;
  double nextFrame = 0;
  // Live timers ordered by due time, creation order on ties: finding the next one is O(log n),
  // however many are waiting.
  std::map<std::pair<double, uint64_t>, TimerRef> timers;
  // Timers made during a timer pass that would fall due within it: they wait for the next
  // frame's pass, so a timer re-arming itself at 0 ms runs once per frame instead of starving it.
  std::vector<TimerRef> nextPass;
  bool inTimerPass = false;
  double passUntil = 0;
  uint64_t timerSeq = 0;
  // Replaced, never changed in place: a frame runs the stages as they were when it began
  // without copying them.
  std::shared_ptr<const std::vector<Stage>> stages = std::make_shared<const std::vector<Stage>>();
  int stageIds = 0;
  bool quit = false;
  bool exitRequested = false;
  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;
};

LoopState& S() {
  static LoopState s;
  return s;
}

double frameInterval() { return 1000.0 / std::max(1, S().cfg.fps); }

// Runs loop work that no exception may leave: it is reported and the loop goes on.
template <class F>
void guarded(std::string_view where, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    reportCallbackError(where, e.what());
  } catch (...) {
    reportCallbackError(where, "unknown exception");
  }
}

void storeTimer(const TimerRef& t) {
  t->stored = true;
  t->storedDue = t->due;
  S().timers.emplace(std::make_pair(t->due, t->seq), t);
}

void unstoreTimer(Timer& t) {
  if (!t.stored) return;
  t.stored = false;
  S().timers.erase({t.storedDue, t.seq});
}

void fireTimer(const TimerRef& t) {
  unstoreTimer(*t);
  t->count++;
  bool last = t->iterations > 0 && t->count >= t->iterations;
  if (last) {
    t->active = false;
  } else {
    t->due += std::max(t->delay, 1.0);
    storeTimer(t);
  }
  if (t->plain) {
    guarded("timer", t->plain);
  } else {
    auto ev = Table::make({{"name", "timer"}, {"count", t->count}, {"time", nowMs()}});
    callListener(t->listener, ev, "timer");
  }
}

// Fires every timer due at or before `until`, earliest first, in creation order on ties.
// A frame's pass first lets in the timers that waited for it.
void fireDueTimers(double until, bool framePass) {
  auto& s = S();
  if (framePass) {
    std::vector<TimerRef> waiting;
    waiting.swap(s.nextPass);
    for (auto& t : waiting)
      if (t->active && !t->paused && !t->stored) storeTimer(t);
  }
  s.inTimerPass = true;
  s.passUntil = until;
  while (!s.timers.empty()) {
    auto it = s.timers.begin();
    if (it->first.first > until) break;
    TimerRef t = it->second;
    if (s.cfg.virtualClock && t->due > s.virtualNow) s.virtualNow = t->due;
    fireTimer(t);
  }
  s.inTimerPass = false;
}

void drainPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(S().postedMutex);
    work.swap(S().posted);
  }
  for (auto& f : work) guarded("posted call", f);
}

}  // namespace

void initLoop(const LoopConfig& cfg) {
  auto& s = S();
  static bool enterFrameStage = false;
  if (!enterFrameStage) {
    enterFrameStage = true;
    // The per-frame event everything animated or counted listens to.
    addFrameStage(stages::kEnterFrame, "enterFrame", [](double now) {
      if (!runtime().hasAny("enterFrame")) return;
      runtime().dispatch(Table::make({{"name", "enterFrame"}, {"time", now}, {"frame", static_cast<double>(S().frames)}}));
    });
  }
  s.cfg = cfg;
  s.virtualNow = 0;
  s.start = std::chrono::steady_clock::now();
  s.frames = 0;
  s.nextFrame = frameInterval();
  // Timers of the previous run are gone: handles held elsewhere must say so.
  for (auto& [key, t] : s.timers) t->active = t->stored = false;
  for (auto& t : s.nextPass) t->active = false;
  s.timers.clear();
  s.nextPass.clear();
  {
    // Work queued by other threads for the previous run would reach the new one out of place.
    std::lock_guard<std::mutex> lock(s.postedMutex);
    s.posted.clear();
  }
  s.quit = false;
  s.exitRequested = false;
}

const LoopConfig& loopConfig() { return S().cfg; }

double nowMs() {
  auto& s = S();
  if (s.cfg.virtualClock) return s.virtualNow;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.start).count();
}

long long frameCount() { return S().frames; }

namespace {
TimerRef addTimer(double delayMs, int iterations) {
  // An endless delay (+infinity) is a timer that never fires until it is cancelled; a delay
  // that is not a number, or negative, is none.
  if (std::isnan(delayMs) || delayMs < 0) delayMs = 0;
  auto t = std::make_shared<Timer>();
  t->delay = delayMs;
  t->due = nowMs() + delayMs;
  t->iterations = iterations;
  t->seq = ++S().timerSeq;
  if (S().inTimerPass && t->due <= S().passUntil) S().nextPass.push_back(t);
  else storeTimer(t);
  return t;
}
}  // namespace

TimerRef performWithDelay(double delayMs, Value fn, int iterations) {
  if (!(fn.isFunction() || fn.isTable() || fn.isObject())) {
    logLine("timer.performWithDelay: the listener must be a function or a table");
    return nullptr;
  }
  auto t = addTimer(delayMs, iterations);
  t->listener = std::move(fn);
  return t;
}

TimerRef performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
  if (!fn) return nullptr;
  auto t = addTimer(delayMs, iterations);
  t->plain = std::move(fn);
  return t;
}

double cancelTimer(const TimerRef& t) {
  if (!t || !t->active) return -1;
  t->active = false;
  unstoreTimer(*t);
  return t->paused ? t->remaining : std::max(0.0, t->due - nowMs());
}

double pauseTimer(const TimerRef& t) {
  if (!t || !t->active || t->paused) return -1;
  t->paused = true;
  unstoreTimer(*t);
  t->remaining = std::max(0.0, t->due - nowMs());
  return t->remaining;
}

double resumeTimer(const TimerRef& t) {
  if (!t || !t->active || !t->paused) return -1;
  t->paused = false;
  t->due = nowMs() + t->remaining;
  if (S().inTimerPass && t->due <= S().passUntil) S().nextPass.push_back(t);
  else storeTimer(t);
  return t->remaining;
}

bool timerActive(const TimerRef& t) { return t && t->active; }

int timerIterationsLeft(const TimerRef& t) {
  if (!t || !t->active) return 0;
  return t->iterations <= 0 ? -1 : t->iterations - t->count;
}

int addFrameStage(int order, std::string name, StageFn fn) {
  auto& s = S();
  int id = ++s.stageIds;
  auto next = std::make_shared<std::vector<Stage>>(*s.stages);
  next->push_back({id, order, std::move(name), std::move(fn)});
  std::stable_sort(next->begin(), next->end(), [](const Stage& a, const Stage& b) { return a.order < b.order; });
  s.stages = std::move(next);
  return id;
}

void removeFrameStage(int id) {
  auto& s = S();
  auto next = std::make_shared<std::vector<Stage>>(*s.stages);
  std::erase_if(*next, [id](const Stage& st) { return st.id == id; });
  s.stages = std::move(next);
}

void runFrame() {
  auto& s = S();
  drainPosted();
  fireDueTimers(nowMs(), true);
  s.frames++;
  double now = nowMs();
  auto stages = s.stages;  // a stage may add or remove stages: this frame keeps its list
  for (auto& st : *stages) guarded(st.name, [&] { st.fn(now); });
}

void advance(double ms) {
  auto& s = S();
  if (!s.cfg.virtualClock) {
    logLine("loop: advance() needs the virtual clock");
    return;
  }
  double target = s.virtualNow + std::max(0.0, ms);
  for (;;) {
    double nextTimer = s.timers.empty() ? INFINITY : s.timers.begin()->first.first;
    double next = std::min(nextTimer, s.nextFrame);
    if (next > target || s.quit) break;
    s.virtualNow = std::max(s.virtualNow, next);
    if (s.nextFrame <= s.virtualNow) {
      s.nextFrame += frameInterval();
      runFrame();
    } else {
      fireDueTimers(s.virtualNow, false);
    }
  }
  s.virtualNow = std::max(s.virtualNow, target);
}

bool advanceUntil(const std::function<bool()>& pred, double maxMs, double stepMs) {
  double end = nowMs() + maxMs;
  while (!pred()) {
    if (nowMs() >= end) return false;
    advance(stepMs);
  }
  return true;
}

void runUntilQuit() {
  auto& s = S();
  s.nextFrame = nowMs();
  while (!s.quit) {
    double now = nowMs();
    if (now < s.nextFrame) {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(s.nextFrame - now, 50.0)));
      continue;
    }
    s.nextFrame += frameInterval();
    if (s.nextFrame < now) s.nextFrame = now + frameInterval();  // fell behind: don't spiral
    runFrame();
  }
}

void quit() { S().quit = true; }
bool quitRequested() { return S().quit; }

void requestExit() {
  if (S().exitRequested) return;
  S().exitRequested = true;
  systemEvent("applicationExit");
  quit();
}
bool exitRequested() { return S().exitRequested; }

void postToLoop(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(S().postedMutex);
  S().posted.push_back(std::move(fn));
}

void systemEvent(const std::string& type) {
  runtime().dispatch(Table::make({{"name", "system"}, {"type", type}}));
}

}  // namespace engine
