// Targets: nearest (ties, claimed candidates, the distance limit), random, the lose tests,
// and the debug drawings sharing one member.
#include "mirn2/extras/actions/target.h"

#include "actions_test_util.h"
#include "engine/display/display.h"
#include "engine/display/text.h"
#include "mirn2/loadMIRN.h"

using actionstest::Actions;
using engine::Table;
using engine::Value;
namespace target = mirn::actions::target;

TEST_F(Actions, AcquireNearestPicksTheLaterOfEqualsAndSkipsClaimedOnes) {
  auto o = engine::newRect(nullptr, 0, 0, 1, 1);
  // Both are 30 away, in different directions, and the one later in the list wins.
  auto a = engine::newRect(nullptr, 30, 0, 1, 1), b = engine::newRect(nullptr, 0, -30, 1, 1);
  auto claimed = engine::newRect(nullptr, 5, 0, 1, 1);
  // At distance 5 this one would win on distance alone; the mark takes it out of the choice.
  claimed->set("_targeter", true);
  auto far = engine::newRect(nullptr, 60, 0, 1, 1);
  EXPECT_TRUE(target::acquireNearest(o, Table::list({Value(a), Value(b), Value(claimed)})));
  EXPECT_EQ(target::get(o), Value(b));
  // A search that finds nothing also drops the target held before: far is 60 away, beyond the
  // limit of 50, and b is gone afterwards.
  EXPECT_FALSE(target::acquireNearest(o, Table::list({Value(far)}), 50));
  EXPECT_TRUE(target::get(o).isNil());
  EXPECT_TRUE(target::acquireNearest(o, Table::list({Value(far)}), 60)) << "exactly maxDist qualifies";
  // The table form gives no result without targets.
  auto fn = mirn::kit()->sub("actions")->sub("target")->get("acquireNearest");
  // Without a list the answer is nil, not false, and unlike a search that fails, the call keeps
  // the old target.
  EXPECT_TRUE(fn.call({Value(o), Value(Table::make())}).isNil());
  EXPECT_EQ(target::get(o), Value(far)) << "and changes nothing";
}

TEST_F(Actions, AcquireRandomTakesTheListOrTheMapValues) {
  auto o = engine::newRect(nullptr, 0, 0, 1, 1);
  auto a = engine::newRect(nullptr, 30, 0, 1, 1);
  // This table has no list part, so its values are the candidates. A single one makes the random
  // choice predictable.
  EXPECT_TRUE(target::acquireRandom(o, Table::make({{"only", Value(a)}})));
  EXPECT_EQ(target::get(o), Value(a));
  EXPECT_FALSE(target::acquireRandom(o, Table::make()));
  EXPECT_TRUE(target::get(o).isNil());
}

TEST_F(Actions, LoseTestsDropTheTargetAndSayWhetherNoneIsLeft) {
  auto o = engine::newRect(nullptr, 0, 0, 1, 1);
  EXPECT_TRUE(target::loseOnDestroyed(o)) << "no target at all";
  auto t = engine::newRect(nullptr, 100, 0, 1, 1);
  target::set(o, Value(t));
  // No limit means that no distance loses the target.
  EXPECT_FALSE(target::loseAtMaxDistance(o, std::nullopt));
  EXPECT_FALSE(target::loseAtMaxDistance(o, 101));
  EXPECT_FALSE(target::loseAtMinAlpha(o));
  EXPECT_FALSE(target::loseNotVisible(o));
  EXPECT_FALSE(target::loseOnDestroyed(o));
  t->setAlpha(0.5);
  // Each test that answers true has also dropped the target, so it must be set again before the
  // next one.
  EXPECT_TRUE(target::loseAtMinAlpha(o));
  target::set(o, Value(t));
  t->setVisible(false);
  EXPECT_TRUE(target::loseNotVisible(o));
  target::set(o, Value(t));
  // The target is exactly 100 away and is lost, so here the limit itself is already too far,
  // whereas acquireNearest still accepts a target at exactly maxDist.
  EXPECT_TRUE(target::loseAtMaxDistance(o, 100));
  target::set(o, Value(t));
  engine::removeObject(t);
  EXPECT_TRUE(target::loseOnDestroyed(o));
  EXPECT_TRUE(target::get(o).isNil());
}

TEST_F(Actions, DebugLabelsShareOneMemberAndLastAFrame) {
  auto o = engine::newRect(nullptr, 0, 0, 1, 1);
  auto t = engine::newRect(nullptr, 0, -100, 1, 1);
  target::set(o, Value(t));
  // The member is read anew on each call, because drawing a label replaces the object it refers
  // to.
  auto text = [&] { return std::dynamic_pointer_cast<engine::TextObject>(o->get("_lasttext").obj()); };
  target::drawDebugAngleDistanceLabel(o);
  ASSERT_TRUE(text());
  EXPECT_EQ(text()->text(), "< a:0, d:100 >");
  o->setRotation(90);
  target::drawDebugDistanceLabel(o);
  // Holding the old label keeps it alive, so it can still be asked whether it is valid after its
  // replacement.
  auto first = text();
  EXPECT_EQ(first->text(), "100");
  target::drawDebugAngleDistanceLabel(o);
  EXPECT_FALSE(first->isValid()) << "the angle label replaced the distance label";
  // The angle is relative to the object's rotation: the target is at 0 and the object faces 90, so
  // 0 - 90 = -90.
  EXPECT_EQ(text()->text(), "< a:-90, d:100 >");
  target::drawDebugLine(o);
  auto line = o->get("_lastline").obj();
  ASSERT_TRUE(line);
  EXPECT_EQ(engine::stage()->child(1), line) << "the line goes to the back";
  app.advance(40);
  EXPECT_FALSE(line->isValid());
  // _lasttext still refers to the removed label; only its validity has changed.
  EXPECT_FALSE(text()->isValid());
}
