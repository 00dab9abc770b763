// Small helpers shared by the kit-core tests: captured diagnostics and a scratch folder.
#pragma once
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <unordered_set>
#include <string>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/value.h"
#include "support/log_capture.h"

namespace kittest {

using zvtest::LogCapture;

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
  ~ScratchDirs() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// While it lives, writes past `bytes` fail (EFBIG) for every user, root included: a real
// failed write in the middle of a file.
struct FileSizeLimit {
  rlimit old{};
  explicit FileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old); }
};

// Clears every table field reachable from t, so tables that hold each other are freed.
inline void breakCycles(const engine::TableRef& t, std::unordered_set<engine::Table*>* seen = nullptr) {
  std::unordered_set<engine::Table*> own;
  if (!seen) seen = &own;
  if (!t || !seen->insert(t.get()).second) return;
  for (auto& [k, v] : t->pairs())
    if (v.isTable()) {
      breakCycles(v.table(), seen);
      t->set(k, engine::Value());
    }
}

}  // namespace kittest
