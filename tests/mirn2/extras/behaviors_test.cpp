// Behaviours: attaching from registered modules only, the dispatchers' rules, the record's life
// through the replaced removal, and the settings text.
#include "mirn2/extras/behaviors.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace bh = mirn::behaviors;

namespace {

// Shared by every listener the test modules hand out, so entries stand in the order the calls
// really happened, each as tag:event, for example spin:onTick.
struct Calls {
  std::vector<std::string> log;
};
// A function-local static is built on first use, so it is there whenever a listener asks for it.
// It outlives single tests, which is why the fixture has to clear it.
Calls& calls() {
  static Calls c;
  return c;
}

// A behaviour module whose listeners note their calls; settings.touchAnswer is what touch returns.
Value behaviourModule(const std::string& tag) {
  // Each call of new builds its own ll and gl tables. Attaching the same module twice therefore
  // gives two separate sets of listeners that log under the same tag.
  auto mod = Table::make();
  mod->set("new", engine::fn([tag](const Args& a) -> Value {
             // Settings are optional: without a table s is null and the answer stays nil, so touch
             // then claims nothing.
             TableRef s = engine::arg(a, 0).table();
             // Giving false instead of a table is how a module turns an object down; add must then
             // leave no trace on the object.
             if (s && s->flag("refuse")) return false;
             Value answer = s ? s->get("touchAnswer") : Value();
             // The inner function outlives this call, so it copies the tag. The event name is
             // copied only as a pointer, which holds because every caller passes a string literal.
             auto note = [tag](const char* what) {
               return Value(engine::fn([tag, what] { calls().log.push_back(tag + ":" + what); }));
             };
             auto ll = Table::make({{"finalize", note("finalize")},
                                    {"touch", Value(engine::fn([tag, answer] {
                                       // Logged before the answer goes back, so the log shows who
                                       // was asked even when the answer is nil.
                                       calls().log.push_back(tag + ":touch");
                                       return answer;
                                     }))}});
             // The gl listeners answer events posted on the runtime, while those in ll are reached
             // through the object's own fields.
             auto gl = Table::make({{"onTick", note("onTick")}});
             return Value(Table::make({{"ll", Value(ll)}, {"gl", Value(gl)}, {"onCreate", note("onCreate")}}));
           }));
  return Value(mod);
}

// Registration runs while this constant is initialised, at namespace scope, so the module names
// exist before a test body asks for them.
const bool registered = [] {
  engine::registerModule("scripts/behaviors/spin", [] { return behaviourModule("spin"); });
  engine::registerModule("scripts/behaviors/glow", [] { return behaviourModule("glow"); });
  // Shares its last name with scripts/behaviors/spin but logs as top-spin, so the log tells which
  // folder a lookup used.
  engine::registerModule("scripts/spin", [] { return behaviourModule("top-spin"); });
  // A module that loads but is no table, to separate that case from a name nobody registered.
  engine::registerModule("scripts/behaviors/notATable", [] { return Value(5); });
  engine::registerModule("scripts/behaviors/enemies/walker", [] { return behaviourModule("walker"); });
  return true;
}();

// The app is a member, so it is fully built before the constructor body runs and the behaviors
// module is loaded with an engine already in place.
struct Fixture {
  zvtest::HeadlessApp app{{.render = false}};
  Fixture() {
    calls().log.clear();
    engine::require("mirn2/extras/behaviors");
  }
};

// The event carries nothing but its name. The tests read the log straight afterwards, so they
// count on dispatch calling its listeners before it returns.
void post(const char* name) { engine::runtime().dispatch(Table::make({{"name", name}})); }

}  // namespace

TEST(Behaviors, AttachTwiceRunsEverythingTwiceAndRemovalEndsIt) {
  Fixture f;
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  Value o(obj);
  // Success gives back the object itself and refusal gives false, so callers can tell the two
  // apart.
  EXPECT_EQ(bh::add(o, "spin", Value(Table::make({{"touchAnswer", true}}))), o);
  EXPECT_EQ(bh::add(o, "spin", Value(Table::make({{"touchAnswer", true}}))), o);
  EXPECT_EQ(calls().log, (std::vector<std::string>{"spin:onCreate", "spin:onCreate"}));
  calls().log.clear();
  post("onTick");
  EXPECT_EQ(calls().log, (std::vector<std::string>{"spin:onTick", "spin:onTick"}));

  calls().log.clear();
  engine::removeObject(obj);  // the replaced removal
  EXPECT_EQ(calls().log, (std::vector<std::string>{"spin:finalize", "spin:finalize"}));
  // The local reference keeps the removed object readable, and its record stays on it, marked as
  // no longer alive.
  TableRef rec = obj->get("_behaviors").table();
  ASSERT_TRUE(rec);
  EXPECT_FALSE(rec->flag("alive"));
  EXPECT_FALSE(engine::runtime().has("onTick", o));  // its global listeners are gone
  calls().log.clear();
  post("onTick");
  // The log was cleared after the first removal, so a finalize listener running again would show
  // up here.
  engine::removeObject(obj);  // a second removal changes nothing
  EXPECT_TRUE(calls().log.empty());
  // Dispatchers of a dead record answer false without calling anyone.
  EXPECT_EQ(obj->get("touch")(o, Value(Table::make())), Value(false));
  EXPECT_TRUE(calls().log.empty());
}

