// Table additions: JSON table files (round trip, number keys, bad names, failed writes),
// copies of tables that hold themselves, repairIndicies' timing, dump's layout, permutations.
#include "mirn2/core/extensions/table.h"

#include <gtest/gtest.h>
#include <set>

#include "../kit_test_util.h"
#include "engine/core/json.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"
#include "engine/platform/files.h"
#include "engine/core/loop.h"

using namespace engine;
namespace tbl = mirn::tbl;

namespace {
// The test framework builds a new fixture for each test, so every test starts with its own scratch
// folders. The loop is set up before each body because repairIndicies finishes its work on a
// timer, which the tests drive with advance.
struct Tables : ::testing::Test {
  kittest::ScratchDirs dirs;
  void SetUp() override { initLoop({30, true}); }
  std::string docPath(const std::string& n) { return pathFor(n, Dir::Documents); }
};

// One value of each kind JSON can carry: text, a fraction, both booleans, a list mixing types, and
// tables inside tables.
TableRef sample() {
  return Table::make({{"name", "Zorvel"},
                      {"score", 1250.5},
                      {"on", true},
                      {"off", false},
                      {"list", Table::list({1, "two", Table::make({{"deep", "yes"}})})},
                      {"nested", Table::make({{"a", Table::make({{"b", -3}})}})}});
}
}  // namespace

TEST_F(Tables, SaveThenLoadGivesAnEqualTable) {
  ASSERT_TRUE(tbl::save(Value(sample()), "state.json"));
  Value back = tbl::load("state.json");
  ASSERT_TRUE(back.isTable());
  auto t = back.table();
  // Checked field by field, because the loaded table is a new one and comparing references would
  // say nothing about its content.
  EXPECT_EQ(t->str("name"), "Zorvel");
  EXPECT_EQ(t->num("score"), 1250.5);
  EXPECT_EQ(t->get("on"), Value(true));
  EXPECT_EQ(t->get("off"), Value(false));
  EXPECT_EQ(t->sub("list")->length(), 3u);
  EXPECT_EQ(t->sub("list")->get(2), Value("two"));
  EXPECT_EQ(t->sub("list")->get(3).get("deep"), Value("yes"));
  EXPECT_EQ(t->sub("nested")->sub("a")->num("b"), -3);

  // A second save leaves only its own content.
  ASSERT_TRUE(tbl::save(Value(Table::list({7})), "state.json"));
  // The new content is far shorter than the old, so any remains of the first save would show up
  // after "[7]".
  EXPECT_EQ(*readFile(docPath("state.json")), "[7]");
  ASSERT_TRUE(tbl::prettySave(Value(Table::make({{"k", 1}})), "pretty.json", Dir::Temporary));
  // Only the presence of a line break is checked, so the exact pretty layout is free to change.
  EXPECT_NE(readFile(pathFor("pretty.json", Dir::Temporary))->find('\n'), std::string::npos);
}

TEST_F(Tables, NumberKeysComeBackAsTextAndRepairIndiciesRestoresThem) {
  auto t = Table::make();
  t->set(10, "ten");
  // The inner key is text from the start, so repair has a nested numeric-looking key to find as
  // well.
  t->set(20, Table::make({{"30", "inner"}}));
  t->set("x", 1);
  ASSERT_TRUE(tbl::save(Value(t), "ids.json"));
  auto back = tbl::load("ids.json").table();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get("10"), Value("ten"));
  // The number 10 and the text "10" are different keys, and JSON objects have only text keys, so a
  // number key is lost on the way through a file.
  EXPECT_TRUE(back->get(10).isNil());

  // The repair has two steps: number keys are added at once, and the text keys they came from are
  // removed later by a timer. Code that walks the table between the two meets those entries twice.
  tbl::repairIndicies(back);
  EXPECT_EQ(back->get(10), Value("ten"));
  EXPECT_EQ(back->get("10"), Value("ten"));  // both until the timer fires
  EXPECT_EQ(back->sub("20")->get(30), Value("inner"));
  // Five entries: "10", "20" and "x", plus the new 10 and 20. When the timer has run, 10, 20 and
  // "x" are left, since "x" does not read as a number.
  EXPECT_EQ(tbl::count(back), 5u);
  advance(1);
  EXPECT_EQ(tbl::count(back), 3u);
  EXPECT_TRUE(back->get("10").isNil());
  // The nested table was repaired as well and now hangs under the number key 20.
  EXPECT_EQ(back->get(20).table()->get(30), Value("inner"));
  EXPECT_TRUE(back->get(20).table()->get("30").isNil());
}

