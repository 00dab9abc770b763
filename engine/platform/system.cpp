// The simulated device: its profile (screen, platform, version), system info and the
// settings the app reads from the environment.
#include "engine/platform/system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

// Holds one process-wide record of the simulated device: content configuration, device profile,
// the screen metrics worked out from both, and the launch arguments. A start-up path would look a
// profile up by name, pass it to setSystem, and read the results back through the small accessors.
// The metrics are computed when the system is set, not on each read, so a changed configuration or
// device has to go through setSystem to take effect.
const std::vector<DeviceProfile>& deviceProfiles() {
  static const std::vector<DeviceProfile> profiles = [] {
    std::vector<DeviceProfile> v;
    DeviceProfile p;  // the default 640 by 960 phone
    v.push_back(p);
    p = {};
    p.name = "tall-phone";
    p.pixelWidth = 640; p.pixelHeight = 1136; p.model = "Zorvel Phone Tall";
    v.push_back(p);
    p = {};
    p.name = "notch-phone";
    p.pixelWidth = 1125; p.pixelHeight = 2436; p.topInset = 132; p.bottomInset = 102;
    p.model = "Zorvel Phone X";
    v.push_back(p);
    p = {};
    p.name = "hd-phone";
    p.pixelWidth = 1080; p.pixelHeight = 1920; p.model = "Zorvel Phone HD";
    v.push_back(p);
    p = {};
    p.name = "tablet";
    p.pixelWidth = 1536; p.pixelHeight = 2048; p.model = "Zorvel Tablet";
    v.push_back(p);
    p = {};
    p.name = "small-tablet";
    p.pixelWidth = 768; p.pixelHeight = 1024; p.model = "Zorvel Tablet Mini";
    v.push_back(p);
    // Other systems, simulated: same screen as the default phone.
    p = {};
    p.name = "android";
    p.platformName = "Android"; p.platform = "android"; p.buildPlatform = "android";
    p.platformVersion = "10"; p.model = "Zorvel Android"; p.architecture = "arm64-v8a";
    p.targetAppStore = "google";
    v.push_back(p);
    // No reset here: this profile starts from the android one and keeps its platform, build
    // platform and architecture. A field added to android above reaches this profile too.
    p.name = "amazon";
    p.platformVersion = "9"; p.model = "Zorvel Fire"; p.targetAppStore = "amazon";
    v.push_back(p);
    p = {};
    p.name = "ios";
    p.platformName = "iPhone OS"; p.platform = "ios"; p.buildPlatform = "ios";
    p.platformVersion = "14.2"; p.model = "Zorvel iPhone"; p.architecture = "arm64";
    p.targetAppStore = "apple";
    v.push_back(p);
    // Built on the ios profile without a reset, so version 14.2, the arm64 architecture and the
    // apple store carry over.
    p.name = "tvos";
    p.platformName = "tvOS"; p.platform = "tvos"; p.buildPlatform = "tvos";
    p.model = "Zorvel TV";
    v.push_back(p);
    return v;
  }();
  return profiles;
}

// Splits at the first colon: "android:4.1" copies the android profile and sets its version to 4.1,
// while "android:" is refused. On false, out is left untouched.
bool findDeviceProfile(const std::string& nameIn, DeviceProfile& out) {
  std::string name = nameIn, version;
  if (auto colon = nameIn.find(':'); colon != std::string::npos) {
    name = nameIn.substr(0, colon);
    version = nameIn.substr(colon + 1);
    if (version.empty()) return false;
  }
  for (auto& p : deviceProfiles())
    if (p.name == name) {
      out = p;
      if (!version.empty()) out.platformVersion = version;
      return true;
    }
  return false;
}

ScreenMetrics computeMetrics(const ContentConfig& cfg, int pw, int ph, const DeviceProfile& dev) {
  ScreenMetrics m;
  m.contentWidth = cfg.width;
  m.contentHeight = cfg.height;
  // Sizes of zero or less would divide by zero below; the result then keeps scale 1 and zero
  // offsets.
  if (pw <= 0 || ph <= 0 || cfg.width <= 0 || cfg.height <= 0) return m;
  double sx = pw / cfg.width, sy = ph / cfg.height;
  double s = cfg.scale == "zoomEven" ? std::max(sx, sy) : std::min(sx, sy);
  m.scaleFactor = s;
  m.actualContentWidth = pw / s;
  m.actualContentHeight = ph / s;
  m.originX = (pw - cfg.width * s) / 2;
  m.originY = (ph - cfg.height * s) / 2;
  m.screenOriginX = -(m.actualContentWidth - cfg.width) / 2;
  m.screenOriginY = -(m.actualContentHeight - cfg.height) / 2;
  m.safeTop = dev.topInset / s;
  m.safeBottom = dev.bottomInset / s;
  m.safeLeft = dev.leftInset / s;
  m.safeRight = dev.rightInset / s;
  return m;
}

namespace {
struct SystemState {
  ContentConfig cfg;
  DeviceProfile dev;
  ScreenMetrics metrics = computeMetrics(ContentConfig{}, 640, 960, DeviceProfile{});
  TableRef args = Table::make();
};
SystemState& S() {
  static SystemState s;
  return s;
}
}  // namespace

void setSystem(const ContentConfig& cfg, const DeviceProfile& dev) {
  S().cfg = cfg;
  S().dev = dev;
  S().metrics = computeMetrics(cfg, dev.pixelWidth, dev.pixelHeight, dev);
}

const ContentConfig& contentConfig() { return S().cfg; }
const DeviceProfile& device() { return S().dev; }
const ScreenMetrics& screen() { return S().metrics; }
TableRef launchArgs() { return S().args; }
void setLaunchArgs(TableRef args) { S().args = args ? args : Table::make(); }

// A variable set to empty text returns true, unlike an unset one, so callers that need a value
// must also test for emptiness.
bool getEnv(const std::string& name, std::string& out) {
  const char* v = std::getenv(name.c_str());
  if (!v) {
    out.clear();
    return false;
  }
  out = v;
  return true;
}

namespace {
std::string& uiVisibility() {
  static std::string v;
  return v;
}
}  // namespace
void setSystemUiVisibility(const std::string& mode) { uiVisibility() = mode; }
const std::string& systemUiVisibility() { return uiVisibility(); }

double memoryKB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  if (n != 2) return 0;
  return resident * 4.0;
}

}  // namespace engine
