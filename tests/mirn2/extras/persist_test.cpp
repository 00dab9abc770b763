// Settings files on real files in a scratch folder, on the virtual clock: deferred saves,
// restarts, damaged files, one file name in two directories, failed writes.
#include "mirn2/extras/persist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/json.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "extras_test_util.h"
#include "mirn2/loadMIRN.h"

namespace persist = mirn::persist;
using engine::Dir;
using engine::Table;
using engine::Value;
using extrastest::LogCapture;
using extrastest::ScratchDirs;
using extrastest::slurp;

namespace {

constexpr const char* kModule = "mirn2/extras/persist";

// A new run: fresh loop clock and a module that has read nothing yet.
void restart() {
  // The unrequire has to come before the require, which would otherwise find the module already
  // loaded: the records in memory would then answer the tests, not the files.
  engine::initLoop({30, true});
  engine::unrequire(kModule);
  engine::require(kModule);
}

// Reads the disk directly, past the records the module keeps in memory. A file that is not there
// gives a nil value, just as a missing key does, so a test that looks for absent keys first has to
// know that the document is a table.
Value fileDoc(Dir d, const std::string& name) {
  auto text = engine::readFile(engine::pathFor(name, d));
  return text ? engine::json::decode(*text) : Value();
}

// As a member, dirs is made before SetUp and destroyed after TearDown, so the module starts with
// the scratch folders in place, and the suspend event can still write what is pending into them.
struct Persist : ::testing::Test {
  ScratchDirs dirs;
  void SetUp() override { restart(); }
  // Nothing of this test is still being written when its folders go.
  void TearDown() override { engine::systemEvent("applicationSuspend"); }
};

}  // namespace

TEST_F(Persist, SavedValuesReadBackAfterARestart) {
  persist::setDefault("settings.json", "soundEn", true);
  persist::set("settings.json", "rememberMe", "007");
  auto songs = Table::list({"a", "b"});
  persist::set("mySongs.json", "mySongs", Value(songs));
  EXPECT_EQ(persist::get("mySongs.json", "mySongs"), Value(songs));  // the very table
  // A set changes only the record in memory; no file appears until the clock has moved past the
  // save delay.
  EXPECT_FALSE(engine::fileExists(engine::pathFor("settings.json", Dir::Documents)));
  // The default delay is 15 ms, so one step of 16 covers the saves of both files.
  engine::advance(16);
  EXPECT_EQ(persist::pendingSaves(), 0u);

  restart();
  // The stored text "007" comes back as the number 7, because get turns text that reads as a
  // number into one.
  EXPECT_EQ(persist::get("settings.json", "rememberMe"), Value(7));
  EXPECT_EQ(persist::get("settings.json", "soundEn"), Value(true));
  Value list = persist::get("mySongs.json", "mySongs");
  ASSERT_TRUE(list.isTable());
  EXPECT_EQ(list.get(2), Value("b"));
  EXPECT_TRUE(persist::get("settings.json", "never").isNil());
  // Asking for a key that has neither a value nor a default must not add it to the record, or the
  // next save would carry it to the file.
  EXPECT_FALSE(persist::getRaw("settings.json")->has("never"));
}

TEST_F(Persist, DefaultsCopyIntoTheRecordOnFirstRead) {
  persist::setDefault("s.json", "vol", 3);
  EXPECT_EQ(persist::get("s.json", "vol"), Value(3));
  // The first read has put 3 into the record itself, so the new default of 9 stays hidden until
  // the record's own value is removed.
  persist::setDefault("s.json", "vol", 9);
  EXPECT_EQ(persist::get("s.json", "vol"), Value(3));
  persist::set("s.json", "vol", Value());  // nil removes: the default shows again
  EXPECT_EQ(persist::get("s.json", "vol"), Value(9));
  EXPECT_EQ(persist::get("s.json", Value(1)), Value());
  persist::set("s.json", "hex", "0x10");
  // Hexadecimal text counts as a number too: "0x10" is read as 16, while "abc" below stays text.
  EXPECT_EQ(persist::get("s.json", "hex"), Value(16));
  persist::set("s.json", "word", "abc");
  EXPECT_EQ(persist::get("s.json", "word"), Value("abc"));
}

