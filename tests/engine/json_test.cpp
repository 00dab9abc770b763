// JSON to and from Value: arrays for lists, number keys as text, order, and bad input.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/log_capture.h"

using namespace engine;

TEST(Json, EncodeShapes) {
  auto sparse = Table::make();
  sparse->set(1, "a");
  sparse->set(3, "c");
  auto mixed = Table::list({1, 2});
  mixed->set("k", true);
  struct Case { Value v; const char* want; } cases[] = {
      {Value(Table::list({1, "two", false})), "[1,\"two\",false]"},
      {Value(Table::make()), "[]"},
      {Value(Table::make({{"b", 1}, {"a", 2.5}})), "{\"b\":1,\"a\":2.5}"},
      {Value(sparse), "{\"1\":\"a\",\"3\":\"c\"}"},
      {Value(mixed), "{\"1\":1,\"2\":2,\"k\":true}"},
      {Value(Table::make({{1.5, "x"}})), "{\"1.5\":\"x\"}"},
      {Value("q\"\n"), "\"q\\\"\\n\""},
      {Value(), "null"},
      {Value(1e20), "1e+20"},
      {Value(Table::make({{"f", fn([] {})}})), "{\"f\":null}"},
  };
  for (auto& c : cases) EXPECT_EQ(json::encode(c.v), c.want);
  EXPECT_NE(json::encode(Value(Table::make({{"a", 1}})), true).find("\n  \"a\": 1"), std::string::npos);
}

TEST(Json, NumberKeysRoundTripAsText) {
  auto t = Table::make();
  t->set(5, "five");
  t->set("name", "n");
  Value back = json::decode(json::encode(Value(t)));
  ASSERT_TRUE(back.isTable());
  EXPECT_EQ(back.table()->get("5"), Value("five"));
  EXPECT_TRUE(back.table()->get(5).isNil());
  Value list = json::decode(json::encode(Value(Table::list({"a", "b"}))));
  EXPECT_EQ(list.table()->length(), 2u);
  EXPECT_EQ(list.table()->get(2), Value("b"));
}

TEST(Json, DecodeKeepsMemberOrderAndKinds) {
  Value v = json::decode(R"({"z":1,"a":[true,null,3],"m":{"x":"y"},"big":12345678901234,"f":-0.25})");
  ASSERT_TRUE(v.isTable());
  auto keys = v.table()->keys();
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0], Value("z"));
  EXPECT_EQ(keys[1], Value("a"));
  EXPECT_EQ(v.get("a").get(1), Value(true));
  EXPECT_EQ(v.get("a").table()->length(), 1u);  // null leaves a gap
  EXPECT_EQ(v.get("m").get("x"), Value("y"));
  EXPECT_EQ(v.get("big"), Value(12345678901234.0));
  EXPECT_EQ(v.get("f"), Value(-0.25));
  EXPECT_EQ(json::decode("3"), Value(3));
  EXPECT_TRUE(json::decode("[]").table()->empty());
}

TEST(Json, BadInputGivesNilOrEmptyText) {
  zvtest::LogCapture quiet;
  for (const char* bad : {"", "{", "{not json}", "[1,]", "nul", "{\"a\":1} trailing"})
    EXPECT_TRUE(json::decode(bad).isNil()) << bad;
  EXPECT_TRUE(json::decode(std::string(100000, '[') + std::string(100000, ']')).isNil());
  auto loop = Table::make();
  loop->set("me", loop);
  EXPECT_EQ(json::encode(Value(loop)), "");
  loop->set("me", Value());
  // The same table twice, side by side, is not a cycle.
  auto shared = Table::make({{"k", 1}});
  EXPECT_EQ(json::encode(Value(Table::list({shared, shared}))), "[{\"k\":1},{\"k\":1}]");
}

// The writer puts text down directly; what it writes must stay exactly what the JSON library
// writes for the same values, compact and indented, since saved files and peers read it. (The
// texts hold only what a table can carry: no nulls in lists, no empty objects, no -0.)
TEST(Json, WrittenTextIsTheLibrarysOwnForm) {
  const char* texts[] = {
      R"({"a":1,"b":[true,false,"x"],"c":{"d":"e","f":[]},"g":{"h":-7}})",
      R"([0.1,-2.5,1e+300,3.0e-7,123456789012,-9007199254740991,1.5e20,2.2250738585072014e-308])",
      "[\"tab\\there\",\"quote \\\" back \\\\ slash / \",\"\\u0001\\u001f\\u007f\",\"caf\\u00e9 \\u2669 \\ud83c\\udfb5\"]",
      R"({"nested":{"deep":{"deeper":[[[[1]]],{"x":"y"}]}},"empty":"","sp ace":" "})",
      "[]", "\"\"", "42", "null", "true",
  };
  for (const char* t : texts) {
    auto lib = nlohmann::ordered_json::parse(t);
    Value v = json::decode(t);
    EXPECT_EQ(json::encode(v), lib.dump()) << t;
    EXPECT_EQ(json::encode(v, true), lib.dump(2)) << t;
  }
  // Invalid UTF-8 is replaced, as the library's replace mode does.
  std::string bad = "ok \xff\xfe end";
  EXPECT_EQ(json::encode(Value(bad)), nlohmann::ordered_json(bad).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  // A number key and a text key of the same text make one member: the first place, the last value.
  auto t = Table::make();
  t->set("x", 1);
  t->set(1, "number");
  t->set("1", "text");
  EXPECT_EQ(json::encode(Value(t)), R"({"1":"text","x":1})");
}
