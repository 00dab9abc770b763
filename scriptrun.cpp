// Scripted runs: reads a script of taps, typing, waits, screenshots and checks, and plays it
// into the running game through the same input paths as a player.
#include "scriptrun.h"

#include <cmath>

#include <algorithm>
#include <sstream>

#include "engine/core/value.h"

namespace zv::scriptrun {

namespace {
// Turns a script text into commands, checks the words of a command, and runs frames at an even
// pace while a command waits. parse keeps a command's words as text; valid judges their count and
// whether the numeric ones read as numbers, so it works on parse's output without acting on it.
// pacedFrames stands apart from both: it knows time, sleep and frames only through the Clock it is
// given.
constexpr const char* kBlanks = " \t\r\n\v\f";
}

std::vector<Command> parse(const std::string& text) {
  std::vector<Command> out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // The same blanks the word split uses: a line of only form feeds or vertical tabs has no
    // words and is skipped like an empty one.
    size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string::npos || line[start] == '#') continue;
    Command c;
    c.line = n;
    std::istringstream ws(line.substr(start));
    for (std::string w; ws >> w;) c.words.push_back(w);
    if (c.words.empty()) continue;
    size_t sp = line.find_first_of(" \t", start);
    // Cuts after one blank only, so further blanks stay in the text: "type  hi" gives " hi".
    if (sp != std::string::npos) c.rest = line.substr(sp + 1);
    out.push_back(std::move(c));
  }
  return out;
}

bool valid(const Command& c, std::string& why) {
  if (c.words.empty()) return why = "empty command", false;
  const std::string& k = c.words[0];
  size_t n = c.words.size();
  auto nums = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < n; ++i) {
      double d;
      if (!engine::textToNumber(c.words[i], d)) {
        why = "'" + c.words[i] + "' is not a number";
        return false;
      }
    }
    return true;
  };
  if (k == "wait") return (n == 2 || (why = "wait MS", false)) && nums(1, 2);
  if (k == "tap") return (n == 3 || (why = "tap X Y", false)) && nums(1, 3);
  if (k == "touch") {
    // The count is tested first, so words[1] is read only when it exists.
    if ((n != 4 && n != 5) || (c.words[1] != "began" && c.words[1] != "moved" && c.words[1] != "ended")) {
      why = "touch began|moved|ended X Y [ID]";
      return false;
    }
    return nums(2, n);
  }
  if (k == "type") return n >= 2 || (why = "type TEXT", false);
  if (k == "return" || k == "quit") return n == 1 || (why = k + " takes nothing", false);
  if (k == "key") return n == 2 || (why = "key NAME", false);
  if (k == "alert-press") return (n == 2 || (why = "alert-press N", false)) && nums(1, 2);
  if (k == "screenshot") return n == 2 || (why = "screenshot PATH", false);
  if (k == "expect-scene") return n == 2 || (why = "expect-scene NAME", false);
  if (k == "wait-scene") return (n == 3 || (why = "wait-scene NAME MAXMS", false)) && nums(2, 3);
  if (k == "wait-alert") return (n == 2 || (why = "wait-alert MAXMS", false)) && nums(1, 2);
  if (k == "seed") {
    double d;
    // Up to 1e15 a double still holds each whole number exactly.
    if (n != 2 || !engine::textToNumber(c.words[1], d) || d < 0 || d != std::floor(d) || d > 1e15) {
      why = "seed N (a whole number from 0)";
      return false;
    }
    return true;
  }
  why = "unknown command '" + k + "'";
  return false;
}

int pacedFrames(double ms, int minFrames, int fps, const std::function<bool()>& done, const Clock& clock) {
  const double frameMs = 1000.0 / std::max(1, fps);
  const double deadline = clock.nowMs() + ms;
  double next = clock.nowMs();
  int frames = 0;
  while (!(done && done()) && (clock.nowMs() < deadline || frames < minFrames)) {
    double now = clock.nowMs();
    if (now < next) {
      // Naps of at most 5 ms keep done and the deadline checked often between frames.
      clock.sleep(std::min(next - now, 5.0));
      continue;
    }
    next += frameMs;
    // A late frame is not made up for by a burst: with 20 ms frames, next at 20 and now at 70,
    // next becomes 90.
    if (next < now) next = now + frameMs;
    clock.frame();
    ++frames;
  }
  return frames;
}

}  // namespace zv::scriptrun