TEST_F(Tables, RepairIndiciesListCase) {
  auto t = Table::make({{"1", "a"}, {"2", "b"}});
  tbl::repairIndicies(t);
  EXPECT_EQ(t->get(1), Value("a"));
  EXPECT_EQ(t->get(2), Value("b"));
  EXPECT_EQ(tbl::count(t), 4u);
  advance(5);
  EXPECT_EQ(tbl::count(t), 2u);
  // With keys 1 and 2 now numbers, the table has a list length again, which its text keys could
  // not give it.
  EXPECT_EQ(t->length(), 2u);
}

TEST_F(Tables, SaveSaysWhatTheFileCouldNotHold) {
  // The result and the diagnostic are separate: badly encoded text is replaced and reported but
  // still counts as saved, whereas a pair whose key JSON cannot express is dropped and makes the
  // result false.
  struct Case {
    const char* what;
    TableRef t;
    bool result;         // false where pairs were left out
    const char* line;    // a piece of the diagnostic, "" for none
    const char* loaded;  // the file read back, as JSON
  };
  auto key = Table::make();
  // The lone byte 0xE9 is not valid UTF-8. In the file it becomes the replacement character
  // U+FFFD, the bytes EF BF BD in the expected results, for keys as well as values.
  const std::string bad = "caf\xE9";  // Latin-1, not UTF-8
  std::vector<Case> cases = {
      {"plain", Table::make({{"a", "caf\xC3\xA9"}, {"n", 1}}), true, "", "{\"a\":\"caf\xC3\xA9\",\"n\":1}"},
      {"bad text", Table::make({{"a", bad}}), true, "1 text(s) not valid UTF-8", "{\"a\":\"caf\xEF\xBF\xBD\"}"},
      {"bad key", Table::make({{bad, 1}}), true, "1 text(s) not valid UTF-8", "{\"caf\xEF\xBF\xBD\":1}"},
      {"boolean key", Table::make({{"a", 1}, {true, "t"}}), false, "1 pair(s) left out", "{\"a\":1}"},
      {"table key, deep", Table::make({{"in", Table::make({{Value(key), 2}, {"b", 3}})}}), false,
       "1 pair(s) left out", "{\"in\":{\"b\":3}}"},
  };
  for (auto& c : cases) {
    // A fresh capture for each case keeps one case's diagnostics from satisfying the next.
    kittest::LogCapture log;
    EXPECT_EQ(tbl::save(Value(c.t), "f.json"), c.result) << c.what;
    // A case with an expected line must also name the file; a case without one must log nothing at
    // all.
    if (*c.line) { EXPECT_TRUE(log.has(c.line) && log.has("'f.json'")) << c.what << "\n" << log.all(); }
    else EXPECT_TRUE(log.lines.empty()) << c.what << "\n" << log.all();
    // A false result does not mean that no file was written: the remaining pairs are there and can
    // be loaded.
    EXPECT_EQ(json::encode(tbl::load("f.json")), c.loaded) << c.what << ": what could be written is written";
  }
  kittest::LogCapture log;
  EXPECT_FALSE(tbl::prettySave(Value(Table::make({{false, 1}})), "p.json"));
  EXPECT_TRUE(log.has("table.prettySave: 'p.json': 1 pair(s) left out"));
}

TEST_F(Tables, LoadFailuresGiveNothing) {
  kittest::LogCapture log;
  EXPECT_TRUE(tbl::load("missing.json").isNil());
  // An empty list in the file is a valid table with nothing in it, and must stay distinct from the
  // nil that marks a failed load.
  ASSERT_TRUE(writeFileAtomic(docPath("empty.json"), "[]"));
  Value e = tbl::load("empty.json");
  ASSERT_TRUE(e.isTable());
  EXPECT_TRUE(e.table()->empty());
  // Written directly, because save would not produce broken JSON.
  ASSERT_TRUE(writeFileAtomic(docPath("bad.json"), "{not json"));
  EXPECT_TRUE(tbl::load("bad.json").isNil());
  EXPECT_TRUE(tbl::load("").isNil());
  EXPECT_FALSE(tbl::save(Value(Table::make()), ""));
}

