// Sign-up page 1 (scene "scenes/signup1", "Create Account"): e-mail, password twice, artist or
// fan, and the agreement to the terms, kept in `sign_up` / `readTNC` of the shared state. Next
// (to page 2) is enabled only while all of it is valid and the service's genres have arrived;
// create asks for them once.
#pragma once
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"
#include "scripts/screens.h"

namespace zv::signup {

// The e-mail test: present, an "@", a "." after the first "@", and at least two pieces when
// split at "@" (an empty piece before a leading or after a trailing "@" does not count).
bool isValidEmail(const engine::Value& email);
// A password of 8 to 50 bytes.
bool isValidPassword(const engine::Value& password);

// The form record `sign_up` of the shared state, made empty when absent.
engine::TableRef record();

struct Page1Parts {
  engine::ObjRef email, password, verify, emailMark, passwordMark, verifyMark, artist, fan, terms, termsLink, next,
      logo, back, radios;
};
const Page1Parts& page1();

// What both pages open with: their layer set (names; "background" and "content" among them)
// rebuilt on the screen's view, the backdrop, the "Sign Up" band with a back button to backTo,
// the logo (hidden until the page has shown) and the page's title under it, whose centre line
// the page's first field goes below.
struct PageHead {
  engine::GroupRef content;
  engine::ObjRef back, logo;
  double titleCentre = 0;
};
PageHead buildPageHead(screens::LayerSlot& layers, const engine::TableRef& screen,
                       const std::vector<std::string>& names, const std::string& title, const std::string& backTo);
// Runs check now and on every frame while layers (the page's layer set) lives, so a second
// showing gives exactly one set of checks.
void checkEveryFrame(const engine::GroupRef& layers, void (*check)());

}  // namespace zv::signup
