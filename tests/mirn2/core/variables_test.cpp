// Layout and platform globals for the simulated device profiles.
#include "mirn2/core/variables.h"

#include <gtest/gtest.h>

#include "engine/platform/system.h"
#include "mirn2/loadMIRN.h"

using namespace engine;

namespace {
// EXPECT is used because ASSERT needs a function that returns void. An unknown name is therefore
// reported, but the test goes on with whatever the profile holds.
DeviceProfile profile(const std::string& name) {
  DeviceProfile d;
  EXPECT_TRUE(findDeviceProfile(name, d)) << name;
  return d;
}
}  // namespace

// Surplus space is split evenly between opposite sides. For the tall phone 1136 - 960 = 176, so
// top is -88 and bottom 960 + 88 = 1048. For the notch phone the surplus is 425.8, half of it
// 212.9, which rounds to -213 at the top and 1173 at the bottom.
TEST(Variables, LayoutForEachProfile) {
  struct Case {
    const char* profile;
    double unusedW, unusedH, fullw, fullh, left, top, right, bottom;
    bool iPhone4, iPhone5, iPhoneX, iPadAir, tablet;
  } cases[] = {
      {"phone", 0, 0, 640, 960, 0, 0, 640, 960, true, false, false, false, false},
      {"tall-phone", 0, 176, 640, 1136, 0, -88, 640, 1048, false, true, false, false, false},
      // 1125 by 2436 at 1.7578 pixels per unit: 1385.8 units tall.
      {"notch-phone", 0, 2436 / (1125 / 640.0) - 960, 640, 1386, 0, -213, 640, 1173, false, false, true, false, false},
      // 1536 by 2048 is wider than 2:3: 2.133 pixels per unit, 720 units wide, margins left and right.
      {"tablet", 80, 0, 720, 960, -40, 0, 680, 960, false, false, false, true, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.profile);
    // The system must be set before computeVariables, which reads it and overwrites the shared
    // globals. Each pass also checks the flags that should be false, so a value left over from the
    // previous profile would show.
    setSystem(ContentConfig{}, profile(c.profile));
    mirn::computeVariables();
    EXPECT_EQ(mirn::w, 640);
    EXPECT_EQ(mirn::h, 960);
    EXPECT_EQ(mirn::centerX, 320);
    EXPECT_EQ(mirn::centerY, 480);
    // The unused sizes keep their fraction and need a tolerance; the full sizes and margins are
    // whole numbers and are compared exactly.
    EXPECT_NEAR(mirn::unusedWidth, c.unusedW, 1e-9);
    EXPECT_NEAR(mirn::unusedHeight, c.unusedH, 1e-9);
    EXPECT_EQ(mirn::fullw, c.fullw);
    EXPECT_EQ(mirn::fullh, c.fullh);
    EXPECT_EQ(mirn::left, c.left);
    EXPECT_EQ(mirn::top, c.top);
    EXPECT_EQ(mirn::right, c.right);
    EXPECT_EQ(mirn::bottom, c.bottom);
    EXPECT_EQ(mirn::orientationName, "portrait");
    EXPECT_TRUE(mirn::isPortrait);
    EXPECT_FALSE(mirn::isLandscape);
    EXPECT_EQ(mirn::oniPhone4, c.iPhone4);
    EXPECT_EQ(mirn::oniPhone5, c.iPhone5);
    EXPECT_EQ(mirn::oniPhoneX, c.iPhoneX);
    EXPECT_EQ(mirn::oniPhone, c.iPhone4 || c.iPhone5 || c.iPhoneX);
    EXPECT_EQ(mirn::oniPadAir, c.iPadAir);
    EXPECT_EQ(mirn::onTablet, c.tablet);
    // The desktop simulator's platform flags.
    EXPECT_TRUE(mirn::onSimulator);
    EXPECT_FALSE(mirn::onDevice);
    EXPECT_FALSE(mirn::oniOS || mirn::onAndroid || mirn::onOSX || mirn::onWin || mirn::onDesktop);
    EXPECT_TRUE(mirn::targetDevice);
    // The values are also published in the globals table, which must agree with the C++ variable.
    EXPECT_EQ(mirn::globals()->num("fullh"), c.fullh);
  }
}

