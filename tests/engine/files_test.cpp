// Engine file operations on real files: clearing what interrupted atomic writes left behind.
#include "engine/platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/headless.h"

namespace fs = std::filesystem;

TEST(Files, StaleTemporariesOfAtomicWritesAreRemovedOthersKept) {
  zvtest::HeadlessApp app({.render = false});
  const std::string docs = app.documentsDir();
  ASSERT_TRUE(engine::makeDirectory(docs + "/songs"));
  auto make = [&](const std::string& name, bool old) {
    std::string p = docs + "/" + name;
    ASSERT_TRUE(engine::writeFileAtomic(p, "x"));
    if (old) fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  };
  make("settings.json.tmp123456", true);       // a kill mid-write
  make("songs/list.json.tmp7", true);          // in a sub-folder too
  make("settings.json.tmp99", false);          // a write still going on
  make("notes.tmp", true);                     // not the writer's pattern
  make("a.tmp12x", true);
  make(".tmp5", true);
  make("settings.json", true);
  EXPECT_EQ(engine::removeStaleTemporaryFiles(docs), 2);
  EXPECT_FALSE(engine::fileExists(docs + "/settings.json.tmp123456"));
  EXPECT_FALSE(engine::fileExists(docs + "/songs/list.json.tmp7"));
  for (const char* kept : {"settings.json.tmp99", "notes.tmp", "a.tmp12x", ".tmp5", "settings.json"})
    EXPECT_TRUE(engine::fileExists(docs + "/" + kept)) << kept;
  EXPECT_EQ(engine::removeStaleTemporaryFiles(docs + "/missing"), 0);
}