// All listeners are asked even when the claim is already lost. True with nil gives nil; true with
// "yes" gives exactly true, so any truthy answer counts but is not passed on as it was.
TEST(Behaviors, TouchIsClaimedOnlyWhenEveryListenerClaimsIt) {
  Fixture f;
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  Value o(obj);
  bh::add(o, "spin", Value(Table::make({{"touchAnswer", true}})));
  bh::add(o, "glow");  // its touch answers nothing
  Value r = obj->get("touch")(o, Value(Table::make({{"phase", "began"}})));
  EXPECT_TRUE(r.isNil());
  EXPECT_EQ(calls().log, (std::vector<std::string>{"spin:onCreate", "glow:onCreate", "spin:touch", "glow:touch"}));

  auto both = engine::newRect(nullptr, 300, 100, 50, 50);
  bh::add(Value(both), "spin", Value(Table::make({{"touchAnswer", true}})));
  bh::add(Value(both), "glow", Value(Table::make({{"touchAnswer", "yes"}})));
  EXPECT_EQ(both->get("touch")(Value(both), Value(Table::make())), Value(true));
  // Through the engine: a real tap on the object reaches the dispatcher.
  calls().log.clear();
  // This rectangle spans 275 to 325 across and the first one 75 to 125, so the tap can only land
  // on the second.
  engine::input::tap(300, 100);
  EXPECT_NE(std::find(calls().log.begin(), calls().log.end(), "glow:touch"), calls().log.end());
}

TEST(Behaviors, AnObjectsOwnMethodAndALocalNameKeepTheirField) {
  Fixture f;
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  Value own = Value(engine::fn([] { calls().log.push_back("own touch"); return true; }));
  obj->set("touch", own);
  // The touch field is already taken, so attaching must not put a dispatcher over it.
  bh::add(Value(obj), "spin");
  EXPECT_EQ(obj->get("touch"), own);  // the behaviour's touch listener never runs
  obj->get("touch")(Value(obj), Value(Table::make()));
  EXPECT_EQ(calls().log.back(), "own touch");

  // A global listener for a name whose field a local dispatcher holds is stored, not registered.
  auto o2 = engine::newRect(nullptr, 100, 100, 50, 50);
  bh::addEventListener(Value(o2), "onTick", Value(engine::fn([] { calls().log.push_back("local onTick"); })));
  bh::addRuntimeEventListener(Value(o2), "onTick", Value(engine::fn([] { calls().log.push_back("global onTick"); })));
  EXPECT_FALSE(engine::runtime().has("onTick", Value(o2)));
  // The length of 1 shows that the record did keep the listener, as opposed to dropping it.
  EXPECT_EQ(o2->get("_behaviors").get("globalListeners").get("onTick").table()->length(), 1u);
}

