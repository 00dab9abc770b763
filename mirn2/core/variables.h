// Screen-layout and platform globals (module mirn2/core/variables), computed from
// engine::screen() and engine::device() when the module loads; they do not follow later
// orientation changes.
//
// What the platform flags read on the desktop: it is a device simulator, so onSimulator is
// true and onDevice false; its platform name is "Linux", which is none of "iPhone OS",
// "Android", "Mac OS X", "tvOS", "Win", so oniOS, onAndroid, onOSX, onAppleTV, onWin and
// onDesktop are false; its build platform "linux" is none of the targets, so every target*
// flag is false and targetDevice true. The device flags (oniPhone..., oniPad..., onTablet)
// come from the simulated profile's pixel size.
#pragma once
#include <string>

#include "engine/platform/system.h"
#include "engine/core/value.h"

namespace mirn {

extern double unusedWidth, unusedHeight, w, h, centerX, centerY, fullw, fullh, left, top, right, bottom;
extern std::string orientationName;  // the global `orientation`: "landscape" or "portrait"
extern bool isLandscape, isPortrait;

extern bool onSimulator, onDevice, oniOS, onAndroid, onOSX, onAppleTV, onWin, onNook, onAmazon, onDesktop;
// Holds the LEANBACK_LAUNCHER field of the launch arguments when it is set; otherwise false.
extern engine::Value onAndroidTV;
extern bool targetiOS, targetAndroid, targetOSX, targetAppleTV, targetWin, targetDesktop, targetDevice;
extern bool oniPhone4, oniPhone5, oniPhone5c, oniPhone5s, oniPhone6, oniPhone6Plus, oniPhone6s,
    oniPhone6sPlus, oniPhone7, oniPhone7Plus, oniPhone8, oniPhone8Plus, oniPhoneX, oniPhone;
// In the simulator an iPad Pro is a pixel size of 2048 by 2732.
extern bool oniPadMini, oniPadAir, oniPadPro, oniPad, onAndroidTablet, onTablet;

// The layout values, computed from a content size as the globals are: unusedWidth and
// unusedHeight unrounded, centerX and centerY unrounded, the rest rounded half up.
struct Layout {
  double unusedWidth = 0, unusedHeight = 0, w = 0, h = 0, centerX = 0, centerY = 0, fullw = 0, fullh = 0,
         left = 0, top = 0, right = 0, bottom = 0;
};
Layout layoutOf(const engine::ScreenMetrics& s);
// The layout globals as they stand.
Layout currentLayout();

// Computes every global from the current system (the module's load does this once; tests
// call it again after engine::setSystem).
void computeVariables();

}  // namespace mirn
