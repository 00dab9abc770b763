// Collects every diagnostic line while it lives, then puts back the handler it found.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace zvtest {

struct LogCapture {
  std::vector<std::string> lines;
  engine::PrintHandler prev;
  LogCapture() {
    prev = engine::setPrintHandler([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { engine::setPrintHandler(prev); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whether a line contains piece.
  bool has(const std::string& piece) const {
    for (auto& l : lines)
      if (l.find(piece) != std::string::npos) return true;
    return false;
  }
  // How many lines are exactly line.
  int count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
  std::string all() const {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
  }
};

}  // namespace zvtest
