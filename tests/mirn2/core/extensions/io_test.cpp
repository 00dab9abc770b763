// File additions over real files in a scratch folder, and the path repair per platform.
#include "mirn2/core/extensions/io.h"

#include <gtest/gtest.h>

#include "../kit_test_util.h"
#include "engine/platform/files.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"

using namespace engine;
namespace io = mirn::io;

TEST(FileAdditions, WriteReadAppendExistAndRemove) {
  kittest::ScratchDirs dirs;
  EXPECT_FALSE(io::exists("song.mp3", Dir::Temporary));
  // The length 4 is passed because the text holds a zero byte, at which a plain C string would
  // end. Reading it back shows that file content is handled as bytes.
  io::writeFile(std::string("ab\0c", 4), "song.mp3", Dir::Temporary);
  EXPECT_TRUE(io::exists("song.mp3", Dir::Temporary));
  EXPECT_FALSE(io::exists("song.mp3"));  // documents by default
  EXPECT_EQ(*io::readFile("song.mp3", Dir::Temporary), std::string("ab\0c", 4));
  // A second write replaces the content; only appendFile adds to it.
  io::writeFile("new", "song.mp3", Dir::Temporary);
  EXPECT_EQ(*io::readFile("song.mp3", Dir::Temporary), "new");
  EXPECT_TRUE(io::appendFile("+more", "song.mp3", Dir::Temporary));
  EXPECT_EQ(*io::readFile("song.mp3", Dir::Temporary), "new+more");
  EXPECT_FALSE(io::appendFile("x", ""));
  ASSERT_TRUE(removeFile(pathFor("song.mp3", Dir::Temporary)));
  EXPECT_FALSE(io::exists("song.mp3", Dir::Temporary));
  EXPECT_FALSE(io::readFile("song.mp3", Dir::Temporary).has_value());
  EXPECT_FALSE(io::exists(""));

  // Lines are trimmed, which also takes the carriage return off "one". The blank line stays as an
  // empty entry, and the last line counts without a closing line break, so four entries result.
  io::writeFile("  one \r\ntwo\n\n three", "lines.txt");
  auto lines = io::readFileTable("lines.txt");
  ASSERT_EQ(lines->length(), 4u);
  EXPECT_EQ(lines->get(1), Value("one"));
  EXPECT_EQ(lines->get(3), Value(""));
  EXPECT_EQ(lines->get(4), Value("three"));
  // A missing file gives an empty table, so the result can be used without a null check, unlike
  // that of readFile.
  EXPECT_EQ(io::readFileTable("none.txt")->length(), 0u);

  EXPECT_TRUE(io::mkdir("cache"));
  EXPECT_TRUE(isDirectory(pathFor("cache")));
  // The folder is there already, so a second mkdir reports false.
  EXPECT_FALSE(io::mkdir("cache"));
  EXPECT_TRUE(io::exists("cache"));
}

TEST(FileAdditions, AFailedWriteKeepsTheEarlierFile) {
  kittest::ScratchDirs dirs;
  io::writeFile("good", "page.html");
  kittest::LogCapture log;
  {
    // The new content is 64 bytes against a limit of 8, so the write must fail. The block confines
    // the limit to this one write.
    kittest::FileSizeLimit limit(8);
    io::writeFile(std::string(64, 'h'), "page.html");
  }
  EXPECT_EQ(*io::readFile("page.html"), "good");
  EXPECT_TRUE(log.has("io.writeFile: cannot write"));
}

TEST(FileAdditions, RepairPathAndCleanFileName) {
  // Runs of separators of either kind collapse to one. Android and Mac OS X get forward slashes,
  // Win gets backslashes, and the other platform names tried here leave the path as it is.
  EXPECT_EQ(io::repairPathFor("a\\b//c\\\\d", "Android"), "a/b/c/d");
  EXPECT_EQ(io::repairPathFor("a\\b//c", "Mac OS X"), "a/b/c");
  EXPECT_EQ(io::repairPathFor("a/b\\c", "Win"), "a\\b\\c");
  EXPECT_EQ(io::repairPathFor("a\\b//c", "iPhone OS"), "a\\b//c");
  EXPECT_EQ(io::repairPath("a\\b//c"), "a\\b//c");  // this desktop reports "Linux"
  // Spaces, brackets and the other punctuation are dropped without a replacement; dot, dash and
  // underscore survive, so the file extension is kept.
  EXPECT_EQ(io::cleanFileName("my song (live)!.mp3"), "mysonglive.mp3");
  EXPECT_EQ(io::cleanFileName("a`'[]{}^%&$#@*=b-_.c"), "ab-_.c");
}

TEST(FileAdditions, ExistingFunctionsAreKept) {
  auto lib = mirn::library("io");
  auto mine = fn([] { return Value("mine"); });
  // This must be set before the module is loaded: loading is when the clash is found and reported.
  lib->set("readFile", mine);
  kittest::LogCapture log;
  require("mirn2/core/extensions/io");
  EXPECT_EQ(lib->get("readFile").fn(), mine);
  EXPECT_TRUE(log.has("ERROR! io.readFile() exists already"));
  // The clash costs only the one name; the rest of the library is still filled in.
  EXPECT_TRUE(lib->get("writeFile").isFunction());
  EXPECT_TRUE(lib->get("exists").isFunction());
}