TEST_F(Persist, ABurstOfChangesGivesOneWriteAtTheFirstChangesDelay) {
  std::string path = engine::pathFor("s.json", Dir::Documents);
  persist::set("s.json", "a", 1);
  engine::advance(10);
  // This change comes at 10 ms and must not move the save, which is due at 15, counted from the
  // change at 0. If each change began the delay again, the file would appear only at 25.
  persist::set("s.json", "b", 2);
  engine::advance(4);
  EXPECT_FALSE(engine::fileExists(path));
  engine::advance(1);  // 15 ms after the first change
  Value doc = fileDoc(Dir::Documents, "s.json");
  EXPECT_EQ(doc.get("a"), Value(1));
  EXPECT_EQ(doc.get("b"), Value(2));

  persist::set("s.json", "c", 3);
  // The save asked for by c is still pending. It writes the record that stands when it falls due,
  // so neither c nor the a and b already on disk are in the new file: a save replaces the whole
  // document.
  auto fresh = persist::reset("s.json");
  engine::advance(16);
  doc = fileDoc(Dir::Documents, "s.json");
  // Without this check a missing file would also pass for one that lacks c and a.
  ASSERT_TRUE(doc.isTable());
  EXPECT_TRUE(doc.get("c").isNil());
  EXPECT_TRUE(doc.get("a").isNil());
  EXPECT_TRUE(doc.get("defaults").isTable());
  // The table that reset returns is the live record itself, so a caller may go on filling it.
  EXPECT_EQ(persist::getRaw("s.json"), fresh);
}

TEST_F(Persist, SuspendAndExitWriteAtOnceAndTheTimerWritesNothingLater) {
  for (const char* type : {"applicationSuspend", "applicationExit"}) {
    std::string path = engine::pathFor("s.json", Dir::Documents);
    engine::removeFile(path);
    persist::set("s.json", "k", type);
    // At 5 ms the timer still has 10 to go, so the file found after the event can only be the
    // event's work.
    engine::advance(5);
    engine::systemEvent(type);
    EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value(type));
    EXPECT_EQ(persist::pendingSaves(), 0u);
    // With the file removed, a timer that was left running would show itself by making the file
    // again within the next 50 ms.
    engine::removeFile(path);
    engine::advance(50);
    EXPECT_FALSE(engine::fileExists(path)) << type;
  }
  // After both events the module must still take changes and save them by timer as before.
  engine::systemEvent("applicationResume");
  persist::set("s.json", "k", "again");
  engine::advance(16);
  EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value("again"));
}

TEST_F(Persist, APendingSaveSurvivesALoopRestart) {
  persist::set("s.json", "k", 1);
  // Unlike restart(), this renews the loop alone: the module stays loaded, with its record and the
  // knowledge that a save is owed.
  engine::initLoop({30, true});  // drops the save's timer
  engine::advance(50);
  EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value(1));
  persist::set("s.json", "k", 2);  // and later changes are saved as usual
  engine::advance(16);
  EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value(2));
}

// The new run's clock starts again at 0, far behind the time the save was due at.
TEST_F(Persist, ASaveLeftByALongRunIsWrittenSoonAfterTheRestart) {
  engine::advance(60000);
  // This save is due at 60015 on the old clock. Held to that time, it would wait a whole minute of
  // the new run, but 50 ms have to be enough.
  persist::set("s.json", "k", 1);
  engine::initLoop({30, true});
  engine::advance(50);
  EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value(1));
  EXPECT_EQ(persist::pendingSaves(), 0u);
}

TEST_F(Persist, SaveDelay) {
  for (Value bad : {Value("abc"), Value(0), Value(-3), Value()}) {
    // Setting 40 first shows that a bad value brings back the default of 15 and does not merely
    // leave the former delay in place.
    persist::setSaveDelay(40);
    persist::setSaveDelay(bad);
    EXPECT_EQ(persist::saveDelay(), 15) << bad.toString();
  }
  persist::setSaveDelay(2.5);
  EXPECT_EQ(persist::saveDelay(), 2.5);
  persist::setSaveDelay(10);
  persist::set("s.json", "k", 1);
  persist::setSaveDelay(40);  // the pending save keeps its timer
  engine::advance(10);
  EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value(1));
  // The delay of 40 applies from this change on: after 39 ms the file still holds 1, and at 40 it
  // holds 2.
  persist::set("s.json", "k", 2);
  engine::advance(39);
  EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value(1));
  engine::advance(1);
  EXPECT_EQ(fileDoc(Dir::Documents, "s.json").get("k"), Value(2));
}

