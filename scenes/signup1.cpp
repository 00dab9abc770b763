// Sign-up page 1.
#include "scenes/signup1.h"

#include "engine/core/log.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/serverWorks.h"
#include "scripts/zorvelAPI.h"

namespace zv::signup {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

// Builds the first sign-up form, keeps its entries in the shared `sign_up` record and holds Next
// disabled until a check run on every frame passes. Each showing makes the controls anew from the
// record, so entries outlast the page's objects. Field and radio callbacks only write the record;
// check() reads it back and sets the tick marks and Next, so a callback never has to update them.
// The layer set is rebuilt before anything is placed in it, and the check is attached last, once
// the controls exist. Page 2 shares record(), buildPageHead() and checkEveryFrame().
bool isValidEmail(const Value& email) {
  if (!email.isString()) return false;
  const std::string& s = email.asString();
  if (s.empty()) return false;
  size_t at = s.find('@');
  if (at == std::string::npos) return false;
  if (s.find('.', at) == std::string::npos) return false;
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t p = s.find('@', start);
    pieces.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  size_t n = pieces.size();
  if (pieces.front().empty()) --n;
  if (pieces.size() > 1 && pieces.back().empty()) --n;
  return n >= 2;
}

bool isValidPassword(const Value& password) {
  if (!password.isString()) return false;
  // The size is in bytes, not letters: four two-byte UTF-8 letters already reach 8. Lengths 8 and
  // 50 pass, 7 and 51 fail.
  size_t len = password.asString().size();
  return len >= 8 && len <= 50;
}

// Callers get the shared table itself, so a set() on the result is what both pages and the
// registration see.
TableRef record() {
  auto c = common();
  Value r = c->get("sign_up");
  if (r.isTable()) return r.table();
  auto t = Table::make();
  c->set("sign_up", t);
  return t;
}

namespace {

struct State {
  Page1Parts parts;
  screens::LayerSlot layers;
  // The state last applied to Next; check() compares against it.
  bool nextEnabled = true;
};
State& S() {
  static State s;
  return s;
}

// The order is the index order fieldInput() relies on. The list is made from the current parts at
// each call, so it follows a rebuild.
std::vector<ObjRef> fields() { return {S().parts.email, S().parts.password, S().parts.verify}; }

void setVisible(const ObjRef& o, bool v) {
  if (o && o->isValid()) o->setVisible(v);
}

// A missing value and an empty list both count as not arrived.
bool genresArrived() {
  Value g = common()->get("genres_details");
  return g.isTable() && g.table()->length() > 0;
}

void check() {
  State& s = S();
  auto r = record();
  Value email = r->get("email"), pass = r->get("password"), pass2 = r->get("password2");
  bool emailOk = isValidEmail(email);
  bool passOk = isValidPassword(pass);
  // This mark judges only that the two entries agree: "abc" typed twice shows it while the
  // password mark stays hidden, and Next still waits for passOk.
  bool verifyOk = pass.isString() && pass2.isString() && pass == pass2 && !pass.asString().empty();
  setVisible(s.parts.emailMark, emailOk);
  setVisible(s.parts.passwordMark, passOk);
  setVisible(s.parts.verifyMark, verifyOk);
  auto terms = mirn::ifc::asGroup(Value(s.parts.terms));
  bool ok = emailOk && pass.isString() && pass2.isString() && pass == pass2 && passOk && terms &&
            mirn::ifc::pressed(terms) && genresArrived();
  auto next = mirn::ifc::asGroup(Value(s.parts.next));
  // Runs every frame, so the button is touched only when the result changes.
  if (next && ok != s.nextEnabled) {
    s.nextEnabled = ok;
    if (ok)
      mirn::ifc::enable(next);
    else
      mirn::ifc::disable(next);
  }
}

// The closure keeps the index, not the field, and looks the field up when input comes. The key is
// kept as a bare pointer, so it must outlive the closure; the string literals in build() do.
// Submitting moves the focus from field 0 to 1 to 2, and after the last to none.
std::function<void(const TableRef&)> fieldInput(const char* key, int index) {
  return [key, index](const TableRef& e) {
    auto fs = fields();
    record()->set(key, screens::fieldText(fs[index]));
    if (e->get("phase").asString() == "submitted")
      screens::focusNextLater(index + 1 < static_cast<int>(fs.size()) ? fs[index + 1] : nullptr);
  };
}

Value onEnded(std::function<void()> action) {
  return Value(engine::fn([action](const Args& a) {
    if (!a.empty() && a[0].get("phase").asString() == "ended") action();
    return true;
  }));
}

void build(const TableRef& screen) {
  State& s = S();
  auto r = record();
  Page1Parts& p = s.parts;
  p = Page1Parts{};
  // A new button starts enabled, and the flag has to agree: were it still false from an earlier
  // showing, check() would see no change on an invalid form and leave Next enabled.
  s.nextEnabled = true;

  PageHead head =
      buildPageHead(s.layers, screen, {"background", "content", "overlay"}, "Create Account", "scenes/login");
  auto content = head.content;
  p.back = head.back;
  p.logo = head.logo;
  double titleCentre = head.titleCentre;

  const char* keys[] = {"email", "password", "password2"};
  const char* holders[] = {"email", "password", "verify password"};
  ObjRef* fieldSlots[] = {&p.email, &p.password, &p.verify};
  ObjRef* markSlots[] = {&p.emailMark, &p.passwordMark, &p.verifyMark};
  double y = titleCentre + 60;
  for (int i = 0; i < 3; ++i) {
    Value v = r->get(keys[i]);
    *fieldSlots[i] = screens::makeField(content,
                                        {.x = mirn::centerX, .y = y, .placeholder = holders[i],
                                         .inputType = i == 0 ? "email" : "default", .secure = i > 0,
                                         .text = v.isString() ? v.asString() : std::string()},
                                        fieldInput(keys[i], i));
    *markSlots[i] = mirn::display::newImageRect(content, mirn::centerX + 250 + 30, y, "images/harness/yes.png",
                                                Table::make({{"w", 30}, {"h", 30}, {"fill", mirn::_G_}}));
    setVisible(*markSlots[i], false);
    // y stays on the last field after the loop: the fields lie 60, 140 and 220 below the title's
    // centre, and the radio row 80 further, at 300.
    if (i < 2) y += 80;
  }

  double radioY = y + 80;
  auto radios = engine::newGroup(content);
  auto radioParams = [](double dx) {
    return Table::make({{"labelOffset", Table::list({dx, 0})},
                        {"labelColor", screens::appColor("grey2")},
                        {"labelSize", 28}});
  };
  auto onRadio = [](bool artist) {
    return Value(engine::fn([artist](const Args& a) {
      auto btn = a.empty() ? nullptr : mirn::ifc::asGroup(a[0].get("target"));
      // Only a pressed button writes, so a call for the one being released cannot overwrite the
      // new choice.
      if (btn && mirn::ifc::pressed(btn)) record()->set("artist", artist);
      return false;
    }));
  };
  p.artist = mirn::ifc::presetRadio(radios, "zorvel_rememberme", mirn::centerX - 100, radioY, 40, 40, "Artist",
                                    onRadio(true), radioParams(60));
  p.fan = mirn::ifc::presetRadio(radios, "zorvel_rememberme", mirn::centerX + 50, radioY, 40, 40, "Fan",
                                 onRadio(false), radioParams(55));
  // The buttons are new at each showing, so the stored choice has to be pressed again.
  ObjRef initial = r->get("artist").asBool() ? p.artist : p.fan;
  if (initial) mirn::ifc::toggle(mirn::ifc::asGroup(Value(initial)), true);
  // Stays hidden until didShow hands the group to showControlsLater(); the terms toggle below does
  // the same.
  setVisible(radios, false);

  double termsY = radioY + 60;
  double termsX = mirn::centerX - 200;
  p.terms = mirn::ifc::presetToggle(content, "zorvel_rememberme", termsX, termsY, 30, 30,
                                    "I have read and agree to the", Value(engine::fn([](const Args& a) {
                                      auto btn = a.empty() ? nullptr : mirn::ifc::asGroup(a[0].get("target"));
                                      // Kept only to restore the toggle at the next build; check()
                                      // asks the button itself.
                                      common()->set("readTNC", btn && mirn::ifc::pressed(btn));
                                      return false;
                                    })),
                                    // The narrower regular face keeps the line clear of the box and
                                    // of "Terms of Use" at the same offsets.
                                    Table::make({{"labelOffset", Table::list({160, 0})},
                                                 {"labelColor", screens::appColor("grey2")},
                                                 {"labelSize", 22}, {"labelFont", screens::fontN()}}));
  if (p.terms && common()->get("readTNC").truthy()) mirn::ifc::toggle(mirn::ifc::asGroup(Value(p.terms)), true);
  setVisible(p.terms, false);
  p.termsLink =
      screens::label(content, "Terms of Use", termsX + 360, termsY, screens::fontB(), 20, screens::appColor("grey2"));
  if (p.termsLink) {
    mirn::misc::easyUnderline(p.termsLink, screens::appColor("grey2"), 2, 0, -4);
    p.termsLink->addEventListener("touch", onEnded([] {
                                    screens::doWebPopup(S().layers.layer("overlay"), persisted::tncFile,
                                                        screens::kTermsTitle, fields());
                                  }));
  }

  p.next = mirn::ifc::presetPush(content, "zorvel_signup", mirn::centerX, termsY + 80, 385 * 0.8, 98 * 0.8, "Next",
                                 Value(engine::fn([] {
                                   // No test of the entries here: check() keeps Next disabled
                                   // while they are not valid.
                                   screens::goForward("scenes/signup2");
                                   return false;
                                 })));
  p.radios = radios;

  // Must come last, since it runs check() at once on the marks and buttons made above.
  checkEveryFrame(s.layers.layers(), check);
}

screens::Methods methods() {
  screens::Methods m;
  m.create = [](const TableRef&, const TableRef&) {
    record();
    // Asked for before the first showing, so the reply can arrive while the form is being filled
    // in.
    zorvelAPI::getGenres();
  };
  m.willShow = [](const TableRef& screen, const TableRef&) {
    busy::hide();
    serverWorks::stopAllMusic();
    common()->set("curSongID", Value());
    build(screen);
  };
  m.didShow = [](const TableRef&, const TableRef&) {
    auto& p = S().parts;
    screens::showControlsLater({p.logo, p.radios, p.terms}, fields());
  };
  m.willHide = [](const TableRef&, const TableRef&) { screens::setFocus(nullptr); };
  // The focus is released while the fields still exist; didHide removes them.
  m.didHide = [](const TableRef&, const TableRef&) {
    screens::closeWebPopup();
    auto fs = fields();
    screens::removeFields(fs);
  };
  m.destroy = [](const TableRef&, const TableRef&) {
    // The state is static and outlives the scene, so its references are dropped here.
    S().parts = Page1Parts{};
    S().layers = screens::LayerSlot{};
  };
  return m;
}

// Exists for its initializer, which registers the scene during static initialization.
const bool registered = screens::registerScreen("scenes/signup1", methods);

}  // namespace

PageHead buildPageHead(screens::LayerSlot& layers, const TableRef& screen, const std::vector<std::string>& names,
                       const std::string& title, const std::string& backTo) {
  PageHead h;
  // Comes first: the layers fetched below belong to the new set.
  layers.rebuild(screens::viewOf(screen), names);
  auto content = layers.layer("content");
  h.content = content;
  screens::coverBackdrop(layers.layer("background"), "images/game/selectsong.png");
  screens::HeaderBand hb = screens::headerBand(content, "Sign Up", {.secondShadow = true});
  h.back = screens::backButton(content, hb.centreY, [backTo] {
    screens::goBack(backTo);
    return false;
  });
  double logoY = (mirn::top + mirn::centerY) / 2;
  h.logo = mirn::display::newImageRect(content, mirn::centerX, logoY, "images/game/logo.png",
                                       Table::make({{"w", 803}, {"h", 522}, {"xScale", 0.375}, {"yScale", 0.375}}));
  setVisible(h.logo, false);
  // The scaled logo is 522 * 0.375 = 195.75 high, so the title's top lies 97.875 + 20 = 117.875
  // below the logo's centre.
  double titleY = logoY + 522 * 0.375 / 2 + 20;
  auto label = screens::label(content, title, mirn::centerX, titleY, screens::fontB(), 24, mirn::_K_, 0.5, 0);
  // Without a label, 12 stands in, half of the font size 24.
  h.titleCentre = titleY + (label ? label->height() / 2 : 12);
  return h;
}

void checkEveryFrame(const engine::GroupRef& layers, void (*check)()) {
  // The checks go with the layer set, so a second showing gives exactly one set of them.
  layers->set("enterFrame", Value(engine::fn([check](const Args& a) {
                if (!a.empty() && mirn::autoIgnore("enterFrame", a[0])) return;
                check();
              })));
  mirn::listen("enterFrame", Value(ObjRef(layers)));
  // The first run does not wait for a frame, so the page starts with its buttons in the right
  // state.
  check();
}

const Page1Parts& page1() { return S().parts; }

}  // namespace zv::signup
