// Shuffle bag dealing, taking and its saved form; the point list's stack and queue order.
#include "mirn2/extras/shuffleBag.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/json.h"
#include "engine/core/modules.h"
#include "extras_test_util.h"
#include "mirn2/extras/points.h"
#include "mirn2/loadMIRN.h"

using engine::Dir;
using engine::Table;
using engine::TableRef;
using engine::Value;
using mirn::points::PointList;
using mirn::shuffleBag::Bag;

namespace {
// Expected value for getCounts(), in its order: unused, used, out.
std::tuple<size_t, size_t, size_t> counts(size_t u, size_t d, size_t o) { return {u, d, o}; }
}  // namespace

// get() deals from the end of the unused list, so an unshuffled bag gives c, b, a.
TEST(ShuffleBag, DealsInReverseThenReshufflesWhatItDealt) {
  Bag bag({"a", "b", "c"});
  EXPECT_EQ(bag.get(), Value("c"));
  EXPECT_EQ(bag.get(), Value("b"));
  EXPECT_EQ(bag.get(), Value("a"));
  // With false, get() does not reshuffle: an empty unused list gives nil and the used entries stay
  // where they are.
  EXPECT_TRUE(bag.get(false).isNil());
  Value fourth = bag.get();
  EXPECT_TRUE(fourth == Value("a") || fourth == Value("b") || fourth == Value("c"));
  // The plain get() moved the three used entries back to unused and dealt one of them, leaving 2
  // unused and 1 used.
  EXPECT_EQ(bag.getCounts(), counts(2, 1, 0));

  // With nothing used there is nothing to reshuffle, so get() and take() must return nil rather
  // than go on looking for an entry.
  Bag empty;
  EXPECT_TRUE(empty.get().isNil());
  EXPECT_TRUE(empty.take().isNil());
  EXPECT_EQ(empty.getCounts(), counts(0, 0, 0));
}

TEST(ShuffleBag, EveryRoundDealsEachEntryOnce) {
  std::vector<Value> entries;
  // One-character texts from '0' (48) up to 'n' (110), all different, so a repeated deal shows up
  // as a smaller map.
  for (int i = 0; i < 63; ++i) entries.push_back(Value(std::string(1, static_cast<char>('0' + i))));
  Bag bag(entries);
  bag.shuffle();
  for (int round = 0; round < 3; ++round) {
    std::map<std::string, int> seen;
    for (int i = 0; i < 63; ++i) seen[bag.get().asString()]++;
    EXPECT_EQ(seen.size(), 63u) << "round " << round;
    // The last deal of a round leaves the bag fully used. The reshuffle waits for the next get(),
    // which keeps the rounds of this loop in step with those of the bag.
    EXPECT_EQ(bag.getCounts(), counts(0, 63, 0));
  }
}

TEST(ShuffleBag, TakenEntriesStayOutUntilPutBack) {
  Bag bag({"x", "y", "z"});
  EXPECT_EQ(bag.take(), Value("z"));
  // Two entries remain, so 20 draws force nine reshuffles, and none of them may bring z back.
  for (int i = 0; i < 20; ++i) EXPECT_NE(bag.get(), Value("z"));
  // putBack() accepts just what is out: y is still in play, and the second z below is already
  // back.
  EXPECT_FALSE(bag.putBack(Value("y")));
  EXPECT_TRUE(bag.putBack(Value("z")));
  EXPECT_FALSE(bag.putBack(Value("z")));
  bag.shuffle();
  bool dealt = false;
  // x, y and z are all in play again, so three draws must include z whatever the order.
  for (int i = 0; i < 3; ++i) dealt = dealt || bag.get() == Value("z");
  EXPECT_TRUE(dealt);

  // Entries that are out form a set keyed by the entry. Two equal texts share one key, so out
  // counts 1 and a single q comes back, into used rather than unused.
  Bag twins({"q", "q"});
  twins.take();
  twins.take();
  EXPECT_EQ(twins.getCounts(), counts(0, 0, 1));
  EXPECT_TRUE(twins.putBack());
  EXPECT_EQ(twins.getCounts(), counts(0, 1, 0));
}

TEST(ShuffleBag, SavedFormAndRestore) {
  extrastest::ScratchDirs dirs;
  Bag bag({"a", "b", "c", "d"});
  bag.get();        // d used
  bag.take();       // c out
  bag.save("bag.json");
  Value doc = engine::json::decode(extrastest::slurp(engine::pathFor("bag.json", Dir::Documents)));
  ASSERT_TRUE(doc.isTable());
  EXPECT_EQ(engine::json::encode(doc.get("unused")), "[\"a\",\"b\"]");
  EXPECT_EQ(engine::json::encode(doc.get("used")), "[\"d\"]");
  // Out is written as an object, each entry under its own text, while unused and used are lists
  // that keep their order.
  EXPECT_EQ(engine::json::encode(doc.get("out")), "{\"c\":\"c\"}");
  EXPECT_EQ(doc.table()->count(), 3u);

  Bag back;
  back.restore("bag.json");
  EXPECT_EQ(back.getCounts(), counts(2, 1, 1));
  EXPECT_TRUE(back.putBack(Value("c")));
  // The returned c went to used, so the next deal is still the last unused entry of the saved
  // order, b.
  EXPECT_EQ(back.get(), Value("b"));

  // Numbers out of play come back as numbers, though JSON names members by text.
  Bag nums({1, 2, 3});
  // Takes 3, which the file can name only as the text "3". If restore kept that text as the key,
  // putBack(Value(3)) would not find it.
  nums.take();
  nums.save("nums.json", Dir::Temporary);
  Bag numsBack;
  numsBack.restore("nums.json", Dir::Temporary);
  EXPECT_TRUE(numsBack.putBack(Value(3)));

  extrastest::LogCapture log;
  Bag kept({"k"});
  // JSON cut off in the middle of a list. A failed restore must leave the bag's own entries alone,
  // hence the final count of 1, 0, 0.
  ASSERT_TRUE(engine::writeFileAtomic(engine::pathFor("broken.json", Dir::Documents), "{\"unused\":["));
  kept.restore("broken.json");
  kept.restore("missing.json");
  EXPECT_TRUE(log.has("Warning! shuffleBag.restore() - Failed to restore: broken.json"));
  EXPECT_TRUE(log.has("Warning! shuffleBag.restore() - Failed to restore: missing.json"));
  EXPECT_EQ(kept.getCounts(), counts(1, 0, 0));
}

