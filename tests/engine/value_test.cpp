// The data model's rules that everything above relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/events.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/core/value.h"

using namespace engine;

TEST(Value, NumberToTextAndBack) {
  struct Case { double n; const char* text; } cases[] = {
      {0, "0"}, {1, "1"}, {-3, "-3"}, {0.5, "0.5"}, {1e15, "1e+15"}, {123456789012, "123456789012"},
      {1.0 / 3, "0.33333333333333"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {2.5e-7, "2.5e-07"}};
  for (auto& c : cases) EXPECT_EQ(numberToText(c.n), c.text) << c.n;
  struct Parse { const char* text; bool ok; double n; } parses[] = {
      {"  12 ", true, 12}, {"-1.5e2", true, -150}, {"0x10", true, 16}, {"", false, 0}, {" ", false, 0},
      {"12a", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {".5", true, 0.5}, {"+7", true, 7}};
  for (auto& p : parses) {
    double d = -99;
    EXPECT_EQ(textToNumber(p.text, d), p.ok) << p.text;
    if (p.ok) {
      EXPECT_EQ(d, p.n) << p.text;
    }
  }
  // A NUL inside the text ends what the C reader sees; such text is still not a number.
  using namespace std::string_view_literals;
  for (auto t : {"12\0abc"sv, "12\0"sv, "0x1\0"sv, "\0" "5"sv}) {
    double d = -99;
    EXPECT_FALSE(textToNumber(t, d)) << t.size();
  }
}

TEST(Value, NilFalseAndTruth) {
  EXPECT_FALSE(Value().truthy());
  EXPECT_FALSE(Value(false).truthy());
  EXPECT_TRUE(Value(0).truthy());
  EXPECT_TRUE(Value("").truthy());
  EXPECT_NE(Value(), Value(false));
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value("1"), Value(1));
  auto a = Table::make(), b = Table::make();
  EXPECT_EQ(Value(a), Value(a));
  EXPECT_NE(Value(a), Value(b));
}

TEST(Value, CopiesAndAssignmentsBetweenEveryKind) {
  // Numbers copy and store over numbers by a short path; every other pairing by the general
  // one. Either way the result is the source, and shared references are counted right.
  auto tab = Table::make();
  FnRef f = fn([] {});
  {
    const Value kinds[] = {Value(), Value(false), Value(2.5), Value(-0.0), Value("text"), Value(std::string(40, 'x')),
                           Value(tab), Value(f)};
    for (const Value& a : kinds)
      for (const Value& b : kinds) {
        Value copy = a;
        EXPECT_EQ(copy, a);
        EXPECT_EQ(copy.type(), a.type());
        copy = b;
        EXPECT_EQ(copy, b);
        EXPECT_EQ(copy.type(), b.type());
        Value moved = a, from = b;
        moved = std::move(from);
        EXPECT_EQ(moved, b);
        EXPECT_EQ(moved.type(), b.type());
      }
    EXPECT_TRUE(std::signbit(Value(kinds[3]).asNumber()));
  }
  EXPECT_EQ(tab.use_count(), 1);
  EXPECT_EQ(f.use_count(), 1);
  EXPECT_EQ(Value("12").asNumber(), 12);
  EXPECT_EQ(Value(true).asNumber(7), 7);
}

TEST(Table, ByNameFindsWhatTheNamesValueFinds) {
  // Small records are searched in order, larger ones through an index; in both a name given
  // as text reads and writes the entry the string value of that name does, through growth,
  // removal and repacking.
  for (int n : {3, 40}) {
    SCOPED_TRACE(n);
    auto t = Table::make();
    auto name = [](int i) { return "k" + std::to_string(i); };
    for (int i = 0; i < n; ++i) t->set(name(i), i);
    t->set(Value("1"), "text one");  // a name that reads as a number is still a name
    t->push("list one");
    const std::string_view withNul("nul\0x", 5);
    t->set(withNul, "with a NUL");
    t->set("", "empty");
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(t->get(name(i)), Value(i));
      EXPECT_EQ(t->get(name(i).c_str()), Value(i));
      EXPECT_EQ(t->get(Value(name(i))), Value(i));
    }
    EXPECT_EQ(t->get("1"), Value("text one"));
    EXPECT_EQ(t->get(1), Value("list one"));
    EXPECT_EQ(t->get(withNul), Value("with a NUL"));
    EXPECT_EQ(t->get(Value(std::string(withNul))), Value("with a NUL"));
    EXPECT_TRUE(t->get("nul").isNil());
    EXPECT_EQ(t->get(""), Value("empty"));
    for (const char* absent : {"k", "k0 ", "K0", "absent"}) EXPECT_TRUE(t->get(absent).isNil()) << absent;
    EXPECT_EQ(t->num("k2", -1), 2);

    // Writes by name replace in place; nil removes; a name written again goes to the end.
    t->set("k0", "zero");
    EXPECT_EQ(t->get(Value("k0")), Value("zero"));
    for (int i = 1; i < n; i += 2) t->set(name(i), Value());
    t->set("absent", Value());  // removing what is not there changes nothing
    for (int i = 1; i < n; ++i) {
      Value want = i % 2 ? Value() : Value(i);
      EXPECT_EQ(t->get(name(i)), want) << i;
      EXPECT_EQ(t->get(Value(name(i))), want) << i;
    }
    EXPECT_EQ(t->count(), static_cast<size_t>(n - n / 2 + 4));
    t->set("k1", "back");
    EXPECT_EQ(t->keys().back(), Value("k1"));
    EXPECT_EQ(t->get(Value("k1")), Value("back"));
  }
}

