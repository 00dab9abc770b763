// Helpers for the kit-services tests: captured diagnostics and scratch app directories.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"

namespace extrastest {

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

// Fresh resource, documents and temporary folders under one scratch folder.
struct ScratchDirs {
  std::string root, res, docs, tmp;
  ScratchDirs() {
    char tmpl[] = "/tmp/zv-extras-XXXXXX";
    root = mkdtemp(tmpl);
    res = root + "/res";
    docs = root + "/docs";
    tmp = root + "/tmp";
    for (auto* d : {&res, &docs, &tmp}) engine::makeDirectory(*d);
    engine::setDirectories(res, docs, tmp);
  }
  ~ScratchDirs() { std::system(("rm -rf '" + root + "'").c_str()); }
};

inline std::string slurp(const std::string& path) {
  auto s = engine::readFile(path);
  return s ? *s : std::string("<missing>");
}

}  // namespace extrastest
