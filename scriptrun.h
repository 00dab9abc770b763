// The program's scripted runs: a text of one command a line (taps, typing, waits, screenshots,
// scene checks; see docs/scripted-runs.md), read and checked before anything runs.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zv::scriptrun {

struct Command {
  int line = 0;                    // 1-based line in the script
  std::vector<std::string> words;  // never empty
  std::string rest;                // the text after the command word (for type)
};

// The commands of a script text. Blank lines (any white space, "\r\n" endings included) and
// lines starting with '#' are skipped.
std::vector<Command> parse(const std::string& text);

// How many numbers and words each command takes; false with the usage in why.
bool valid(const Command& c, std::string& why);

// The real clock of a run with a window, as seen by pacedFrames.
struct Clock {
  std::function<double()> nowMs;
  std::function<void(double ms)> sleep;
  std::function<void()> frame;  // runs one frame of the loop
};

// Runs a frame every 1000 / fps ms until done holds, or until ms have passed and at least
// minFrames frames have run: on a loaded machine one frame can take longer than ms, and what an
// input defers to the next frame must still run before the next command. Returns the frames run.
int pacedFrames(double ms, int minFrames, int fps, const std::function<bool()>& done, const Clock& clock);

}  // namespace zv::scriptrun
