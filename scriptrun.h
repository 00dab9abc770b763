// The program's scripted runs: a text of one command a line (taps, typing, waits, screenshots,
// scene checks; see docs/scripted-runs.md), read and checked before anything runs.
#pragma once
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

}  // namespace zv::scriptrun