TEST_F(Tables, NamesThatClimbOutOfTheirFolderAreRefused) {
  kittest::LogCapture log;
  // A real file outside the target folder lets the test tell a refusal from a file that is merely
  // absent, and shows afterwards that it was not overwritten.
  ASSERT_TRUE(writeFileAtomic(dirs.root + "/outside.json", "{\"secret\":1}"));
  // Three ways out: a direct climb, a climb behind a folder name, and an absolute path.
  for (const char* name : {"../outside.json", "a/../../outside.json", "/etc/passwd"}) {
    EXPECT_FALSE(tbl::save(Value(Table::make({{"x", 1}})), name)) << name;
    EXPECT_TRUE(tbl::load(name).isNil()) << name;
  }
  EXPECT_EQ(*readFile(dirs.root + "/outside.json"), "{\"secret\":1}");
  EXPECT_TRUE(log.has("leaves its folder"));
}

TEST_F(Tables, AFailedSaveKeepsTheEarlierFile) {
  ASSERT_TRUE(tbl::save(Value(Table::make({{"v", 1}})), "keep.json"));
  // A table that holds itself has no JSON form: nothing is written.
  auto loop = Table::make();
  // The table is now its own value, so encoding it would have no end.
  loop->set("me", loop);
  kittest::LogCapture log;
  EXPECT_FALSE(tbl::save(Value(loop), "keep.json"));
  EXPECT_EQ(*readFile(docPath("keep.json")), "{\"v\":1}");
  // The self reference is undone as soon as the checks that need it are over; the other tests that
  // build cycles end in the same way.
  kittest::breakCycles(loop);
  {
    // The disk fills up part-way through the new content: the old file stays whole.
    kittest::FileSizeLimit limit(16);
    // The value alone is 100 bytes against a limit of 16, so the write fails after the table has
    // been found encodable, a later point than in the cycle case above.
    EXPECT_FALSE(tbl::save(Value(Table::make({{"v", std::string(100, 'x')}})), "keep.json"));
  }
  EXPECT_EQ(*readFile(docPath("keep.json")), "{\"v\":1}");
  // The folder listing shows that the failed saves left no partial or temporary file beside the
  // good one.
  EXPECT_EQ(*listDirectory(dirPath(Dir::Documents)), std::vector<std::string>{"keep.json"});
}

TEST_F(Tables, CopiesOfTablesThatHoldThemselves) {
  auto t = Table::make({{"a", 1}});
  // Two kinds of cycle: the table holds itself under "self", and its child points back up to it.
  auto child = Table::make({{"up", t}});
  t->set("child", child);
  t->set("self", t);
  auto c = tbl::deepCopy(t);
  EXPECT_NE(c, t);
  // References inside the copy must lead to the copy: its "self" is c, and its child's "up" is c.
  // Had they led back to t, changing the copy could change the original.
  EXPECT_EQ(c->sub("self"), c);
  EXPECT_NE(c->sub("child"), child);
  EXPECT_EQ(c->sub("child")->sub("up"), c);
  EXPECT_EQ(c->num("a"), 1);

  tbl::repairIndicies(t);  // ends
  // The count is 1 because only "a" holds a plain value. Tables are entered but not counted
  // themselves, and one already visited is not entered again.
  EXPECT_EQ(tbl::count_r(t), 1u);

  auto shared = Table::make();
  auto two = Table::make({{"x", shared}, {"y", shared}});
  auto c2 = tbl::deepCopy(two);
  // One table reached by two keys is copied once, so both keys of the copy still share a single
  // table. The shallow copy below keeps the original table instead.
  EXPECT_EQ(c2->sub("x"), c2->sub("y"));
  EXPECT_NE(c2->sub("x"), shared);
  auto sh = tbl::shallowCopy(two);
  EXPECT_EQ(sh->sub("x"), shared);

  // Functions and the entries "_class" and "__index" are stripped, which leaves only "keep". The
  // deep form also strips inside it, leaving only "k".
  auto mixed = Table::make({{"f", fn([] {})}, {"_class", 1}, {"__index", 2}, {"keep", Table::make({{"g", fn([] {})}, {"k", 3}})}});
  auto s = tbl::deepStripCopy(mixed);
  EXPECT_EQ(tbl::count(s), 1u);
  EXPECT_EQ(tbl::count(s->sub("keep")), 1u);
  EXPECT_EQ(tbl::count(tbl::shallowStripCopy(mixed)), 1u);
  kittest::breakCycles(t);
  kittest::breakCycles(c);
}

