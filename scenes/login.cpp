// The log-in screen.
#include "scenes/login.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/ui/scene.h"
#include "engine/ui/textfield.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "mirn2/extras/persist.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/serverWorks.h"
#include "mirn2/core/extensions/timer.h"

namespace zv::login {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Builds the log-in form once, on create, and afterwards mostly switches its visibility as the
// screen shows, hides or waits for a log-in. The controls sit in one static State that the
// callbacks read when they run. Log In either passes the fields' text to serverWorks behind the
// busy display or, with the server switched off, goes straight to the song list. The
// "onRetryLogin" event brings a hidden form back. Skip and sign-up hide the text fields and then
// change scene.
constexpr const char* kSkipMessage =
    "You can skip logging in and still play the game, but you won't get to listen to your favorite artists' music "
    "and your play points won't help support them.";

struct State {
  Parts parts;
  screens::LayerSlot layers;
};
State& S() {
  static State s;
  return s;
}

// Read from the current parts at each call, so callbacks get the fields of the latest build; after
// destroy both entries are null.
std::vector<ObjRef> fields() { return {S().parts.emailField, S().parts.passwordField}; }

// The toggle itself is the source here, not the settings file; a missing toggle counts as off.
bool rememberOn() {
  auto b = mirn::ifc::asGroup(Value(S().parts.rememberMe));
  return b && mirn::ifc::pressed(b);
}

std::string settingText(const char* key) {
  Value v = mirn::persist::get(persisted::settingsFile, key);
  return v.isNil() ? std::string() : v.toString();
}

void setVisible(const ObjRef& o, bool v) {
  if (o && o->isValid()) o->setVisible(v);
}

// onRetryLogin is the counterpart: whatever is hidden here has to be shown again there, or it
// stays away after a failed log-in.
void hideForm() {
  screens::setFocus(nullptr);
  setVisible(S().parts.logo, false);
  setVisible(S().parts.rememberMe, false);
  screens::setFieldsVisible(fields(), false);
}

void onEmailInput(const TableRef& e) {
  // Remembering the e-mail is what the toggle offers; with it off nothing of it is kept.
  if (rememberOn())
    mirn::persist::set(persisted::settingsFile, persisted::lastUser, screens::fieldText(S().parts.emailField));
  // Submitting the e-mail moves on to the password; submitting the password leaves no field
  // focused and does not log in by itself.
  if (e->get("phase").asString() == "submitted") screens::focusNextLater(S().parts.passwordField);
}

void onPasswordInput(const TableRef& e) {
  if (e->get("phase").asString() == "submitted") screens::focusNextLater(nullptr);
}

Value onRememberMe(const Args&) {
  bool on = rememberOn();
  // onEmailInput stores the address only on input, so switching on must save what is already
  // typed. Switching off overwrites the stored address with an empty string.
  mirn::persist::set(persisted::settingsFile, persisted::lastUser,
                     on ? screens::fieldText(S().parts.emailField) : std::string());
  mirn::persist::set(persisted::settingsFile, persisted::rememberMe, on);
  return false;
}

Value onLogin(const Args&) {
  auto c = common();
  // An earlier skip may have left this set, and the instructions screen's close button would then
  // lead back here instead of to the song list.
  c->set("noAccountMode", false);
  if (c->get("serverWorksEn").truthy()) {
    hideForm();
    busy::show();
    serverWorks::login(Value(screens::fieldText(S().parts.emailField)),
                       Value(screens::fieldText(S().parts.passwordField)));
  } else {
    screens::setFieldsVisible(fields(), false);
    screens::goForward("scenes/selectsong");
  }
  return false;
}

void reallySkip() {
  // The instructions screen reads this flag to send its close button back to the log-in screen.
  common()->set("noAccountMode", true);
  screens::setFieldsVisible(fields(), false);
  screens::goForward("scenes/instructions");
}

Value onSkip(const Args&) {
  // "Let Me Log In" carries no action, so choosing it changes nothing on the form.
  mirn::misc::easyAlert("Are You Sure?", kSkipMessage, {{"Skip Anyways", reallySkip}, {"Let Me Log In", {}}});
  return false;
}

// A touch listener that acts on the "ended" phase only and keeps the touch.
Value onEnded(std::function<void()> action) {
  return Value(engine::fn([action](const Args& a) {
    if (!a.empty() && a[0].get("phase").asString() == "ended") action();
    return true;
  }));
}

void openPage(const char* file, const char* title) {
  screens::doWebPopup(S().layers.layer("overlay"), file, title, fields());
}

// "onRetryLogin" is heard through the Log In button, so it goes when the button goes.
void onRetryLogin(const Args& a) {
  Value self = a.empty() ? Value() : a[0];
  if (mirn::autoIgnore("onRetryLogin", self)) return;
  setVisible(S().parts.logo, true);
  setVisible(S().parts.rememberMe, true);
  // The scene is checked when the timer fires, not when the event arrives, since another screen
  // may have become current within the 100 ms.
  mirn::timer::performWithDelay(100, [] {
    // A log-in started from sign-up page 2 comes back here too; the fields belong to this
    // screen and show with it, not over another one.
    if (engine::scene::getSceneName("current") == "scenes/login") screens::setFieldsVisible(fields(), true);
  });
  busy::hide();
}

void build(const TableRef& screen) {
  busy::hide();
  State& s = S();
  auto c = common();
  s.layers.rebuild(screens::viewOf(screen), {"background", "content", "overlay"});
  auto content = s.layers.layer("content");
  Parts& p = s.parts;

  screens::coverBackdrop(content, "images/game/login.png");

  double logoScale = 0.375;
  // Halfway between the screen's top and its centre. The rows below hang from the logo's scaled
  // height: with top 0 and centre 480, the logo is centred at 240 and ends at 240 + 97.875 =
  // 337.875, which puts the e-mail at 407.875, the password at 487.875 and the toggle at 567.875.
  double logoY = (mirn::top + mirn::centerY) / 2;
  p.logo = mirn::display::newImageRect(content, mirn::centerX, logoY, "images/game/logo.png",
                                       Table::make({{"w", 803}, {"h", 522}, {"xScale", logoScale}, {"yScale", logoScale}}));
  double logoBottom = logoY + 522 * logoScale / 2;
  // Starts hidden, as the toggle does; willShow passes both to showControlsLater together with the
  // fields.
  setVisible(p.logo, false);

  double emailY = logoBottom + 40 + 30;
  double passY = emailY + 80;
  std::string prefillUser, prefillPass;
  bool remember = mirn::persist::get(persisted::settingsFile, persisted::rememberMe).truthy();
  Value account = c->get("account");
  // Supplied credentials win over a remembered address and are the only source of a prefilled
  // password; remembering restores the e-mail alone.
  if (c->get("supplyCreds").truthy() && account.isTable()) {
    Value acc = account.get(c->get("curAccount"));
    prefillUser = acc.get("user").asString();
    prefillPass = acc.get("pass").asString();
  } else if (remember) {
    prefillUser = settingText(persisted::lastUser);
  }
  p.emailField = screens::makeField(content,
                                    {.x = mirn::centerX, .y = emailY, .placeholder = "email", .inputType = "email",
                                     .text = prefillUser},
                                    onEmailInput);
  p.passwordField = screens::makeField(
      content, {.x = mirn::centerX, .y = passY, .placeholder = "password", .secure = true, .text = prefillPass},
      onPasswordInput);

  double rememberY = passY + 80;
  p.rememberMe = mirn::ifc::presetToggle(content, "zorvel_rememberme", mirn::centerX - 100, rememberY, 40, 40,
                                         "Remember me", Value(engine::fn(onRememberMe)),
                                         Table::make({{"labelOffset", Table::list({135, 0})},
                                                      {"labelColor", screens::appColor("grey2")},
                                                      {"labelSize", 28}}));
  // Carries the stored choice over to the new toggle. Without it rememberOn would report off, and
  // a newly typed address would not be saved.
  if (remember && p.rememberMe) mirn::ifc::toggle(mirn::ifc::asGroup(Value(p.rememberMe)), true);
  setVisible(p.rememberMe, false);

  bool skipEn = c->get("enableSkipButton").truthy();
  double loginY = rememberY + 80;
  double loginH = 108 * 0.8;
  // Moves 100 left to make room for Skip. Log In is 343.2 wide and then ends at centre + 71.6,
  // while Skip, 193.6 wide around centre + 180, starts at centre + 83.2. Left in the middle, Log
  // In would reach centre + 171.6 and overlap it.
  p.loginButton = mirn::ifc::presetPush(content, "zorvel_login", skipEn ? mirn::centerX - 100 : mirn::centerX, loginY,
                                        429 * 0.8, loginH, "", Value(engine::fn(onLogin)));
  if (p.loginButton) {
    p.loginButton->set("onRetryLogin", Value(engine::fn(onRetryLogin)));
    mirn::listen("onRetryLogin", Value(p.loginButton));
  }
  if (skipEn)
    p.skipButton = mirn::ifc::presetPush(content, "zorvel_skip", mirn::centerX + 180, loginY, 242 * 0.8, 108 * 0.8,
                                         "", Value(engine::fn(onSkip)));

  double signUpY = loginY + loginH / 2 + 30;
  auto signUp = screens::label(content, "Sign up now", mirn::centerX, signUpY, screens::fontN(), 24, mirn::_B_);
  // A touch area as wide as the label but 40 high, easier to hit than the text; 150 stands in for
  // the width if the label could not be made.
  p.signUpArea = mirn::display::newRect(content, mirn::centerX, signUpY,
                                        Table::make({{"w", signUp ? signUp->width() : 150}, {"h", 40}}));
  if (p.signUpArea) {
    p.signUpArea->setVisible(false);
    // Needed because the rectangle is invisible and must still receive touches.
    p.signUpArea->setHitTestable(true);
    p.signUpArea->addEventListener("touch", onEnded([] {
                                     screens::setFieldsVisible(fields(), false);
                                     screens::goForward("scenes/signup1");
                                   }));
  }

  double linksY = mirn::bottom - 60;
  // Anchored at its right end, as the privacy label is at its left, so each stays 10 from the
  // bar's position whatever its text width: one ends at centre + 20, the bar is at centre + 30,
  // the other starts at centre + 40.
  p.termsLabel = screens::label(content, "Terms and Conditions", mirn::centerX + 20, linksY, screens::fontN(), 24,
                                mirn::_K_, 1);
  screens::label(content, "|", mirn::centerX + 30, linksY, screens::fontN(), 24, mirn::_K_);
  p.privacyLabel =
      screens::label(content, "Privacy Policy", mirn::centerX + 40, linksY, screens::fontN(), 24, mirn::_K_, 0);
  if (p.termsLabel)
    p.termsLabel->addEventListener("touch", onEnded([] { openPage(persisted::tncFile, screens::kTermsTitle); }));
  if (p.privacyLabel)
    p.privacyLabel->addEventListener("touch",
                                     onEnded([] { openPage(persisted::privacyFile, screens::kPrivacyTitle); }));
}

screens::Methods methods() {
  screens::Methods m;
  m.create = [](const TableRef& screen, const TableRef&) { build(screen); };
  m.willShow = [](const TableRef&, const TableRef&) {
    screens::showControlsLater({S().parts.logo, S().parts.rememberMe}, fields());
  };
  // Covers every way off the screen, including scene changes that did not start from this form's
  // own buttons.
  m.willHide = [](const TableRef&, const TableRef&) {
    screens::setFocus(nullptr);
    screens::setFieldsVisible(fields(), false);
  };
  m.destroy = [](const TableRef&, const TableRef&) {
    screens::closeWebPopup();
    // Clears skipButton as well, which build sets only when skipping is enabled; otherwise a later
    // build without it would still report the old button.
    S().parts = Parts{};
    S().layers = screens::LayerSlot{};
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/login", methods);

}  // namespace

// A reference to the live state, not a snapshot: its members become null on destroy and are filled
// again by the next create.
const Parts& parts() { return S().parts; }

}  // namespace zv::login
