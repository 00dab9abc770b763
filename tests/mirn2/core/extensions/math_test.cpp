// Math additions.
#include "mirn2/core/extensions/math.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

namespace m = mirn::math;
using engine::Value;

TEST(MathAdditions, ParityRotationAndClamps) {
  EXPECT_TRUE(m::isOdd(3));
  EXPECT_TRUE(m::isOdd(-3));
  EXPECT_TRUE(m::isEven(-4));
  EXPECT_FALSE(m::isEven(1.5));
  // The result range is 0 up to but not including 360: -90 becomes 270, and both 360 and 720
  // become 0. For 1e300 only the range is checked, not the value.
  struct R { double in, out; } rots[] = {{-90, 270}, {720, 0}, {360, 0}, {359.5, 359.5}, {-720, 0}, {1e300, 0}};
  for (auto& r : rots) {
    double v = m::normRot(r.in);
    EXPECT_GE(v, 0) << r.in;
    EXPECT_LT(v, 360) << r.in;
    if (r.in != 1e300) { EXPECT_DOUBLE_EQ(v, r.out) << r.in; }
  }
  auto t = engine::Table::make({{"rotation", -30}});
  // The table form writes the result back into the table's rotation field.
  m::normRot(t);
  EXPECT_EQ(t->num("rotation"), 330);
  // Either bound may be absent. With only a minimum of 10, 5 is raised to 10; with neither, it
  // passes through.
  EXPECT_EQ(m::clamp(5, 10, std::nullopt), 10);
  EXPECT_EQ(m::clamp(5, std::nullopt, std::nullopt), 5);
  EXPECT_EQ(m::clamp(50, 0, 10), 10);
  // Zero counts as positive, so callers get no third result for it.
  EXPECT_EQ(m::sign(0), 1);
  EXPECT_EQ(m::sign(-2), -1);
  // The fraction is held to 0..1: 2 acts as 1 and gives 10, not 20. In smooth, -1 acts as 0 in the
  // same way.
  EXPECT_EQ(m::lerp(0, 10, 2), 10);
  EXPECT_EQ(m::lerp(0, 10, 0.25), 2.5);
  EXPECT_EQ(m::smooth(0, 10, 0.5), 5);
  EXPECT_EQ(m::smooth(0, 10, -1), 0);
}

TEST(MathAdditions, DistancesAndIdentifiers) {
  // Paris to London is about 344 km.
  EXPECT_NEAR(m::haversine_dist(48.8566, 2.3522, 51.5074, -0.1278), 344, 2);
  EXPECT_EQ(m::haversine_dist(10, 10, 10, 10), 0);
  std::string uid = m::getUID(16);
  EXPECT_EQ(uid.size(), 16u);
  // The cast is needed because isalnum is undefined for negative char values.
  for (char c : uid) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
  // The identifiers are random, so the shape is checked over many of them: 32 lowercase hex digits
  // and four dashes make 36, and position 19 opens the fourth group, limited to 8, 9, a or b.
  for (int i = 0; i < 50; ++i) {
    std::string u = m::getUID2();
    ASSERT_EQ(u.size(), 36u);
    for (size_t p : {8u, 13u, 18u, 23u}) EXPECT_EQ(u[p], '-');
    EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos) << u;
    for (size_t k = 0; k < u.size(); ++k)
      if (u[k] != '-') { EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(u[k])) && !std::isupper(u[k])) << u; }
  }
}

TEST(MathAdditions, ByNameNormRotWrapsAnObjectInPlace) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  engine::require("mirn2/core/extensions/math");
  Value normRot = mirn::library("math")->get("normRot");
  auto r = engine::newRect(nullptr, 0, 0, 10, 10);
  r->setRotation(-90);
  // Given an object or a table, the by-name function changes it and returns nothing; given a
  // number, it returns the wrapped number. The table's 725 becomes 725 - 720 = 5.
  EXPECT_TRUE(normRot(engine::ObjRef(r)).isNil());
  EXPECT_EQ(r->rotation(), 270);
  auto t = engine::Table::make({{"rotation", 725}});
  normRot(t);
  EXPECT_EQ(t->num("rotation"), 5);
  EXPECT_EQ(normRot(-90), Value(270));
}