TEST_F(Tables, DumpLayout) {
  kittest::LogCapture log;
  tbl::dump(Table::make({{"a", 1}}), 10);
  ASSERT_EQ(log.lines.size(), 4u);
  // Each side shows the value followed by its type, padded to the given width.
  EXPECT_EQ(log.lines[0], "Table Dump:");
  EXPECT_EQ(log.lines[1], "-----");
  EXPECT_EQ(log.lines[2], "a (string) == 1 (number)");  // both exactly 10 long already
  EXPECT_EQ(log.lines[3], "-----");
  log.lines.clear();
  tbl::dump(Table::make({{"b", true}, {"a", "x"}}), 12, "mark");
  // At width 12 both sides gain two spaces, and "a" is listed before "b" although it was given
  // second.
  EXPECT_EQ(log.lines[2], "a (string)   == x (string)  ");
  // The width is a minimum: "true (boolean)" has 14 characters and is not cut.
  EXPECT_EQ(log.lines[3], "b (string)   == true (boolean)");
  // The closing mark arrives as one log line that contains line breaks, so it takes a single
  // entry.
  EXPECT_EQ(log.lines[4], "-----\nmark\n-----");
  log.lines.clear();
  tbl::dump(nullptr);
  // A null table prints the same frame around the word "empty" instead of failing.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Table Dump:", "-----", "empty", "-----"}));
}

TEST_F(Tables, CountingPickingAndTokens) {
  EXPECT_EQ(tbl::count(nullptr), 0u);
  EXPECT_TRUE(tbl::getRandom(Table::make()).isNil());
  EXPECT_EQ(tbl::getRandom(Table::make({{"x", 5}})), Value(5));
  auto list = Table::list({1, 2, 3, 4, 5});
  // The pick is random, so repeated draws check only that it stays within the list.
  for (int i = 0; i < 20; ++i) {
    double v = tbl::getRandom(list).asNumber();
    EXPECT_TRUE(v >= 1 && v <= 5);
  }
  tbl::shuffle(list, 3);
  // Shuffling changes the order only; as the order is random, the length is what can be checked.
  EXPECT_EQ(list->length(), 5u);
  // The two lists hold 1 to 5 and 1, 9. The shared 1 counts once, which leaves six values.
  EXPECT_EQ(tbl::count(tbl::combineUnique({list, Table::list({1, 9})})), 6u);
  EXPECT_EQ(tbl::combineUnique_i({Table::list({1, 2}), Table::list({2, 3})})->length(), 3u);
  // An empty list gives nil, not an empty text, so the result needs checking before it is used as
  // a string.
  EXPECT_TRUE(tbl::tokenize(Table::make()).isNil());
  EXPECT_EQ(tbl::tokenize(Table::list({"a", "b"})), Value("a,b"));
  EXPECT_EQ(tbl::tokenize(Table::list({"a", 2}), " | "), Value("a | 2"));
  // This is the highest number key, not the number of entries: keys 3, 10 and -1 give 10. A null
  // table gives 0.
  EXPECT_EQ(tbl::maxIndex(Table::make({{3, 1}, {10, 2}, {-1, 3}})), 10);
  EXPECT_EQ(tbl::maxIndex(nullptr), 0);
  auto refs = Table::list({"a", "b", "c"});
  // The entry is found by its value and the list closes up behind it, leaving no gap.
  tbl::removeByRef(refs, Value("b"));
  EXPECT_EQ(tbl::tokenize(refs), Value("a,c"));
  tbl::removeByRef(refs, Value("zz"));  // not there: the list stays
  EXPECT_EQ(refs->length(), 2u);
}

