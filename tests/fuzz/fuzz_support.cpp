/*
 * Builds the engine state that successive inputs in one process share, keeping the scratch path
 * for the exit handler.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace zvfuzz {

namespace {
std::string scratch;
void removeScratch() {
  std::error_code ec;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}
}  // namespace

void setUpEngine() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::setPrintHandler([](const std::string&) {});
  std::string tmpl = (std::filesystem::temp_directory_path() / "zv-fuzz-XXXXXX").string();
  // mkdtemp fills in the X's in place, so tmpl names the real folder only afterwards.
  if (!::mkdtemp(tmpl.data())) std::abort();
  scratch = tmpl;
  // Registered after scratch is constructed, so it runs before that string is destroyed.
  std::atexit(removeScratch);
  engine::makeDirectories(scratch + "/docs");
  engine::makeDirectories(scratch + "/tmp");
  engine::setDirectories(scratch, scratch + "/docs", scratch + "/tmp");
  engine::initLoop({.fps = 30, .virtualClock = true});
}

}  // namespace zvfuzz
