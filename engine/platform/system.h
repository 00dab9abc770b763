// What the platform tells the kit about the screen and the device: the content area from the
// app's configuration, the device profile the desktop simulates, and the platform names.
#pragma once
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace engine {

// The app's engine configuration ("config"): a fixed logical canvas with letterbox scaling.
struct ContentConfig {
  double width = 640;
  double height = 960;
  std::string scale = "letterbox";  // the only mode the app uses; "zoomEven" also understood
  int fps = 30;
  // Images with this suffix are chosen when the screen shows at least `imageSuffixScale`
  // device pixels per content unit.
  std::string imageSuffix = "@2x";
  double imageSuffixScale = 2;
};

// The device the desktop pretends to be.
struct DeviceProfile {
  std::string name = "phone";
  int pixelWidth = 640;
  int pixelHeight = 960;
  double topInset = 0;     // safe-area insets, device pixels
  double bottomInset = 0;
  double leftInset = 0;
  double rightInset = 0;
  std::string platformName = "Linux";  // system.getInfo("platformName")
  std::string platform = "linux";      // the running system, lower case
  std::string platformVersion = "";    // system.getInfo("platformVersion"), e.g. "10" or "4.4.2"
  std::string buildPlatform = "linux"; // the system the app was built for
  std::string environment = "simulator";
  std::string model = "Zorvel Phone";
  std::string architecture = "x86_64";
  std::string targetAppStore = "none";
  double androidDisplayWidthInches = 0;  // 0: absent
  double androidDisplayHeightInches = 0;
};

// The profiles `--device` can name; the first is the default. "android", "ios", "tvos" and
// "amazon" simulate those systems (their platform names, versions and stores), so the
// platform-dependent paths of the kit run on the desktop.
const std::vector<DeviceProfile>& deviceProfiles();
// Finds a profile by name; false when there is none of that name. "NAME:VERSION" picks the
// profile with another platformVersion ("android:4.1").
bool findDeviceProfile(const std::string& name, DeviceProfile& out);

struct ScreenMetrics {
  double contentWidth = 640, contentHeight = 960;
  double actualContentWidth = 640, actualContentHeight = 960;  // visible content size
  double scaleFactor = 1;  // device pixels per content unit
  double originX = 0, originY = 0;  // pixel offset of content (0,0) in the device screen
  double screenOriginX = 0, screenOriginY = 0;  // content coordinates of the screen's top left
  double safeTop = 0, safeBottom = 0, safeLeft = 0, safeRight = 0;  // content units
};

ScreenMetrics computeMetrics(const ContentConfig& cfg, int pixelWidth, int pixelHeight, const DeviceProfile& dev);

// The configuration and device in force for this run.
void setSystem(const ContentConfig& cfg, const DeviceProfile& dev);
const ContentConfig& contentConfig();
const DeviceProfile& device();
const ScreenMetrics& screen();
// Launch arguments handed to the app (a table; empty when none).
TableRef launchArgs();
void setLaunchArgs(TableRef args);

// Environment variables; empty text and false when unset.
bool getEnv(const std::string& name, std::string& out);

// Process memory in use, in kilobytes (resident set), and a collection hook (nothing to
// collect in C++, kept for the kit's measurement).
double memoryKB();

// The system-UI visibility mode last asked for (Android's "immersiveSticky", "lowProfile", ...);
// the desktop only records it. Empty until set.
void setSystemUiVisibility(const std::string& mode);
const std::string& systemUiVisibility();

}  // namespace engine
