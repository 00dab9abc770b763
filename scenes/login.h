// The log-in screen (scene "scenes/login"): the service account's e-mail and password, Remember
// me, Log In, Skip (where enabled), "Sign up now" and the saved terms and privacy pages. Built
// once, in create, and kept; each showing makes the hidden controls visible again (logo and
// Remember me one frame after willShow, the fields 100 ms later).
//
// The e-mail is remembered in "settings.json" (`lastUser`) only while Remember me is on; the
// password is never stored.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::login {

// The screen's parts, for tests and tools (nullptr before create).
struct Parts {
  engine::ObjRef emailField, passwordField, logo, rememberMe, loginButton, skipButton, signUpArea, termsLabel,
      privacyLabel;
};
const Parts& parts();

}  // namespace zv::login