TEST_F(Persist, OneFileNameInTwoDirectoriesKeepsTwoRecordsAndTwoSaves) {
  persist::set("settings.json", "where", "docs");
  persist::set("settings.json", "where", "tmp", Dir::Temporary);
  // Documents is the directory when none is given. Its record already has a save pending, so this
  // third change adds none and the count stays at 2.
  persist::set("settings.json", "onlyDocs", 1);
  EXPECT_EQ(persist::get("settings.json", "where"), Value("docs"));
  EXPECT_EQ(persist::get("settings.json", "where", Dir::Temporary), Value("tmp"));
  EXPECT_EQ(persist::pendingSaves(), 2u);
  engine::advance(16);
  Value d = fileDoc(Dir::Documents, "settings.json"), t = fileDoc(Dir::Temporary, "settings.json");
  EXPECT_EQ(d.get("where"), Value("docs"));
  EXPECT_EQ(d.get("onlyDocs"), Value(1));
  EXPECT_EQ(t.get("where"), Value("tmp"));
  EXPECT_TRUE(t.get("onlyDocs").isNil());

  restart();
  EXPECT_EQ(persist::get("settings.json", "where", Dir::Temporary), Value("tmp"));
  EXPECT_EQ(persist::get("settings.json", "where"), Value("docs"));
}

TEST_F(Persist, DamagedFilesFallBackToDefaultsAndStayUntilARealChange) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Two kinds of damage: text that is no JSON at all (truncated, empty, binary), and valid JSON
  // whose top level is not an object (the array, the number). The binary text is given its length
  // because its first byte is 0, where a C string would end.
  const Case cases[] = {{"truncated", "{\"soundEn\":false,\"defa"},
                        {"empty", ""},
                        {"an array", "[1,2,3]"},
                        {"a number", "42"},
                        {"binary", std::string("\x00\xff\x01", 3)}};
  for (const auto& c : cases) {
    // The record of the round before must go, or the new text would never be read. The ".damaged"
    // copy of that round stays in the folder, so from the second round on the module has to
    // replace an older copy.
    restart();
    std::string path = engine::pathFor("settings.json", Dir::Documents);
    ASSERT_TRUE(engine::writeFileAtomic(path, c.text));
    LogCapture log;
    persist::setDefault("settings.json", "soundEn", true);
    EXPECT_EQ(persist::get("settings.json", "soundEn"), Value(true)) << c.what;
    EXPECT_TRUE(log.has("persist: 'settings.json'")) << c.what << "\n" << log.all();
    // On an intact file setDefault alone leads to a save, but here neither it nor the read that
    // copied the default may do so: the damaged text has to outlast both the timer and a suspend.
    engine::advance(100);
    engine::systemEvent("applicationSuspend");
    EXPECT_EQ(slurp(path), c.text) << c.what;

    // A set is the change that permits writing. The save holds the whole new record, so the
    // default registered earlier arrives in the file along with rememberMe.
    persist::set("settings.json", "rememberMe", true);
    engine::advance(16);
    Value doc = fileDoc(Dir::Documents, "settings.json");
    EXPECT_EQ(doc.get("rememberMe"), Value(true)) << c.what;
    EXPECT_EQ(doc.get("defaults").get("soundEn"), Value(true)) << c.what;
    // What the damaged file held outlives the save that replaced it.
    EXPECT_EQ(slurp(path + ".damaged"), c.text) << c.what;
    EXPECT_TRUE(log.has("settings.json.damaged")) << c.what;
  }
}

TEST_F(Persist, ADocumentWithoutDefaultsGetsThem) {
  // The "defaults" member is a list here, not an object with names. It is treated as missing: the
  // 5 is dropped and an empty table takes its place, while the rest of the document is kept.
  ASSERT_TRUE(engine::writeFileAtomic(engine::pathFor("s.json", Dir::Documents), "{\"a\":\"x\",\"defaults\":[5]}"));
  LogCapture log;
  EXPECT_EQ(persist::get("s.json", "a"), Value("x"));
  EXPECT_TRUE(persist::getRaw("s.json")->sub("defaults")->empty());
  // Putting "defaults" right is no damage, so nothing is logged.
  EXPECT_FALSE(log.has("persist:"));
  persist::setDefault("s.json", "b", 2);
  engine::advance(16);
  Value doc = fileDoc(Dir::Documents, "s.json");
  EXPECT_EQ(doc.get("a"), Value("x"));
  EXPECT_EQ(doc.get("defaults").get("b"), Value(2));
}

