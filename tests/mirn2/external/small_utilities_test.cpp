// The small utilities: the global lock, the property proxy and the portable random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/display/display.h"
#include "engine/core/modules.h"
#include "mirn2/external/global_lock.h"
#include "mirn2/external/portableRandom.h"
#include "mirn2/external/proxy.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// Each byte becomes two digits, high half first, so 0xd4 gives "d4". The loop variable is unsigned
// because a negative char would turn c >> 4 into a negative index into d.
std::string hex(const std::string& raw) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) out += std::string{d[c >> 4], d[c & 15]};
  return out;
}
}  // namespace

TEST(GlobalLock, NewGlobalsAreRefusedExceptUnderscoreNames) {
  engine::require("mirn2/external/global_lock");
  TableRef g = mirn::globals();
  g->set("existing", 1);
  Value lock = g->get("GLOBAL_lock");
  ASSERT_TRUE(lock.isFunction());
  // "existing" was stored before this call, so it counts as a known key from here on. The loop
  // below then tries the shortest names that pass: a lone "_", and "__" with nothing after it.
  lock(Value(g));
  for (const char* ok : {"_", "__x", "__"}) {
    EXPECT_NO_THROW(g->set(ok, 1)) << ok;
    EXPECT_EQ(g->get(ok), Value(1)) << ok;
  }
  EXPECT_NO_THROW(g->set("existing", 2));  // existing keys are never refused
  // The whole message is compared, which EXPECT_THROW can't do. FAIL() returns from the test, so
  // nothing below runs if the write is accepted.
  try {
    g->set("score", 10);
    FAIL() << "a new global was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GLOBALS are locked -- score must be declared local or prefix with '__' for globals.");
  }
  // The refused write must leave no value behind. As the key is still nil, the next write is again
  // one to a new key, and its success shows that the lock has gone.
  EXPECT_TRUE(g->get("score").isNil());
  // The failed write unlocked the global table.
  EXPECT_NO_THROW(g->set("score", 10));
  EXPECT_EQ(g->get("score"), Value(10));

  // Any table can be locked; a number key counts as one without "__"; the kit face agrees.
  auto t = Table::make();
  mirn::kit()->get("globals").get("lock")(Value(t));
  EXPECT_THROW(t->set(1, "x"), std::runtime_error);
  mirn::global_lock::GLOBAL_unlock(t);
  t->set(1, "x");
  EXPECT_EQ(t->get(1), Value("x"));
}

TEST(GlobalLock, TheLockKeepsTheTablesOtherHandler) {
  auto t = Table::make();
  // The handler is in place before the lock, so the lock has to add its write check beside it.
  // Replacing the hooks would make the read below give nil.
  t->ensureHooks().index = engine::fn([] { return Value("fallback"); });
  mirn::global_lock::GLOBAL_lock(t);
  EXPECT_EQ(t->get("absent"), Value("fallback"));
  // A read answered by the fallback doesn't make the key exist, so writing it still counts as
  // adding a new one.
  EXPECT_THROW(t->set("absent", 1), std::runtime_error);
}

TEST(Proxy, WritesAreAnnouncedBeforeTheyLandAndMethodsActOnTheObject) {
  zvtest::HeadlessApp app({.render = false});
  engine::require("mirn2/external/proxy");
  auto obj = engine::newRect(nullptr, 10, 20, 30, 40);
  TableRef p = mirn::kit()->get("proxy").get("get_proxy_for")(Value(obj)).table();
  ASSERT_TRUE(p);
  std::vector<std::string> seen;
  // The listener reads the old value from obj itself while the event is being handled. That shows
  // the order: x is still 10 when the value 5 is announced.
  obj->addEventListener("propertyUpdate", Value(engine::fn([&](const Args& a) {
                          TableRef ev = a[0].table();
                          EXPECT_EQ(ev->get("target"), Value(p));
                          seen.push_back(ev->str("key") + "=" + ev->get("value").toString() + " (was " +
                                         obj->get(ev->get("key")).toString() + ")");
                        })));
  p->set("x", 5);
  p->set("label", "hi");
  // A key the object never had is announced as well, with nil as its old value.
  EXPECT_EQ(seen, (std::vector<std::string>{"x=5 (was 10)", "label=hi (was nil)"}));
  EXPECT_EQ(obj->x(), 5);
  EXPECT_EQ(p->get("x"), Value(5));
  EXPECT_EQ(p->get("raw"), Value(obj));
  // x and label were both written through the proxy; had either been stored in it, the count would
  // be higher.
  EXPECT_EQ(p->count(), 1u);  // the proxy itself holds only raw

  // A method read through the proxy runs on the object and returns its results.
  obj->set("area", engine::fn([](const Args& a) {
             return a[0].get("width").asNumber() * a[0].get("height").asNumber() + a[1].asNumber();
           }));
  Value area = p->get("area");
  ASSERT_TRUE(area.isFunction());
  // 30 x 40 + 1 = 1201; the added 1 shows that arguments after the first reach the method too.
  EXPECT_EQ(area(Value(p), 1).asNumber(), 30 * 40 + 1);
}

