// Collects every diagnostic line while it lives, then puts back the handler it found.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace zvtest {

//
// Code that kept the handler (a logger that forwards to the handler it found) may call it after
// the capture has gone: it then hands the line to the handler the capture had replaced, and
// never touches the capture itself.
struct LogCapture {
  std::vector<std::string> lines;
  engine::PrintHandler prev;
  LogCapture() : link_(std::make_shared<Link>()) {
    link_->to = this;
    std::shared_ptr<Link> keep = link_;
    prev = engine::setPrintHandler([keep](const std::string& l) {
      if (keep->to) keep->to->lines.push_back(l);
      else if (keep->prev) keep->prev(l);
    });
    link_->prev = prev;
  }
  ~LogCapture() {
    link_->to = nullptr;
    engine::setPrintHandler(prev);
  }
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

 private:
  struct Link {
    LogCapture* to = nullptr;   // the capture while it lives
    engine::PrintHandler prev;  // the handler it replaced
  };
  std::shared_ptr<Link> link_;
};

}  // namespace zvtest