TEST_F(Persist, AFailedWriteIsReportedAndKeepsTheEarlierFile) {
  persist::set("s.json", "a", 1);
  engine::advance(16);
  std::string before = slurp(engine::pathFor("s.json", Dir::Documents));
  // A table that contains itself has no finite JSON text, which makes the save fail while the text
  // is being made.
  auto cycle = Table::make();
  cycle->set("self", Value(cycle));
  LogCapture log;
  persist::set("s.json", "bad", Value(cycle));  // cannot be written as JSON
  engine::advance(16);
  EXPECT_TRUE(log.has("persist: could not save 's.json'")) << log.all();
  EXPECT_EQ(slurp(engine::pathFor("s.json", Dir::Documents)), before);
  // Opens the cycle again, because the record still holds this table and could not be written as
  // long as it contains itself.
  cycle->set("self", Value());

  // A target that cannot be replaced (a folder of that name) fails the same way.
  ASSERT_TRUE(engine::makeDirectory(engine::pathFor("dir.json", Dir::Documents)));
  // The file inside lets the test see that the failed save left the folder's contents alone.
  ASSERT_TRUE(engine::writeFileAtomic(engine::pathFor("dir.json/keep", Dir::Documents), "x"));
  persist::set("dir.json", "a", 1);
  engine::advance(16);
  EXPECT_TRUE(log.has("persist: could not save 'dir.json'"));
  EXPECT_EQ(slurp(engine::pathFor("dir.json/keep", Dir::Documents)), "x");
  std::vector<std::string> left = *engine::listDirectory(dirs.docs);
  EXPECT_EQ(left, (std::vector<std::string>{"dir.json", "s.json"}));  // no temporary files left
}

TEST_F(Persist, TheKitTableFormTakesABaseInItsParameterTable) {
  Value p = mirn::kit()->get("persist");
  ASSERT_TRUE(p.isTable());
  // The parameter table goes last in the call, and its base chooses the directory. The get without
  // it looks in Documents and finds nothing.
  auto params = Table::make({{"base", "TemporaryDirectory"}});
  p.get("set")("k.json", "x", "12", Value(params));
  EXPECT_EQ(p.get("get")("k.json", "x", Value(params)), Value(12));
  EXPECT_TRUE(p.get("get")("k.json", "x").isNil());
  engine::advance(16);
  // The file keeps the text "12" as it was set; only get makes the number 12 of it.
  EXPECT_EQ(fileDoc(Dir::Temporary, "k.json").get("x"), Value("12"));
}