TEST_F(Tables, PermutationsInTheRecursiveSwapOrder) {
  auto list = Table::list({1, 2, 3});
  auto all = tbl::permute_table(list);
  // Three items give 3! = 6 orders. The swaps run before the first result is given, so it is 2,3,1
  // and not the input order.
  ASSERT_EQ(all->length(), 6u);
  EXPECT_EQ(tbl::tokenize(all->get(1).table()), Value("2,3,1"));
  std::set<std::string> seen;
  for (auto& p : all->listPart()) {
    // Each result must be a table of its own; the same list handed out six times would show one
    // order six times.
    EXPECT_NE(p.table(), list);
    seen.insert(tbl::tokenize(p.table()).asString());
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_NE(all->get(1).table(), all->get(2).table());
  // The swaps are undone by the end, so the caller's list has its first order back.
  EXPECT_EQ(tbl::tokenize(list), Value("1,2,3"));
  auto next = tbl::permute_iter(Table::list({"a", "b"}));
  EXPECT_TRUE(next());
  EXPECT_TRUE(next());
  EXPECT_FALSE(next());
  // Once exhausted after 2! = 2 results, the iterator stays exhausted; a further call does not
  // start again.
  EXPECT_FALSE(next());
}

TEST_F(Tables, TextForms) {
  // Quotes, backslashes and carriage returns are escaped in the quoted text.
  EXPECT_EQ(tbl::serialize(Value("a\"b\\c\r")), "\"a\\\"b\\\\c\\r\"");
  EXPECT_EQ(tbl::serialize(Value(Table::make({{"k", 1}}))), "{\n k = 1,\n}\n");
  // Values without a text form throw, and so does a table that holds itself, where save would
  // return false.
  EXPECT_THROW(tbl::serialize(Value(fn([] {}))), std::runtime_error);
  auto loop = Table::make();
  loop->set("me", loop);
  EXPECT_THROW(tbl::serialize(Value(loop)), std::runtime_error);
  EXPECT_EQ(tbl::toString(Value(Table::make({{"k", "v"}}))), "  [k] => \"v\"");
  EXPECT_EQ(tbl::toString(Value(Table::make({{"k", "v"}})), true), "  v");
  // With the second argument true, keys and quotes are left out and only the value remains.
  kittest::LogCapture log;
  tbl::print_r(Value(loop));  // a cycle prints a marker and ends
  EXPECT_TRUE(log.has("*table: "));
  kittest::breakCycles(loop);
}

TEST_F(Tables, EveryNameOfTheLibraryWorksByName) {
  engine::require("mirn2/core/extensions/table");
  auto lib = mirn::library("table");
  for (const char* n : {"save", "prettySave", "stripSave", "load", "secure_save", "secure_load", "shallowCopy",
                        "deepCopy", "shallowStripCopy", "deepStripCopy", "combineUnique", "combineUnique_i", "count",
                        "count_r", "maxIndex", "getRandom", "shuffle", "permute_iter", "permute_table", "removeByRef",
                        "repairIndicies", "forEach", "forEachi", "tokenize", "dump", "print_r", "xinspect", "toString",
                        "serialize"})
    EXPECT_TRUE(lib->get(n).isFunction()) << n;

  // Any number of tables; a value in several of them counts once.
  Value set = lib->get("combineUnique")(Table::list({"a", "b"}), Table::list({"b", "c"}), Table::list({"a"}));
  EXPECT_EQ(set.table()->count(), 3u);
  // The set form uses the values as keys too, so membership can be tested by looking a value up.
  EXPECT_EQ(set.get("c"), Value("c"));
  Value distinct = lib->get("combineUnique_i")(Table::list({1, 2}), Table::list({2, 3}));
  std::set<double> got;
  for (auto& v : distinct.table()->listPart()) got.insert(v.asNumber());
  // Compared as a set, because the order of the distinct values is not part of the check.
  EXPECT_EQ(got, (std::set<double>{1, 2, 3}));

  // The iterator rearranges the list in place and gives it, then nothing.
  auto list = Table::list({1, 2, 3});
  Value next = lib->get("permute_iter")(list);
  ASSERT_TRUE(next.isFunction());
  Value first = next();
  // The iterator gives back the caller's own table, so a result must be copied if it is to outlast
  // the next call.
  EXPECT_EQ(first.table(), list);
  EXPECT_EQ(tbl::tokenize(list), Value("2,3,1"));
  // Five more calls make up the six orders of three items; the call after them gives nil.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(next().isTable());
  EXPECT_TRUE(next().isNil());

  std::string pairs, items;
  lib->get("forEach")(Table::make({{"k", "v"}}), engine::fn([&](const engine::Args& a) {
                        pairs += a[0].asString() + "=" + a[1].asString();
                      }));
  // The callback gets the value first and the key second, the reverse of the usual key and value
  // order.
  EXPECT_EQ(pairs, "v=k") << "func(value, key)";
  lib->get("forEachi")(Table::list({"x", "y"}), engine::fn([&](const engine::Args& a) {
                         items += a[0].asString() + a[1].toString();
                       }));
  // The ordered form passes the position second, counted from 1.
  EXPECT_EQ(items, "x1y2");
}

// The module's list is exactly the table library's documented by-name face.
TEST_F(Tables, TheModulesByNameListIsTheLibrarysFace) {
  engine::require("mirn2/core/extensions/table");
  const std::set<std::string> face = {
      "save", "prettySave", "stripSave", "load", "secure_save", "secure_load", "shallowCopy", "deepCopy",
      "shallowStripCopy", "deepStripCopy", "combineUnique", "combineUnique_i", "count", "count_r", "maxIndex",
      "getRandom", "shuffle", "permute_iter", "permute_table", "removeByRef", "repairIndicies", "forEach",
      "forEachi", "tokenize", "dump", "print_r", "xinspect", "toString", "serialize"};
  // Equality in both directions: a binding absent from the list fails just like a listed name that
  // is not bound.
  EXPECT_EQ(mirn::bind::boundNames("mirn2/core/extensions/table"), face);
}