TEST(Table, ListPartLengthAndHoles) {
  auto t = Table::list({1, 2, 3, 4});
  EXPECT_EQ(t->length(), 4u);
  t->set(3, Value());  // a hole: the length is the last index before it
  EXPECT_EQ(t->length(), 2u);
  EXPECT_EQ(t->get(4).asNumber(), 4);
  t->set(3, "back");  // filling the hole joins the rest again
  EXPECT_EQ(t->length(), 4u);
  // Keys set out of order still form a list once the gap closes.
  auto u = Table::make();
  u->set(2, "b");
  u->set(3, "c");
  EXPECT_EQ(u->length(), 0u);
  u->set(1, "a");
  EXPECT_EQ(u->length(), 3u);
  u->insert(1, "z");
  EXPECT_EQ(u->get(1).asString(), "z");
  EXPECT_EQ(u->get(4).asString(), "c");
  EXPECT_EQ(u->remove(1).asString(), "z");
  EXPECT_EQ(u->length(), 3u);
}

TEST(Table, InsertionOrderAndRemovalDuringIteration) {
  auto t = Table::make({{"b", 1}, {"a", 2}, {"c", 3}});
  std::vector<std::string> keys;
  t->each([&](const Value& k, const Value&) { keys.push_back(k.asString()); });
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  for (int i = 0; i < 100; ++i) t->set("k" + std::to_string(i), i);
  for (int i = 0; i < 100; ++i) t->set("k" + std::to_string(i), Value());
  EXPECT_EQ(t->count(), 3u);
  keys.clear();
  t->each([&](const Value& k, const Value&) { keys.push_back(k.asString()); });
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  // Keys: -0 and 0 are one key; 1.5 is a hash key; a NaN key is refused.
  t->set(0.0, "zero");
  EXPECT_EQ(t->get(-0.0).asString(), "zero");
  t->set(1.5, "x");
  EXPECT_EQ(t->length(), 0u);
  t->set(std::nan(""), "nan");
  EXPECT_EQ(t->count(), 5u);
}

TEST(Table, RemovingEveryEntryDuringAVisitSeesThemAll) {
  // Enough entries that removing most of them would otherwise repack the hash part mid-visit.
  auto t = Table::make();
  for (int i = 0; i < 40; ++i) t->set("k" + std::to_string(i), i);
  int seen = 0;
  t->each([&](const Value& k, const Value& v) {
    ++seen;
    t->set(k, Value());
    EXPECT_EQ(k.asString(), "k" + v.toString());  // the entry handed over stays readable
  });
  EXPECT_EQ(seen, 40);
  EXPECT_TRUE(t->empty());
}

