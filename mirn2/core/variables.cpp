// Layout and platform globals from the engine's screen metrics and device profile.
#include "mirn2/core/variables.h"

#include <cmath>
#include <tuple>

#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/functions.h"
#include "mirn2/loadMIRN.h"

namespace mirn {

using engine::Value;

// Fills a set of namespace-level variables from the screen metrics and the device profile, then
// hands them by name to setGlobal. computeVariables drives the whole path: layoutOf works out the
// sizes, a tuple assignment moves them into the variables, the platform and device flags are
// derived from the profile, and publish runs last. The names outside see the values as they stood
// at that publish, so a later write to one of the C++ variables needs another publish to reach
// them.
double unusedWidth = 0, unusedHeight = 0, w = 0, h = 0, centerX = 0, centerY = 0, fullw = 0, fullh = 0,
       left = 0, top = 0, right = 0, bottom = 0;
std::string orientationName = "portrait";
bool isLandscape = false, isPortrait = false;
bool onSimulator = false, onDevice = false, oniOS = false, onAndroid = false, onOSX = false, onAppleTV = false,
     onWin = false, onNook = false, onAmazon = false, onDesktop = false;
Value onAndroidTV = Value(false);
bool targetiOS = false, targetAndroid = false, targetOSX = false, targetAppleTV = false, targetWin = false,
     targetDesktop = false, targetDevice = false;
bool oniPhone4 = false, oniPhone5 = false, oniPhone5c = false, oniPhone5s = false, oniPhone6 = false,
     oniPhone6Plus = false, oniPhone6s = false, oniPhone6sPlus = false, oniPhone7 = false, oniPhone7Plus = false,
     oniPhone8 = false, oniPhone8Plus = false, oniPhoneX = false, oniPhone = false;
bool oniPadMini = false, oniPadAir = false, oniPadPro = false, oniPad = false, onAndroidTablet = false,
     onTablet = false;

namespace {

// A plain, case-sensitive substring test, so a piece without a comma matches a whole family:
// "iPhone4" is found in "iPhone4,1" as well as in "iPhone4,3".
bool contains(const std::string& s, const char* piece) { return s.find(piece) != std::string::npos; }

// The layout globals and a layout's fields, as tuples of references in one order.
auto layoutGlobals() {
  // The tuple holds references, so assigning to it writes the globals themselves. Its order must
  // match fieldsOf exactly: every element is a double, so a swapped pair would still compile and
  // silently mix up two values.
  return std::tie(unusedWidth, unusedHeight, w, h, centerX, centerY, fullw, fullh, left, top, right, bottom);
}
auto fieldsOf(Layout& l) {
  return std::tie(l.unusedWidth, l.unusedHeight, l.w, l.h, l.centerX, l.centerY, l.fullw, l.fullh, l.left, l.top,
                  l.right, l.bottom);
}

void publish() {
  // This list is kept by hand: a new global stays invisible by name until it is added here. The
  // text in orientationName goes out under the different name "orientation".
  std::pair<const char*, Value> all[] = {
      {"unusedWidth", unusedWidth}, {"unusedHeight", unusedHeight}, {"w", w}, {"h", h},
      {"centerX", centerX}, {"centerY", centerY}, {"fullw", fullw}, {"fullh", fullh}, {"left", left},
      {"top", top}, {"right", right}, {"bottom", bottom}, {"orientation", orientationName},
      {"isLandscape", isLandscape}, {"isPortrait", isPortrait}, {"onSimulator", onSimulator},
      {"onDevice", onDevice}, {"oniOS", oniOS}, {"onAndroid", onAndroid}, {"onOSX", onOSX},
      {"onAppleTV", onAppleTV}, {"onWin", onWin}, {"onAndroidTV", onAndroidTV}, {"onNook", onNook},
      {"onAmazon", onAmazon}, {"onDesktop", onDesktop}, {"targetiOS", targetiOS},
      {"targetAndroid", targetAndroid}, {"targetOSX", targetOSX}, {"targetAppleTV", targetAppleTV},
      {"targetWin", targetWin}, {"targetDesktop", targetDesktop}, {"targetDevice", targetDevice},
      {"oniPhone4", oniPhone4}, {"oniPhone5", oniPhone5}, {"oniPhone5c", oniPhone5c},
      {"oniPhone5s", oniPhone5s}, {"oniPhone6", oniPhone6}, {"oniPhone6Plus", oniPhone6Plus},
      {"oniPhone6s", oniPhone6s}, {"oniPhone6sPlus", oniPhone6sPlus}, {"oniPhone7", oniPhone7},
      {"oniPhone7Plus", oniPhone7Plus}, {"oniPhone8", oniPhone8}, {"oniPhone8Plus", oniPhone8Plus},
      {"oniPhoneX", oniPhoneX}, {"oniPhone", oniPhone}, {"oniPadMini", oniPadMini},
      {"oniPadAir", oniPadAir}, {"oniPadPro", oniPadPro}, {"oniPad", oniPad},
      {"onAndroidTablet", onAndroidTablet}, {"onTablet", onTablet}};
  for (auto& [n, v] : all) setGlobal(n, v);
}

}  // namespace

Layout layoutOf(const engine::ScreenMetrics& s) {
  Layout l;
  // Content 320 wide on a visible width of 360 leaves unusedWidth 40; with the content starting at
  // 0, half goes to each side, so left is -20 and right is 340, while centerX stays 160.
  l.unusedWidth = s.actualContentWidth - s.contentWidth;
  l.unusedHeight = s.actualContentHeight - s.contentHeight;
  l.w = round(s.contentWidth);
  l.h = round(s.contentHeight);
  l.centerX = s.contentWidth / 2;
  l.centerY = s.contentHeight / 2;
  l.fullw = round(s.actualContentWidth);
  l.fullh = round(s.actualContentHeight);
  l.left = round(-l.unusedWidth / 2);
  l.top = round(-l.unusedHeight / 2);
  l.right = round(s.contentWidth + l.unusedWidth / 2);
  l.bottom = round(s.contentHeight + l.unusedHeight / 2);
  return l;
}

Layout currentLayout() {
  Layout l;
  // Assigning through the tuple of references writes into the fields of l, which is then returned
  // as a snapshot.
  fieldsOf(l) = layoutGlobals();
  return l;
}

// The order matters: the layout is stored before the orientation reads w and h, and the model
// flags are set before oniPhone, oniPad and onTablet combine them.
void computeVariables() {
  const auto& s = engine::screen();
  const auto& d = engine::device();

  Layout l = layoutOf(s);
  layoutGlobals() = fieldsOf(l);
  // With w equal to h the name is "portrait", yet isLandscape and isPortrait are both false,
  // because each of them needs a strict inequality.
  orientationName = w > h ? "landscape" : "portrait";
  isLandscape = w > h;
  isPortrait = h > w;

  onSimulator = d.environment == "simulator";
  onDevice = d.environment == "device";
  oniOS = d.platformName == "iPhone OS";
  onAndroid = d.platformName == "Android";
  onOSX = d.platformName == "Mac OS X";
  onAppleTV = d.platformName == "tvOS";
  onWin = d.platformName == "Win";
  // Reset first, because the block below assigns only when it finds a truthy value; without this a
  // repeated call could keep the result of an earlier one.
  onAndroidTV = Value(false);
  {
    Value v = Value(kit()->get("launchArgs"));
    // Walks down four nested tables. The first step that does not find a table turns v into nil,
    // and the remaining steps keep it nil, so incomplete launch arguments need no separate checks.
    for (const char* k : {"android", "intent", "category", "LEANBACK_LAUNCHER"}) v = v.isTable() ? v.get(k) : Value();
    if (v.truthy()) onAndroidTV = v;
  }
  onNook = d.targetAppStore == "nook";
  // A model name containing "Fire" is enough, whatever the target store says.
  onAmazon = d.targetAppStore == "amazon" || contains(d.model, "Fire");
  onDesktop = onOSX || onWin;
  targetiOS = d.buildPlatform == "ios";
  targetAndroid = d.buildPlatform == "android";
  targetOSX = d.buildPlatform == "macos";
  targetAppleTV = d.buildPlatform == "tvos";
  targetWin = d.buildPlatform == "win32";
  targetDesktop = targetOSX || targetWin;
  targetDevice = !targetDesktop;

  // A device is identified by its architecture string, anything else by its pixel size. Both
  // branches assign the same set of flags, so a repeated call leaves none stale; a flag added to
  // one branch has to be added to the other.
  if (onDevice) {
    const std::string& a = d.architecture;
    oniPhone4 = contains(a, "iPhone4");
    oniPhone5 = contains(a, "iPhone5,1") || contains(a, "iPhone5,2");
    oniPhone5c = contains(a, "iPhone5,3") || contains(a, "iPhone5,4");
    oniPhone5s = contains(a, "iPhone6");
    // Architecture numbers run apart from model names: "iPhone7,2" sets oniPhone6, whereas
    // oniPhone7 waits for "iPhone9,1" or "iPhone9,3". The part after the comma is needed to
    // separate models that share a family number.
    oniPhone6 = contains(a, "iPhone7,2");
    oniPhone6Plus = contains(a, "iPhone7,1");
    oniPhone6s = contains(a, "iPhone8,1");
    oniPhone6sPlus = contains(a, "iPhone8,2");
    oniPhone7 = contains(a, "iPhone9,1") || contains(a, "iPhone9,3");
    oniPhone7Plus = contains(a, "iPhone9,2") || contains(a, "iPhone9,4");
    oniPhone8 = contains(a, "iPhone10,1") || contains(a, "iPhone10,4");
    oniPhone8Plus = contains(a, "iPhone10,2") || contains(a, "iPhone10,5");
    oniPhoneX = contains(a, "iPhone10,3") || contains(a, "iPhone10,6");
    // Mini and Air are not told apart on a device; such a tablet shows up through oniPad alone.
    oniPadMini = false;
    oniPadAir = false;
    oniPadPro = contains(a, "iPad6,7") || contains(a, "iPad6,8");
    oniPad = contains(a, "iPad");
    // One side longer than 5 inches is enough; exactly 5 does not count.
    onAndroidTablet = d.androidDisplayWidthInches > 5 || d.androidDisplayHeightInches > 5;
    onTablet = onAndroidTablet || oniPad;
  } else {
    // The visible size in device pixels, matched in either orientation.
    double pw = round(s.actualContentWidth * s.scaleFactor), ph = round(s.actualContentHeight * s.scaleFactor);
    // Exact comparison of doubles works here because pw and ph have been rounded to whole numbers.
    auto is = [&](double a, double b) { return (pw == a && ph == b) || (pw == b && ph == a); };
    oniPhone4 = is(640, 960);
    oniPhone5 = is(640, 1136);
    // Pixel size does not single out these models, so they stay false: a 640 by 1136 screen
    // reports oniPhone5 and not oniPhone5s.
    oniPhone5c = oniPhone5s = oniPhone6s = oniPhone6sPlus = false;
    oniPhone7 = oniPhone7Plus = oniPhone8 = oniPhone8Plus = false;
    oniPhone6 = is(740, 1334);
    oniPhone6Plus = is(1080, 1920);
    oniPhoneX = is(1125, 2436);
    oniPadMini = is(768, 1024);
    oniPadAir = is(1536, 2048);
    oniPadPro = is(2048, 2732);
    // The test on pw avoids dividing by zero, and a ratio of 0 matches no tablet. Four decimals
    // let 1024 / 768 = 1.33333... equal the 1.3333 compared below.
    double ratio = pw > 0 ? round(ph / pw, 4) : 0;
    // Any 4:3 screen counts as an iPad in either orientation. The Pro needs its own term, since
    // 2732 / 2048 rounds to 1.334 and misses the ratio test.
    oniPad = oniPadMini || oniPadAir || oniPadPro || ratio == 0.75 || ratio == 1.3333;
    onAndroidTablet = false;
    onTablet = oniPadMini || oniPad || oniPadPro || onAndroidTablet;
  }
  // A phone matching none of the model tests leaves this false, so a new model flag must be joined
  // in here too.
  oniPhone = oniPhone4 || oniPhone5 || oniPhone5c || oniPhone5s || oniPhone6 || oniPhone6Plus || oniPhone6s ||
             oniPhone6sPlus || oniPhone7 || oniPhone7Plus || oniPhone8 || oniPhone8Plus || oniPhoneX;
  publish();
}

namespace {
const bool reg = engine::registerModule("mirn2/core/variables", [] {
  computeVariables();
  return Value(true);
});
}  // namespace

}  // namespace mirn
