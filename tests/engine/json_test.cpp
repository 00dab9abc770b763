// JSON to and from Value: arrays for lists, number keys as text, order, and bad input.
#include "engine/core/json.h"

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

namespace {

// The values nlohmann's tree gives, turned into values the way a tree always was: integers as
// numbers, null members and items left out.
Value fromLibrary(const nlohmann::ordered_json& j) {
  using J = nlohmann::ordered_json;
  switch (j.type()) {
    case J::value_t::boolean: return Value(j.get<bool>());
    case J::value_t::number_integer: return Value(static_cast<double>(j.get<int64_t>()));
    case J::value_t::number_unsigned: return Value(static_cast<double>(j.get<uint64_t>()));
    case J::value_t::number_float: return Value(j.get<double>());
    case J::value_t::string: return Value(j.get<std::string>());
    case J::value_t::array: {
      auto t = Table::make();
      int i = 0;
      for (auto& e : j) t->set(++i, fromLibrary(e));
      return Value(t);
    }
    case J::value_t::object: {
      auto t = Table::make();
      for (auto& [k, e] : j.items()) t->set(k, fromLibrary(e));
      return Value(t);
    }
    default: return Value();
  }
}

// Same kinds, same numbers to the bit (so 0 and -0 differ), same keys in the same order.
bool same(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (a.isNumber()) {
    double x = a.asNumber(), y = b.asNumber();
    return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
  }
  if (!a.isTable()) return a == b;
  auto pa = a.table()->pairs(), pb = b.table()->pairs();
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i)
    if (!same(pa[i].first, pb[i].first) || !same(pa[i].second, pb[i].second)) return false;
  return true;
}

}  // namespace

// The reader reads text itself; it must accept exactly the texts the JSON library accepts and
// give the values the library's tree gave, since stored files and replies were read that way.
TEST(Json, ReadsWhatTheLibraryReadsAndNothingElse) {
  const std::string texts[] = {
      // numbers
      "-0", "-0.0", "0", "01", "-", "1.", ".5", "1e5", "1E+5", "2e-3", "1e", "1e+", "-01", "+1",
      "1e-400", "1e400", "-1e400", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "123456789012345678901234567890", "9007199254740993", "4.9e-324",
      "2.4703282292062327e-324", "0.1", "1.7976931348623157e308", "[1,-0,0.5e1]",
      // strings
      "\"\\u0000\"", "\"\\ud83c\\udfb5\"", "\"\\ud83c\"", "\"\\udfb5\"", "\"\\ud83cx\"", "\"\\ud83c\\u0041\"",
      "\"\xc3\xa9\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe0\x80\xaf\"",
      "\"\xf0\x9f\x8e\xb5\"", "\"\xe2\x99\"", "\"\xff\"", "\"\t\"", "\"\\x\"", "\"\x7f\"", "\"\\/\\b\\f\\n\\r\\t\"",
      "\"\\u00e9\\u00E9\"", "\"\\u12\"", "\"open", "\"",
      // tables
      "{\"a\":null,\"b\":2,\"a\":1}", "{\"a\":1,\"a\":null}", "{\"a\":1,\"b\":2,\"a\":3}", "{\"x\":null}",
      "{\"1\":\"x\",\"k\":[1,null,3]}", "{}", "[]", "[null]", "[null,2]", "[1,2,]", "{\"a\" 1}", "{\"a\":1,}",
      "{,}", "[1 2]", "{\"a\":1 \"b\":2}", "{1:2}", " [ 1 , { \"x\" : [ ] } ] \r\n\t", "[[[]]]", "[{}]",
      // literals, framing and byte-order marks
      "nul", "truex", "true false", "[true]x", std::string("[1]\0", 4), std::string("[1] \0x", 6),
      std::string("[1\0]", 4), std::string("\"a\0\"", 4), std::string("\0", 1), "", "   ",
      "\xEF\xBB\xBF{\"a\":1}", "\xEF\xBB{}", " \xEF\xBB\xBF" "1", "\xEF\xBB\xBF", "/* c */ 1", "\f1",
  };
  zvtest::LogCapture quiet;
  for (const std::string& t : texts) {
    auto lib = nlohmann::ordered_json::parse(t, nullptr, false);
    Value got = json::decode(t);
    if (lib.is_discarded()) {
      EXPECT_TRUE(got.isNil()) << "accepted: " << t;
    } else {
      EXPECT_TRUE(same(got, fromLibrary(lib))) << t << " gave " << json::encode(got);
    }
  }
}

TEST(Json, AnEncoderWritesTheSameTextAPartAtATime) {
  auto songs = Table::make();
  for (int i = 0; i < 20000; ++i)
    songs->push(Table::make({{"id", i}, {"title", std::string(100, 'w') + "\xc3\xa9"}, {"tags", Table::list({1, 2})}}));
  auto root = Table::make({{"songs", songs}, {"n", 20000}});
  for (bool indent : {false, true}) {
    std::string whole = json::encode(Value(root), indent);
    json::Encoder e(Value(root), indent);
    int runs = 0;
    std::string pieced;
    while (!e.run(0.5)) {
      ++runs;
      for (auto& p : e.takePieces()) pieced += p;
      ASSERT_LT(runs, 100000);
    }
    pieced += e.takeText();
    EXPECT_FALSE(e.failed());
    EXPECT_GT(runs, 0);  // several megabytes take more than half a millisecond
    EXPECT_TRUE(pieced == whole) << pieced.size() << " bytes against " << whole.size();
  }

  // Tables changed, or dropped by their holders, between two runs: the text is still JSON.
  json::Encoder e{Value(root)};
  e.run(0.5);
  root->set("songs", Value());
  songs->clear();
  songs = nullptr;
  while (!e.run(0.5)) {
  }
  EXPECT_FALSE(json::decode(e.takeText()).isNil());

  // A cycle fails as encode does, with nothing to hand out.
  auto loop = Table::make();
  loop->set("me", loop);
  zvtest::LogCapture log;
  json::Encoder bad{Value(loop)};
  EXPECT_TRUE(bad.run());
  EXPECT_TRUE(bad.failed());
  EXPECT_EQ(bad.takeText(), "");
  EXPECT_TRUE(log.has("json: cannot encode: a table holds itself"));
  loop->set("me", Value());
}