TEST(Value, CallbacksNeverThrowOut) {
  Value f = fn([](const Args&) -> Value { throw std::runtime_error("boom"); });
  EXPECT_TRUE(f.call().isNil());
  Value g = fn([](const Args& a) { return a.size(); });
  EXPECT_EQ(g(1, "x").asNumber(), 2);
}

TEST(Dispatcher, OrderStopRemovalAndReentry) {
  Dispatcher d;
  std::vector<std::string> log;
  Value second;
  Value first = fn([&](const Args&) { log.push_back("first"); d.remove("ev", second); return Value(); });
  second = fn([&](const Args&) { log.push_back("second"); return Value(); });
  Value third = fn([&](const Args& a) {
    log.push_back("third");
    // Re-entrant: dispatching another event from a listener works.
    if (a[0].table()->str("name") == "ev") d.dispatch(Table::make({{"name", "other"}}));
    return Value(true);
  });
  auto tableListener = Table::make();
  tableListener->set("ev", fn([&](const Args& a) {
    EXPECT_EQ(a[0].table(), tableListener);  // called as a method
    log.push_back("table");
    return Value();
  }));
  d.add("ev", first);
  d.add("ev", second);
  d.add("ev", first);  // duplicates are ignored
  d.add("ev", third);
  d.add("ev", Value(tableListener));
  d.add("other", third);
  Value r = d.dispatch(Table::make({{"name", "ev"}}), true);
  EXPECT_TRUE(r.truthy());
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "third"}));
  log.clear();
  d.dispatch(Table::make({{"name", "ev"}}), false);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "third", "table"}));
}

TEST(Loop, TimersFireAtExactVirtualTimes) {
  initLoop({30, true});
  std::vector<double> at;
  performWithDelay(1, std::function<void()>([&] { at.push_back(nowMs()); }));
  auto rep = performWithDelay(250, std::function<void()>([&] { at.push_back(nowMs()); }), 0);
  auto paused = performWithDelay(100, std::function<void()>([&] { at.push_back(-nowMs()); }));
  advance(50);
  EXPECT_EQ(pauseTimer(paused), 50);
  advance(500);
  EXPECT_EQ(at, (std::vector<double>{1, 250, 500}));
  EXPECT_EQ(resumeTimer(paused), 50);
  advance(60);
  EXPECT_EQ(at.back(), -600);
  EXPECT_GE(cancelTimer(rep), 0);
  EXPECT_EQ(cancelTimer(rep), -1);
  advance(1000);
  EXPECT_EQ(at.size(), 4u);
  EXPECT_EQ(frameCount(), 1610 / 33);  // frames run at the configured rate on the way
}

TEST(Loop, EnterFrameEveryFrame) {
  initLoop({30, true});
  std::vector<double> times;
  Value l = fn([&](const Args& a) { times.push_back(a[0].table()->num("time")); });
  runtime().add("enterFrame", l);
  advance(100);
  runtime().remove("enterFrame", l);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[0], 1000.0 / 30, 1e-9);
  EXPECT_NEAR(times[2], 3000.0 / 30, 1e-9);
}