TEST(Behaviors, UnknownRefusedAndFailingBehavioursLeaveTheObjectAlone) {
  Fixture f;
  zvtest::LogCapture log;
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  Value o(obj);
  // Malformed names must be refused before any lookup, with a message of their own. The last name
  // is well formed but not registered, so it gets the unknown-behavior warning instead.
  struct Case {
    const char* name;
    Value settings;
    const char* line;
  } cases[] = {
      {"missing", Value(), "WARNING: Attempting to add unknown behavior to object: missing"},
      {"notATable", Value(), "WARNING: Attempting to add unknown behavior to object: notATable"},
      {"spin", Value(Table::make({{"refuse", true}})), "WARNING: Behavior loaded, but 'new()' call failed?spin"},
      {"../spin", Value(), "refused the behavior name '../spin'"},
      {"enemies/../spin", Value(), "refused the behavior name 'enemies/../spin'"},
      {"./spin", Value(), "refused the behavior name './spin'"},
      {"enemies//walker", Value(), "refused the behavior name 'enemies//walker'"},
      {"/spin", Value(), "refused the behavior name '/spin'"},
      {"enemies\\walker", Value(), "refused the behavior name 'enemies\\walker'"},
      {"", Value(), "refused the behavior name ''"},
      {"nested/spin", Value(), "WARNING: Attempting to add unknown behavior to object: nested/spin"},
  };
  // One object goes through all the cases and the captured log is never cleared, so each expected
  // line has to contain its own name to prove anything.
  for (auto& c : cases) {
    EXPECT_EQ(bh::add(o, c.name, c.settings), Value(false)) << c.name;
    EXPECT_TRUE(log.has(c.line)) << c.name;
  }
  // A failed attach must not even create the record; this covers all the cases above at once.
  EXPECT_TRUE(obj->get("_behaviors").isNil());
  EXPECT_TRUE(calls().log.empty());

  // setPath without a folder looks in scripts/.
  bh::setPath();
  // The same name now leads to scripts/spin, and an object that was refused many times can still
  // take a behaviour.
  EXPECT_EQ(bh::add(o, "spin"), o);
  EXPECT_EQ(calls().log, (std::vector<std::string>{"top-spin:onCreate"}));
}

// A nested name is an exact key of the module registry: it is looked up, not refused.
TEST(Behaviors, ANestedNameIsARegistryKey) {
  Fixture f;
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  Value mod = engine::require("mirn2/extras/behaviors");
  // Folder and name are joined to scripts/behaviors/enemies/walker, which is the key registered at
  // the top.
  mod.get("setPath")("scripts/behaviors");
  EXPECT_EQ(mod.get("add")(obj, "enemies/walker"), Value(obj));
  EXPECT_EQ(calls().log, (std::vector<std::string>{"walker:onCreate"}));
  EXPECT_TRUE(obj->get("_behaviors").isTable());
}

TEST(Behaviors, RemovalWithNothingOrWithoutARecordIsTheEnginesAndFinalizeAloneEndsTheRecord) {
  Fixture f;
  engine::removeObject(nullptr);
  auto plain = engine::newRect(nullptr, 100, 100, 50, 50);
  engine::removeObject(plain);
  EXPECT_FALSE(plain->isValid());
  EXPECT_TRUE(plain->get("_behaviors").isNil());

  // A behaviour without a finalize listener still leaves a finalize dispatcher.
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  // The runtime listener alone creates the record. The nil listener that follows adds nothing to
  // call, yet still installs the finalize dispatcher.
  bh::addRuntimeEventListener(Value(obj), "onTick", Value(engine::fn([] { calls().log.push_back("tick"); })));
  bh::addEventListener(Value(obj), "finalize", Value());
  EXPECT_TRUE(engine::runtime().has("onTick", Value(obj)));
  // Removed through the object's own method and not engine::removeObject, so the finalize
  // dispatcher has to end the record by itself.
  obj->removeSelf();
  EXPECT_FALSE(engine::runtime().has("onTick", Value(obj)));
  EXPECT_FALSE(obj->get("_behaviors").table()->flag("alive"));
}

TEST(Behaviors, SettingsText) {
  // Commas and newlines both separate entries. Parts without an equals sign are dropped, a
  // repeated key keeps its last value, and in x = 1 = 2 the text after the second equals sign is
  // lost. Numbers and booleans arrive typed, other words as strings.
  struct Case {
    const char* text;
    std::vector<std::pair<const char*, Value>> expect;
  } cases[] = {
      {"speed = 10, loop = false", {{"speed", 10}, {"loop", false}}},
      {"name = hero", {{"name", "hero"}}},
      {"a=1\nb=2", {{"a", 1}, {"b", 2}}},
      {" ,flag, x = 1 = 2,, y=true ,", {{"x", 1}, {"y", true}}},
      {"a=1, a=2", {{"a", 2}}},
      {"", {}},
  };
  for (auto& c : cases) {
    TableRef t = bh::parseSettings(c.text);
    // The count catches extra keys, such as a stray flag entry, that looking up only the expected
    // ones would miss.
    EXPECT_EQ(t->count(), c.expect.size()) << c.text;
    for (auto& [k, v] : c.expect) EXPECT_EQ(t->get(k), v) << c.text << " " << k;
  }
  // Text settings reach the behaviour's new as a table.
  Fixture f;
  auto obj = engine::newRect(nullptr, 100, 100, 50, 50);
  EXPECT_EQ(bh::add(Value(obj), "spin", Value("touchAnswer = true")), Value(obj));
  EXPECT_EQ(obj->get("touch")(Value(obj), Value(Table::make())), Value(true));
}
