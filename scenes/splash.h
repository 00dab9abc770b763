// The splash screen (scene "scenes/splash"): the splash picture, centred and cover-fit, shown
// while the first access token is fetched. The token chain leaves it for the log-in screen; with
// `allowSplashTouch` a touch on the picture does so too (cross-fade).
#pragma once
#include "engine/core/value.h"

namespace zv::splash {

// The screen's table of handler methods (nullptr before its first visit).
engine::TableRef screen();

}  // namespace zv::splash
