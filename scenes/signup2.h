// Sign-up page 2 (scene "scenes/signup2", "Profile"): name, city, up to three genres from the
// service's list and a state, then Submit, which registers the account. On success an alert
// offers "Log In" with the new e-mail and password; the password then leaves the shared state.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::signup {

// The fifty states, {id, name}, ids 1 to 50 in alphabetical order.
engine::TableRef stateList();

struct Page2Parts {
  engine::ObjRef name, city, genre1, genre2, genre3, state, submit, logo, back;
};
const Page2Parts& page2();
// The open picker's scroller and its choices (nullptr / empty when no picker is open).
engine::ObjRef pickerScroller();
engine::TableRef pickerChoices();

}  // namespace zv::signup
