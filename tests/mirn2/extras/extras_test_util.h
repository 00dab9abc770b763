// Helpers for the kit-services tests: captured diagnostics and scratch app directories.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "support/log_capture.h"

namespace extrastest {

using zvtest::LogCapture;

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
  ~ScratchDirs() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

inline std::string slurp(const std::string& path) {
  auto s = engine::readFile(path);
  return s ? *s : std::string("<missing>");
}

}  // namespace extrastest