TEST(ShuffleBag, TakenFalseAndTableEntriesSurviveSaveAndRestore) {
  // JSON keys are texts: a set keyed by false or by a table cannot be written as an object.
  extrastest::ScratchDirs dirs;
  auto record = Table::make({{"x", 1}});
  Bag bag({Value("a"), Value(record), Value(false)});
  bag.take();
  bag.take();
  bag.take();
  ASSERT_EQ(bag.getCounts(), counts(0, 0, 3));
  extrastest::LogCapture log;
  EXPECT_TRUE(bag.save("taken.json"));
  EXPECT_FALSE(log.has("left out")) << log.all();

  Bag back;
  back.restore("taken.json");
  EXPECT_EQ(back.getCounts(), counts(0, 0, 3));
  // The record comes back from the file as a new table, so the restored one is caught here and
  // passed to putBack() in place of the original.
  TableRef kept;
  back.table()->sub("out")->each([&](const Value& k, const Value& v) {
    EXPECT_EQ(k, v) << "keyed by the entry itself";
    if (v.isTable()) kept = v.table();
  });
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->num("x"), 1);
  EXPECT_TRUE(back.putBack(Value(false)));
  EXPECT_TRUE(back.putBack(Value("a")));
  EXPECT_TRUE(back.putBack(Value(kept)));
  EXPECT_EQ(back.getCounts(), counts(0, 3, 0));
}

// Through the kit table the bag is passed explicitly as the first argument, and get and take
// accept the no-reshuffle flag after it. Once b is dealt and a is taken, get with false finds
// nothing unused and gives nil.
TEST(ShuffleBag, KitTableMethodsTakeTheBagFirst) {
  engine::require("mirn2/extras/shuffleBag");
  Value mod = mirn::kit()->get("shuffleBag");
  Value bag = mod.get("new")("a", "b");
  EXPECT_EQ(bag.get("get")(bag), Value("b"));
  EXPECT_EQ(bag.get("take")(bag, false), Value("a"));
  EXPECT_TRUE(bag.get("get")(bag, false).isNil());
  Value c = bag.get("getCounts")(bag);
  EXPECT_EQ(engine::json::encode(c), "[0,1,1]");
}

TEST(PointList, StackAndQueueOrder) {
  PointList pts({1, 2, 3, 4});
  // Numbers are read as x, y pairs. An odd count rejects the whole call, including the complete
  // pair 5, 6.
  pts.add({5, 6, 7});  // odd: nothing
  EXPECT_EQ(pts.size(), 2u);
  // Pairs go to the head one after another, so the last pair given, 12, 13, ends up first.
  pts.push_head({10, 11, 12, 13});
  ASSERT_EQ(pts.size(), 4u);
  // A missing coordinate reads as -1, a value no point here has, so it cannot pass for a real one.
  auto xy = [](const Value& p) { return std::make_pair(p.get("x").asNumber(-1), p.get("y").asNumber(-1)); };
  EXPECT_EQ(xy(pts.get(1)), std::make_pair(12.0, 13.0));
  EXPECT_EQ(xy(pts.get(2)), std::make_pair(10.0, 11.0));
  // Unlike push_head, insert keeps the given order: the new pairs take positions 3 and 4, and 1, 2
  // moves from 3 to 5.
  pts.insert(3, {20, 21, 22, 23});
  EXPECT_EQ(xy(pts.get(3)), std::make_pair(20.0, 21.0));
  EXPECT_EQ(xy(pts.get(4)), std::make_pair(22.0, 23.0));
  EXPECT_EQ(xy(pts.get(5)), std::make_pair(1.0, 2.0));
  EXPECT_EQ(xy(pts.peek()), std::make_pair(3.0, 4.0));
  EXPECT_EQ(xy(pts.pop()), std::make_pair(3.0, 4.0));
  EXPECT_EQ(xy(pts.pop_head()), std::make_pair(12.0, 13.0));
  // After one pop at each end the list is (10,11), (20,21), (22,23), (1,2), so position 2 holds
  // 20, 21.
  EXPECT_EQ(xy(pts.remove(2)), std::make_pair(20.0, 21.0));
  EXPECT_TRUE(pts.get(9).isNil());

  PointList none;
  EXPECT_TRUE(none.pop().isNil());
  EXPECT_TRUE(none.pop_head().isNil());
  EXPECT_TRUE(none.peek().isNil());
  EXPECT_TRUE(none.peek_head().isNil());

  engine::require("mirn2/extras/points");
  Value list = mirn::kit()->get("points").get("new")(1, 2);
  list.get("push_head")(list, 3, 4);
  EXPECT_EQ(list.get("get")(list).get("x"), Value(3));  // position defaults to 1
  EXPECT_EQ(list.get("pop")(list).get("y"), Value(2));
}