// A record whose text is megabytes long is made into text over several frames and written by a
// worker; these follow such saves to the disk.
namespace {

// About 2.5 MB of text: far more than is written on the loop at once.
engine::TableRef largeList(const std::string& tag) {
  auto list = Table::make();
  // Indexes run from 0 but list positions from 1, so position 1 ends in 0 and position 20000 in
  // 19999. An item takes about 128 bytes with its quotes and comma, which times 20000 gives the
  // 2.5 MB.
  for (int i = 0; i < 20000; ++i) list->push(Value(tag + std::string(120, 'x') + std::to_string(i)));
  return list;
}

// Frames run until every save is on disk; the worker writes in real time, so they are spaced
// out a little (for 30 s at most).
bool savedAll() {
  // The limit needs a real clock, since the virtual one moves only when advance is called.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (persist::pendingSaves() > 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    // A step of 33 ms is longer than the default delay of 15, so a save that waits for its timer
    // is due within the first one.
    engine::advance(33);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST_F(Persist, ALargeSaveEndsCompleteOnDiskAndLeavesNoTemporaryFile) {
  auto list = largeList("a");
  persist::set("big.json", "songs", Value(list));
  persist::set("small.json", "k", 1);
  ASSERT_TRUE(savedAll());
  Value doc = fileDoc(Dir::Documents, "big.json");
  ASSERT_TRUE(doc.isTable());
  // The table read from the file is another table than list, and table values are equal only when
  // they are the same table, so the JSON texts are compared.
  EXPECT_EQ(engine::json::encode(doc.get("songs")), engine::json::encode(Value(list)));
  EXPECT_EQ(fileDoc(Dir::Documents, "small.json").get("k"), Value(1));
  EXPECT_EQ(*engine::listDirectory(dirs.docs), (std::vector<std::string>{"big.json", "small.json"}));

  // Started and then cut short by a new start of the module: what was started is finished.
  persist::set("big.json", "songs", Value(largeList("b")));
  // The save of the "b" list falls due in this step. The restart then drops the module with the
  // write unfinished, yet the fresh module must read the last "b" item, so the file has to be
  // complete before it is read.
  engine::advance(16);
  restart();
  EXPECT_EQ(persist::get("big.json", "songs").get(20000), Value("b" + std::string(120, 'x') + "19999"));
}

TEST_F(Persist, ChangesMadeWhileALargeSaveIsUnderWayAreSavedAfterIt) {
  for (const char* end : {"frames", "applicationExit", "applicationSuspend"}) {
    restart();
    persist::set("big.json", "songs", Value(largeList("a")));
    persist::set("big.json", "k", 1);
    engine::advance(16);  // the save has started
    persist::set("big.json", "k", 2);
    engine::advance(16);  // and a second one is waiting behind it
    // In memory k is now 3, while the save under way began with 1 and the waiting one was asked
    // for at 2. Were an older text to reach the disk last, the file would end with one of those.
    persist::set("big.json", "k", 3);
    persist::reset("other.json");
    persist::set("other.json", "songs", Value(largeList("c")));
    // Only the first round runs frames. The two events have to finish everything inside the one
    // call, including other.json, whose save has not even started, so the count of pending saves
    // must be 0 right after it.
    if (std::string(end) == "frames") { ASSERT_TRUE(savedAll()); }
    else engine::systemEvent(end);
    EXPECT_EQ(persist::pendingSaves(), 0u) << end;
    Value doc = fileDoc(Dir::Documents, "big.json");
    EXPECT_EQ(doc.get("k"), Value(3)) << end;
    EXPECT_EQ(doc.get("songs").table()->length(), 20000u) << end;
    EXPECT_EQ(fileDoc(Dir::Documents, "other.json").get("songs").get(1), Value("c" + std::string(120, 'x') + "0")) << end;
    // Both files go, so that the next round cannot pass on what this one wrote.
    engine::removeFile(engine::pathFor("big.json", Dir::Documents));
    engine::removeFile(engine::pathFor("other.json", Dir::Documents));
  }
}

TEST_F(Persist, ALargeRecordReplacedByASmallOneEndsAsTheSmallOne) {
  persist::set("big.json", "songs", Value(largeList("a")));
  engine::advance(16);
  // The large text may still be on its way to the disk when the record is replaced; it must not
  // land after the small one and bring the songs back.
  persist::reset("big.json");
  persist::set("big.json", "k", "small");
  ASSERT_TRUE(savedAll());
  Value doc = fileDoc(Dir::Documents, "big.json");
  EXPECT_EQ(doc.get("k"), Value("small"));
  EXPECT_TRUE(doc.get("songs").isNil());
}

TEST_F(Persist, AFailedLargeWriteIsReportedAndKeepsWhatWasThere) {
  ASSERT_TRUE(engine::makeDirectory(engine::pathFor("dir.json", Dir::Documents)));
  LogCapture log;
  persist::set("dir.json", "songs", Value(largeList("a")));
  // A save that fails also stops counting as pending; otherwise this would wait the full 30 s and
  // return false.
  ASSERT_TRUE(savedAll());
  EXPECT_TRUE(log.has("table.save: cannot write 'dir.json'")) << log.all();
  EXPECT_TRUE(log.has("persist: could not save 'dir.json'")) << log.all();
  EXPECT_TRUE(engine::isDirectory(engine::pathFor("dir.json", Dir::Documents)));
  EXPECT_EQ(*engine::listDirectory(dirs.docs), (std::vector<std::string>{"dir.json"}));
}
