// Small helpers shared by the kit-core tests: captured diagnostics and a scratch folder.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"

namespace kittest {

// Collects every diagnostic line while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  engine::PrintHandler prev;
  LogCapture() {
    prev = engine::setPrintHandler([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { engine::setPrintHandler(prev); }
  bool has(const std::string& piece) const {
    for (auto& l : lines)
      if (l.find(piece) != std::string::npos) return true;
    return false;
  }
  std::string all() const {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
  }
};

// Points the documents and temporary folders at a fresh folder of their own.
struct ScratchDirs {
  std::string root;
  ScratchDirs() {
    char tmpl[] = "/tmp/zv-kitcore-XXXXXX";
    root = mkdtemp(tmpl);
    engine::makeDirectory(root + "/docs");
    engine::makeDirectory(root + "/tmp");
    engine::setDirectories("", root + "/docs", root + "/tmp");
  }
  ~ScratchDirs() { std::system(("rm -rf '" + root + "'").c_str()); }
};

}  // namespace kittest
