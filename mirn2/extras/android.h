// Android helpers (module "mirn2/extras/android", kit field `android`): a back key that asks
// before leaving, capture of the volume keys, and the system-UI visibility mode. On any other
// system each operation does nothing.
//
//   mirn::android::captureBackButton();                 // "EXIT" / "ARE YOU SURE?" on back
//   mirn::android::captureVolumeButtons(true, up, down);  // the app's own volume steps
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::android {

// Registers a key listener for the rest of the run. The back key (down) shows the exit alert;
// "YES" runs yesCB and then asks the system to end the app, "NO" runs noCB. The volume keys
// are left to the system; every other key event is claimed.
// The system UI profile when none is given, in both faces.
inline constexpr const char* kUIProfile = "immersiveSticky";

void captureBackButton(const engine::Value& noCB = {}, const engine::Value& yesCB = {});
// Registers a key listener for the rest of the run: each volume key event (down and up) runs
// volUp or volDown and is claimed when block is true; every other key event is claimed.
void captureVolumeButtons(bool block = true, const engine::Value& volUp = {}, const engine::Value& volDown = {});
// The mode asked for from Android 4.4 on; below it, "lowProfile". A version that does not read
// as a number counts as new enough.
void easyAndroidUIVisibility(const std::string& profile = kUIProfile);

}  // namespace mirn::android