TEST(Variables, OddMarginsRoundHalfUpAndLandscapePixelsMatch) {
  // A visible width of 641.5 units: unusedWidth 1.5, left -1 (half up of -0.75), right 641.
  DeviceProfile d;
  // The scale is the smaller of 1283 / 640 and 1920 / 960, which is 2, so 641.5 by 960 units are
  // visible. The right edge at 640.75 rounds to 641 and the full width to 642, which still equals
  // right minus left.
  d.pixelWidth = 1283;
  d.pixelHeight = 1920;
  setSystem(ContentConfig{}, d);
  mirn::computeVariables();
  EXPECT_NEAR(mirn::unusedWidth, 1.5, 1e-9);
  EXPECT_EQ(mirn::left, -1);
  EXPECT_EQ(mirn::right, 641);
  EXPECT_EQ(mirn::fullw, 642);

  // The notch phone held sideways is still an iPhone X in the simulator.
  d = profile("notch-phone");
  std::swap(d.pixelWidth, d.pixelHeight);
  setSystem(ContentConfig{}, d);
  mirn::computeVariables();
  EXPECT_TRUE(mirn::oniPhoneX);
}

TEST(Variables, DeviceFlagsComeFromTheArchitectureOnADevice) {
  DeviceProfile d;
  d.environment = "device";
  d.platformName = "iPhone OS";
  d.architecture = "iPad7,3";
  setSystem(ContentConfig{}, d);
  mirn::computeVariables();
  EXPECT_TRUE(mirn::onDevice);
  EXPECT_TRUE(mirn::oniOS);
  EXPECT_TRUE(mirn::oniPad);
  EXPECT_TRUE(mirn::onTablet);
  EXPECT_FALSE(mirn::onAndroidTablet);  // no Android display sizes
  EXPECT_FALSE(mirn::oniPhone4);        // the pixel size is not read on a device

  // The architecture is read independently of the platform name, so the iPhone X flag and the
  // Android flag can both be set. The display height of 6.2 inches is what now allows the Android
  // tablet flag.
  d.architecture = "iPhone10,6";
  d.platformName = "Android";
  d.androidDisplayHeightInches = 6.2;
  d.model = "Fire HD";
  setSystem(ContentConfig{}, d);
  // The launch arguments have to be in the kit table before the variables are computed. The TV
  // flag takes over the nested value itself, the string "yes", and not a boolean.
  mirn::kit()->set("launchArgs", Table::make({{"android", Table::make({{"intent", Table::make({{"category",
                                                Table::make({{"LEANBACK_LAUNCHER", "yes"}})}})}})}}));
  mirn::computeVariables();
  EXPECT_TRUE(mirn::oniPhoneX);
  EXPECT_FALSE(mirn::oniPad);
  EXPECT_TRUE(mirn::onAndroid);
  EXPECT_TRUE(mirn::onAndroidTablet);
  EXPECT_TRUE(mirn::onAmazon);
  EXPECT_EQ(mirn::onAndroidTV, Value("yes"));
}

// Text after the colon replaces the profile's default version, so "android" reports 10 and
// "android:4.1" reports 4.1. The amazon profile sets the Android flag as well, and all of them
// still count as the simulator.
TEST(Variables, SimulatedSystemsSetTheirPlatformFlags) {
  struct Case {
    const char* profile;
    bool android, amazon, ios, appleTV;
    const char* version;
  } cases[] = {
      {"android", true, false, false, false, "10"},
      {"android:4.1", true, false, false, false, "4.1"},
      {"amazon", true, true, false, false, "9"},
      {"ios", false, false, true, false, "14.2"},
      {"tvos", false, false, false, true, "14.2"},
      {"phone", false, false, false, false, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.profile);
    DeviceProfile d = profile(c.profile);
    EXPECT_EQ(d.platformVersion, c.version);
    setSystem(ContentConfig{}, d);
    mirn::computeVariables();
    EXPECT_EQ(mirn::onAndroid, c.android);
    EXPECT_EQ(mirn::onAmazon, c.amazon);
    EXPECT_EQ(mirn::oniOS, c.ios);
    EXPECT_EQ(mirn::onAppleTV, c.appleTV);
    EXPECT_TRUE(mirn::onSimulator);
  }
  // A colon with no version after it is refused just like an unknown name; it does not fall back
  // to the default version.
  DeviceProfile d;
  EXPECT_FALSE(findDeviceProfile("android:", d));
  EXPECT_FALSE(findDeviceProfile("pager", d));
}
