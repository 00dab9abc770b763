// Collision calculator: bits in registration order, symmetric masks, the 16-name limit and
// the diagnostics of unknown names.
#include "mirn2/core/cc.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "support/log_capture.h"

using mirn::cc::Calculator;
using engine::Value;

using zvtest::LogCapture;

// Drives the collision calculator through its C++ class and through the script table that its
// module returns. A new name takes the next power of two as its category bit, and pairing two
// names puts the bit of one into the mask of the other, so names have to be added before they are
// paired. Unknown names show up as log lines, which the tests capture. The last test wraps the
// script table in a Calculator again to dump it.
TEST(CollisionCalculator, FiltersOfKnownSetups) {
  Calculator game;
  game.addNames({"rocket", "block"});
  game.collidesWith("rocket", {"block"});
  EXPECT_EQ(game.getCategoryBits("rocket"), 1);
  EXPECT_EQ(game.getMaskBits("rocket"), 2);
  EXPECT_EQ(game.getCategoryBits("block"), 2);
  EXPECT_EQ(game.getMaskBits("block"), 1);

  Calculator app;
  app.addNames({"player", "wall", "trigger", "coin", "gate", "platform"});
  app.collidesWith("player", {"wall", "trigger", "coin", "gate", "platform"});
  EXPECT_EQ(app.getMaskBits("player"), 62);
  int bit = 2;
  for (const char* n : {"wall", "trigger", "coin", "gate", "platform"}) {
    EXPECT_EQ(app.getCategoryBits(n), bit) << n;
    EXPECT_EQ(app.getMaskBits(n), 1) << n;
    bit *= 2;
  }
}

TEST(CollisionCalculator, SelfPairsRepeatsAndCase) {
  Calculator c;
  c.addName("default");
  EXPECT_TRUE(c.configureCollision("default", "default"));
  EXPECT_EQ(c.getMaskBits("default"), 1);  // its own bit once, not twice
  c.addNames({"Rocket", "block"});
  c.configureCollision("ROCKET", "block");
  c.configureCollision("rocket", "Block");  // the same pair again changes nothing
  // default holds bit 1, rocket bit 2 and block bit 4, so rocket's mask is block's 4 and block's
  // mask is rocket's 2.
  EXPECT_EQ(c.getMaskBits("rocket"), 4);
  EXPECT_EQ(c.getMaskBits("block"), 2);
  // Adding a known name in another case succeeds without using up a bit, so the count stays at
  // three.
  EXPECT_TRUE(c.addName("rOcKeT"));
  EXPECT_EQ(c.knownCount(), 3);
  auto a = c.getCollisionFilter("RoCkEt"), b = c.getCollisionFilter("rocket");
  EXPECT_EQ(a->num("categoryBits"), b->num("categoryBits"));
  EXPECT_EQ(a->num("maskBits"), b->num("maskBits"));
  auto none = c.getCollisionFilter("ghost");
  // An unknown name gives an empty table here, while the bit getter below gives no value at all.
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(c.getCategoryBits("ghost"));
}

TEST(CollisionCalculator, SixteenNamesAtMost) {
  Calculator c;
  for (int i = 1; i <= 16; ++i) EXPECT_TRUE(c.addName("n" + std::to_string(i)));
  // The sixteenth name gets 1 doubled fifteen times, which is 32768.
  EXPECT_EQ(c.getCategoryBits("n16"), 32768);
  EXPECT_FALSE(c.addName("n17"));
  EXPECT_EQ(c.knownCount(), 16);
  EXPECT_FALSE(c.getCategoryBits("n17"));
}

TEST(CollisionCalculator, UnknownNamesAreReportedAndSkipped) {
  Calculator c;
  c.addNames({"a", "b"});
  LogCapture log;
  EXPECT_FALSE(c.configureCollision("Ghost", "a"));
  EXPECT_FALSE(c.configureCollision("a", "SPOOK"));
  c.collidesWith("a", {"nope", "b"});  // the unknown entry costs only its own pair
  // One line for each unknown name, in lower case, whichever side of the pair it stood on.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "Error: collidesWith() - Unknown collider: ghost");
  EXPECT_EQ(log.lines[1], "Error: collidesWith() - Unknown collider: spook");
  EXPECT_EQ(log.lines[2], "Error: collidesWith() - Unknown collider: nope");
  EXPECT_EQ(c.getMaskBits("a"), 2);
  EXPECT_EQ(c.getMaskBits("b"), 1);
}

TEST(CollisionCalculator, TableMethodsAndDump) {
  bool ok = false;
  Value m = engine::require("mirn2/core/cc", &ok);
  ASSERT_TRUE(ok);
  // The module table is passed as the first argument, as a method call passes its receiver.
  Value calc = m.get("newCalculator")(m);  // as a method
  calc.get("addNames")(calc, "player", "wall");
  calc.get("collidesWith_legacy")(calc, "player", "wall");
  Value f = calc.get("getCollisionFilter")(calc, "wall");
  EXPECT_EQ(f.get("categoryBits").asNumber(), 2);
  EXPECT_EQ(f.get("maskBits").asNumber(), 1);
  EXPECT_EQ(calc.get("_knownCollidersCount").asNumber(), 2);
  EXPECT_EQ(calc.get("_colliderMaskBits").get("player").asNumber(), 2);
  EXPECT_TRUE(calc.get("getMaskBits")(calc, "ghost").isNil());
  // Adds a third name, so it has to stay below the check that two are known.
  EXPECT_FALSE(calc.get("addName")(calc, "x").isNil());

  LogCapture log;
  Calculator(calc.table()).dump();
  ASSERT_EQ(log.lines.size(), 11u);
  EXPECT_EQ(log.lines[0], std::string(45, '*'));
  EXPECT_EQ(log.lines[2], "Dumping collision settings...");
  EXPECT_EQ(log.lines[3], "name           | num | cat bits | col mask");
  EXPECT_EQ(log.lines[5], "player         | 1   | 1        | 2       ");
  EXPECT_EQ(log.lines[9], std::string(45, '*'));
}