TEST(PortableRandom, MD5MatchesRFC1321) {
  // The longer inputs test the padding. MD5 works on 64-byte blocks and appends at least 9 bytes,
  // so 62 characters already spill into a second block, and 80 characters fill more than one block
  // before any padding.
  struct Case {
    const char* in;
    const char* digest;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"a", "0cc175b9c0f1b6a831c399e269772661"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
               {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
               {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"}};
  for (auto& c : cases) EXPECT_EQ(hex(mirn::prand::md5(c.in)), c.digest) << c.in;
}

TEST(PortableRandom, OneSeedOneSequenceAcrossDigests) {
  engine::require("mirn2/external/portableRandom");
  Value lib = mirn::library("math")->get("prand");
  ASSERT_TRUE(lib.isTable());
  // g is driven through the library table and h through the C++ functions. Their draws alternate
  // below, so equal sequences also show that each generator keeps its own position.
  TableRef g = lib.get("new")().table();
  TableRef h = lib.get("new")().table();
  g->get("seed")(Value(g), "zorvel");
  h->get("seed")(Value(h), "zorvel");
  std::string d1 = mirn::prand::md5("zorvel");
  // The next digest is taken over the 16 raw bytes of the previous one, not over its hex text.
  std::string d2 = mirn::prand::md5(d1);
  std::vector<int> a, b;
  for (int i = 0; i < 20; ++i) {
    // The range 0 to 255 gives back the digest byte itself, which lets the draws be compared with
    // d1 and d2 directly.
    a.push_back(static_cast<int>(g->get("randInt")(Value(g), 0, 255).asNumber()));
    b.push_back(mirn::prand::randInt(h, 0, 255));
  }
  EXPECT_EQ(a, b);
  // The cast is needed where char is signed: the first byte, 208, would otherwise compare as -48.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], static_cast<unsigned char>(d1[i])) << i;
  // The 17th draw uses the first byte of the digest of the first digest.
  EXPECT_EQ(a[16], static_cast<unsigned char>(d2[0]));
  EXPECT_EQ(g->num("my_step"), 20);
  // The fixed sequence of this seed, the same on every platform (RFC 1321 digests).
  EXPECT_EQ(a, (std::vector<int>{208, 200, 220, 11, 213, 89, 22, 236, 250, 167, 246, 35, 161, 47, 5, 161, 160, 190, 146, 214}));
  mirn::prand::seed(g, "zorvel");
  std::vector<int> dice;
  for (int i = 0; i < 8; ++i) dice.push_back(mirn::prand::randInt(g, 1, 10));
  // These are the same first eight bytes spread over ten values. The results agree with scaling,
  // not with a remainder: 200 x 10 / 256 is 7.8, which gives 8, while 200 % 10 + 1 would give 1.
  EXPECT_EQ(dice, (std::vector<int>{9, 8, 9, 1, 9, 4, 1, 10}));
}

TEST(PortableRandom, RangesStepsAndCallerErrors) {
  TableRef g = mirn::prand::newGenerator();
  EXPECT_THROW(mirn::prand::randInt(g), std::invalid_argument);  // never seeded
  EXPECT_THROW(mirn::prand::step(g, 1), std::invalid_argument);
  mirn::prand::seed(g, "bounds");
  std::string d = mirn::prand::md5("bounds");
  // With only a minimum given, the maximum is 255 above it, here 260. The 300 draws also run
  // through 18 whole digests of 16 bytes and into the next.
  for (int i = 0; i < 300; ++i) {
    int v = mirn::prand::randInt(g, 5);
    EXPECT_GE(v, 5);
    EXPECT_LE(v, 260);
  }
  // An empty range, a range of 257 values (more than one byte can tell apart) and a reversed one.
  struct Bad { double min, max; } bad[] = {{3, 3}, {0, 256}, {10, 2}};
  for (auto& c : bad) EXPECT_THROW(mirn::prand::randInt(g, c.min, c.max), std::invalid_argument) << c.min << " " << c.max;
  // NaN fails every ordered comparison, so a check such as n < 0 alone would let it through.
  for (double n : {-1.0, 2.5, double(NAN)}) EXPECT_THROW(mirn::prand::step(g, n), std::invalid_argument) << n;

  // Seeding again returns to the first byte; without it the 300 draws above would still count.
  // After a step of 3 the next draw is d[3], and my_step is 3 + 1 = 4.
  mirn::prand::seed(g, "bounds");
  mirn::prand::step(g, 3);
  EXPECT_EQ(mirn::prand::randInt(g, 0, 255), static_cast<unsigned char>(d[3]));
  EXPECT_EQ(g->num("my_step"), 4);
  // A step of 16 right after seed lands where 16 draws would.
  mirn::prand::seed(g, "bounds");
  mirn::prand::step(g, 16);
  EXPECT_EQ(mirn::prand::randInt(g, 0, 255), static_cast<unsigned char>(mirn::prand::md5(d)[0]));
  // Two values: the byte's top half decides.
  mirn::prand::seed(g, "bounds");
  EXPECT_EQ(mirn::prand::randInt(g, 0, 1), static_cast<unsigned char>(d[0]) >= 128 ? 1 : 0);
  // randomize seeds from a fraction's text.
  mirn::prand::randomize(g);
  // The seed differs from run to run, so only the state is checked: pos is back at 1 although a
  // draw came before, and the seed text is kept.
  EXPECT_EQ(g->num("pos"), 1);
  EXPECT_FALSE(g->str("my_seed").empty());
}
