// The substitution encoder: round trips, bytes outside the key, the key string forms and their
// refusals, key files, and encoded table files refused under a key that would lose data.
#include "mirn2/extras/security.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/modules.h"
#include "extras_test_util.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/loadMIRN.h"

using engine::Table;
using engine::Value;
namespace sec = mirn::security;

namespace {
// The module as it loads: the key is one per process, so each test starts from the default.
void load() {
  ASSERT_TRUE(engine::require("mirn2/extras/security").isTable());
  sec::loadKeyFromKeyString(sec::defaultKeyString());
}
}  // namespace

TEST(Security, AlphabetDefaultKeyAndRoundTrips) {
  load();
  const std::string& a = sec::alphabet();
  EXPECT_EQ(a.size(), 92u);
  EXPECT_EQ(std::set<char>(a.begin(), a.end()).size(), 92u);
  EXPECT_EQ(a.find_first_of("\"'\\"), std::string::npos);
  EXPECT_EQ(sec::getKeyString(), sec::defaultKeyString());
  EXPECT_EQ(sec::getKeyString()->size(), 184u);
  EXPECT_TRUE(mirn::kit()->get("security").isTable());

  for (std::string text : {std::string("{\"name\":\"Zorvel\",\"score\":1200}"), std::string(""), a,
                           std::string("caf\xc3\xa9 \xe2\x99\xaa")}) {
    std::string coded = sec::encode(text);
    EXPECT_EQ(coded.size(), text.size());
    EXPECT_EQ(sec::decode(coded), text);
  }
  EXPECT_NE(sec::encode("hello world"), "hello world");
  // Quotes, apostrophes, backslashes, line feeds and bytes of 128 and above pass unchanged.
  std::string untouched = "\"'\\\n\"\xc3\xa9\t";
  EXPECT_EQ(sec::encode(untouched), untouched);
  // The table face: nil gives nil.
  Value enc = mirn::kit()->get("security").get("encode");
  EXPECT_TRUE(enc(Value()).isNil());
}

TEST(Security, KeyStringsShortOddAndMissing) {
  load();
  extrastest::LogCapture log;
  std::string before = *sec::getKeyString();
  EXPECT_FALSE(sec::loadKeyFromKeyString("abcde"));
  EXPECT_EQ(log.lines.back(), "ERROR loadKeyFromKeyString() - keString:len() not divisible by 2\t5\t1");
  EXPECT_FALSE(sec::loadKeyFromKeyString(std::nullopt));
  EXPECT_EQ(log.lines.back(), "ERROR loadKeyFromKeyString() - No 'keyString' passed!");
  EXPECT_EQ(sec::getKeyString(), before);

  ASSERT_TRUE(sec::loadKeyFromKeyString("abba"));  // a->b, b->a; the other 90 map to themselves
  std::string ks = *sec::getKeyString();
  EXPECT_EQ(ks.size(), 184u);
  EXPECT_EQ(ks.substr(0, 4), "abba");
  EXPECT_EQ(ks.substr(4, 4), "ccdd");
  EXPECT_EQ(sec::encode("abc"), "bac");

  // printKeyString writes the key between apostrophes.
  sec::printKeyString();
  EXPECT_EQ(log.lines.back(), "'" + ks + "'");
}

TEST(Security, GeneratedKeysSurviveAKeyFileAndAMissingFileLeavesNoKey) {
  load();
  extrastest::ScratchDirs dirs;
  sec::genKey();
  std::string generated = *sec::getKeyString();
  EXPECT_NE(generated, sec::defaultKeyString());
  // A permutation: every alphabet character is some character's cipher exactly once.
  std::set<char> ciphers;
  for (size_t i = 1; i < generated.size(); i += 2) ciphers.insert(generated[i]);
  EXPECT_EQ(ciphers.size(), 92u);
  sec::saveKey("key.json");
  sec::loadKeyFromKeyString(sec::defaultKeyString());
  EXPECT_TRUE(sec::loadKey("key.json").isTable());
  EXPECT_EQ(sec::getKeyString(), generated);

  EXPECT_TRUE(sec::loadKey("missing.json").isNil());
  EXPECT_FALSE(sec::getKeyString().has_value());
  EXPECT_EQ(sec::encode("plain"), "plain");
  EXPECT_FALSE(mirn::tbl::secure_save(Value(Table::make({{"a", 1}})), "s.json"));  // no key: refused
}

TEST(Security, EncodedFilesAreRefusedUnderAKeyThatLosesData) {
  load();
  extrastest::ScratchDirs dirs;
  extrastest::LogCapture log;
  auto t = Value(Table::make({{"name", "ab"}, {"n", 3}}));
  ASSERT_TRUE(mirn::tbl::secure_save(t, "good.json"));
  EXPECT_EQ(mirn::tbl::secure_load("good.json").get("name"), Value("ab"));
  EXPECT_EQ(extrastest::slurp(dirs.docs + "/good.json").find("name"), std::string::npos);

  // One pair, a->b, and b left as itself: "ab" encodes to "bb" and comes back as "aa".
  ASSERT_TRUE(sec::loadKeyFromKeyString("ab"));
  EXPECT_EQ(sec::decode(sec::encode("ab")), "aa");
  EXPECT_FALSE(sec::roundTrips("{\"name\":\"ab\"}"));
  EXPECT_FALSE(mirn::tbl::secure_save(t, "good.json"));
  EXPECT_TRUE(log.has("not one-to-one"));
  // The earlier file is intact.
  sec::loadKeyFromKeyString(sec::defaultKeyString());
  EXPECT_EQ(mirn::tbl::secure_load("good.json").get("name"), Value("ab"));
}