TEST(Modules, RequireOnceUnknownAndUnrequire) {
  int loads = 0;
  registerModule("test/a", [&] { ++loads; return Value(Table::make()); });
  registerModule("test/bad", []() -> Value { throw std::runtime_error("broken"); });
  Value a1 = require("test/a"), a2 = require("test/a");
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(a1, a2);
  bool ok = true;
  std::string err;
  EXPECT_TRUE(require("test/none", &ok, &err).isNil());
  EXPECT_FALSE(ok);
  EXPECT_NE(err.find("not found"), std::string::npos);
  require("test/bad", &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(moduleLoaded("test/bad"));
  unrequire("test/a");
  require("test/a");
  EXPECT_EQ(loads, 2);
}

TEST(TableHooks, NewKeyAndMissingKeyHandlersSeeOnlyWhatTheyShould) {
  auto t = Table::make({{"kept", 1}});
  t->push("first");  // list part: [1] = "first"
  std::vector<std::string> newKeys;
  t->ensureHooks().newIndex = fn([&](const Args& a) {
    newKeys.push_back(a[1].toString());
    EXPECT_EQ(a[0].table(), t);
    if (a[1] != Value("refused")) a[0].table()->rawSet(a[1], a[2]);
  });
  t->set("kept", 2);        // existing hash key: stored, no handler
  t->set(1, "again");       // existing list entry: no handler
  t->set(2, "second");      // the list's next index is a new key
  t->set("fresh", true);    // a new hash key
  t->set("refused", true);  // the handler keeps it out
  t->rawSet("raw", 5);      // rawSet passes by
  EXPECT_EQ(newKeys, (std::vector<std::string>{"2", "fresh", "refused"}));
  EXPECT_EQ(t->get("kept"), Value(2));
  EXPECT_EQ(t->get(2), Value("second"));
  EXPECT_EQ(t->length(), 2u);
  EXPECT_TRUE(t->get("refused").isNil() && t->rawGet("refused").isNil());
  EXPECT_EQ(t->get("raw"), Value(5));

  t->ensureHooks().index = fn([](const Args& a) { return Value("default:" + a[1].toString()); });
  EXPECT_EQ(t->get("absent"), Value("default:absent"));
  EXPECT_EQ(t->get(7), Value("default:7"));
  EXPECT_EQ(t->str("absent"), "default:absent");
  EXPECT_TRUE(t->rawGet("absent").isNil());
  EXPECT_EQ(t->get("kept"), Value(2));  // present keys never reach the handler
  EXPECT_NE(t->hooks(), nullptr);
  EXPECT_EQ(Table::make()->hooks(), nullptr);
}

TEST(TableHooks, LeaveWithTheirTable) {
  // The handlers of a table go when it does, even when they hold the last reference to another
  // table with hooks, and a table made in its place starts plain.
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> seen = token;
  auto inner = Table::make();
  inner->ensureHooks().index = fn([token] { return Value("inner"); });
  token.reset();
  std::weak_ptr<Table> innerGone = inner;
  auto outer = Table::make();
  outer->ensureHooks().newIndex = fn([inner](const Args&) {});
  inner.reset();
  EXPECT_FALSE(innerGone.expired());
  outer.reset();
  EXPECT_TRUE(innerGone.expired());
  EXPECT_TRUE(seen.expired());
  for (int i = 0; i < 8; ++i) {
    auto t = Table::make();
    EXPECT_EQ(t->hooks(), nullptr);
    EXPECT_TRUE(t->get("absent").isNil());
    t->set("x", 1);
    EXPECT_EQ(t->get("x"), Value(1));
  }
}

TEST(TableHooks, AHandlerErrorReachesTheWriter) {
  auto t = Table::make();
  t->ensureHooks().newIndex = fn([](const Args&) -> Value { throw std::runtime_error("locked"); });
  EXPECT_THROW(t->set("x", 1), std::runtime_error);
  EXPECT_TRUE(t->empty());
  // Through a value function the error is reported, not thrown on.
  Value writer = fn([t] { t->set("y", 1); });
  EXPECT_TRUE(writer.call().isNil());
}

TEST(UnhandledError, CallbackErrorsRaiseTheEventOnceWithoutRecursing) {
  std::vector<std::string> seen;
  Value listener = fn([&](const Args& a) {
    seen.push_back(a[0].table()->str("errorMessage"));
    throw std::runtime_error("the listener fails too");  // reported, but raises no second event
  });
  runtime().add("unhandledError", listener);
  Value bad = fn([](const Args&) -> Value { throw std::runtime_error("boom"); });
  EXPECT_TRUE(bad.call().isNil());
  bad.call();
  runtime().remove("unhandledError", listener);
  EXPECT_EQ(seen, (std::vector<std::string>{"boom", "boom"}));
}
