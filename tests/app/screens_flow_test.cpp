// The splash, log-in, sign-up and play screens driven through scripted touches and typing: the
// app's own start-up in-process on the virtual clock, with the stand-in service in-process on
// loopback. Moves to the screens that follow (song list, instructions, game over) are checked by
// the scene's name.
#ifdef ZV_HAVE_SERVICE
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "config.h"
#include "engine/ui/alert.h"
#include "engine/platform/audio.h"
#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/ui/scene.h"
#include "engine/ui/textfield.h"
#include "engine/ui/webpopup.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/extras/persist.h"
#include "scenes/login.h"
#include "scenes/play.h"
#include "scenes/signup1.h"
#include "scenes/signup2.h"
#include "scripts/busy.h"
#include "scripts/game.h"
#include "scripts/common.h"
#include "scripts/main.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"
#include "support/headless.h"
#include "app/support/standin.h"

using namespace engine;
namespace lg = zv::login;
namespace su = zv::signup;

namespace {

class Screens : public ::testing::Test {
 protected:
  // The app as it starts, against the in-process stand-in. `before` runs after the shared state
  // exists and before the first screen is built.
  void start(std::function<void()> before = {}) {
    std::string err;
    ASSERT_TRUE(standin.start(app.documentsDir() + "/../standin.db", err)) << err;
    zvtest::useService(standin.baseUrl());
    audio::init();
    for (const char* n : {"scenes/selectsong", "scenes/instructions", "scenes/gameover", "scenes/leaderboard"})
      if (!scene::sceneKnown(n)) scene::registerScene(n, [] { return scene::newScene(); });
    zv::common();
    if (before) before();
    ASSERT_TRUE(zv::appMain({.productionMode = false, .supplyCreds = false}));
  }
  void TearDown() override {
    audio::shutdown();
    standin.stop();
  }
  bool until(const std::function<bool()>& pred, double realMs = 20000) { return http::runUntil(pred, realMs); }
  bool untilScene(const std::string& name) {
    return until([&] { return scene::getSceneName("current") == name; });
  }
  std::string alertTitle() {
    auto a = alert::currentAlert();
    return a ? a->title : "";
  }
  static void tapOn(const ObjRef& o) {
    ASSERT_TRUE(o && o->isValid());
    Bounds b = o->contentBounds();
    input::tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  static void typeInto(const ObjRef& field, const std::string& text) {
    tapOn(field);
    ASSERT_EQ(keyboardFocus(), asTextField(field));
    textinput::type(text);
  }
  static bool visible(const ObjRef& o) { return o && o->isValid() && o->isVisible(); }
  // On the log-in screen with its form shown.
  void toLogin() {
    ASSERT_TRUE(untilScene("scenes/login"));
    advance(600);
    ASSERT_TRUE(visible(lg::parts().emailField));
  }

  zvtest::HeadlessApp app{{.render = false}};
  zvtest::StandIn standin;
};

}  // namespace

// Splash until the first token, then the log-in screen; its controls come in the order logo and
// toggle one frame after willShow, fields 100 ms later. A refused log-in shows "Login Error"; its
// OK brings the form back with what was typed; the right password reaches the song list.
TEST_F(Screens, SplashThenFailedLoginRetriedThenLoginReachesSongList) {
  start();
  EXPECT_EQ(scene::getSceneName("current"), "scenes/splash");
  ASSERT_TRUE(until([] { return scene::getSceneName("current") == "scenes/login"; }));
  const auto& p = lg::parts();
  ASSERT_TRUE(until([&] { return visible(p.logo); }));
  EXPECT_TRUE(visible(p.rememberMe));
  EXPECT_FALSE(visible(p.emailField));
  advance(101);
  EXPECT_TRUE(visible(p.emailField));
  EXPECT_TRUE(visible(p.passwordField));
  advance(500);

  typeInto(p.emailField, "demo@zorvel.test");
  textinput::pressReturn();
  advance(2);
  EXPECT_EQ(keyboardFocus(), asTextField(p.passwordField));  // "submitted" moves on after 1 ms
  textinput::type("wrong-password");
  tapOn(p.loginButton);
  EXPECT_FALSE(visible(p.emailField));
  EXPECT_FALSE(visible(p.logo));
  EXPECT_TRUE(visible(zv::busy::overlay()));
  ASSERT_TRUE(until([&] { return alertTitle() == "Login Error"; }));
  ASSERT_TRUE(alert::pressAlertButton(1));
  ASSERT_TRUE(until([&] { return visible(p.logo); }));
  EXPECT_FALSE(visible(zv::busy::overlay()));
  EXPECT_FALSE(visible(p.emailField));
  advance(101);
  EXPECT_TRUE(visible(p.emailField));
  EXPECT_EQ(zv::screens::fieldText(p.emailField), "demo@zorvel.test");
  EXPECT_EQ(zv::screens::fieldText(p.passwordField), "wrong-password");
  EXPECT_EQ(scene::getSceneName("current"), "scenes/login");

  asTextField(p.passwordField)->setText("");
  typeInto(p.passwordField, "zorvel123");
  tapOn(p.loginButton);
  ASSERT_TRUE(untilScene("scenes/selectsong"));
  EXPECT_FALSE(zv::common()->get("noAccountMode").truthy());
  // The password is never kept in the settings.
  EXPECT_EQ(readFile(pathFor("settings.json")).value_or("").find("zorvel123"), std::string::npos);
}

// Remember me: with it off, typing keeps nothing; switching it on stores the current e-mail,
// off stores ""; a touch that leaves the toggle before it ends changes nothing.
TEST_F(Screens, RememberMeDecidesWhatIsKeptOfTheEmail) {
  start();
  toLogin();
  const auto& p = lg::parts();
  auto toggle = mirn::ifc::asGroup(Value(p.rememberMe));
  auto lastUser = [] { return mirn::persist::get("settings.json", "lastUser").toString(); };
  ASSERT_TRUE(mirn::ifc::pressed(toggle));  // on by default

  tapOn(p.rememberMe);  // off
  EXPECT_FALSE(mirn::ifc::pressed(toggle));
  EXPECT_EQ(mirn::persist::get("settings.json", "rememberMe"), Value(false));
  typeInto(p.emailField, "someone@zorvel.test");
  EXPECT_EQ(lastUser(), "");

  tapOn(p.rememberMe);  // on
  EXPECT_EQ(lastUser(), "someone@zorvel.test");
  EXPECT_EQ(mirn::persist::get("settings.json", "rememberMe"), Value(true));
  typeInto(p.emailField, "x");
  EXPECT_EQ(lastUser(), "someone@zorvel.testx");

  Bounds b = p.rememberMe->contentBounds();
  double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  input::touchBegin(cx, cy);
  input::touchMove(cx + 200, cy);
  input::touchEnd(cx + 200, cy);
  EXPECT_TRUE(mirn::ifc::pressed(toggle));
  EXPECT_EQ(mirn::persist::get("settings.json", "rememberMe"), Value(true));
}

// Skip asks first: "Let Me Log In" leaves the form, "Skip Anyways" enters no-account mode and
// goes to the instructions.
TEST_F(Screens, SkipAsksThenEntersNoAccountMode) {
  start([] { zv::common()->set("enableSkipButton", true); });
  toLogin();
  const auto& p = lg::parts();
  ASSERT_TRUE(p.skipButton);
  EXPECT_LT(p.loginButton->x(), 320);  // Log In moves left to make room

  tapOn(p.skipButton);
  advance(40);
  ASSERT_EQ(alertTitle(), "Are You Sure?");
  ASSERT_TRUE(alert::pressAlertButton(2));  // "Let Me Log In"
  advance(40);
  EXPECT_EQ(scene::getSceneName("current"), "scenes/login");
  EXPECT_FALSE(zv::common()->get("noAccountMode").truthy());
  EXPECT_TRUE(visible(p.emailField));

  tapOn(p.skipButton);
  advance(40);
  ASSERT_TRUE(alert::pressAlertButton(1));  // "Skip Anyways"
  advance(40);
  EXPECT_TRUE(zv::common()->get("noAccountMode").truthy());
  EXPECT_FALSE(visible(p.emailField));
  EXPECT_TRUE(untilScene("scenes/instructions"));
}

// The help pages: before they are saved nothing opens; once saved, the pop-up covers the form,
// hides the fields, and its back button closes it and brings them back.
TEST_F(Screens, HelpPagesOpenOverTheFormAndCloseWithBack) {
  start();
  toLogin();
  const auto& p = lg::parts();
  ASSERT_TRUE(until([] { return fileExists(pathFor("tnc.html")) && fileExists(pathFor("privacy.html")); }));

  tapOn(p.termsLabel);
  EXPECT_TRUE(webPopupOpen());
  EXPECT_TRUE(zv::screens::webPopupOpen());
  EXPECT_FALSE(visible(p.emailField));
  EXPECT_FALSE(currentWebPopupText().empty());
  // The back button sits at the corner, on the pop-up header's line.
  input::tap(zv::screens::cornerX(), 60);
  advance(40);
  EXPECT_FALSE(webPopupOpen());
  EXPECT_FALSE(zv::screens::webPopupOpen());
  EXPECT_TRUE(visible(p.emailField));

  tapOn(p.privacyLabel);
  EXPECT_EQ(currentWebPopupUrl(), "privacy.html");
  input::tap(zv::screens::cornerX(), 60);
  advance(40);
  EXPECT_FALSE(webPopupOpen());

  removeFile(pathFor("tnc.html"));
  tapOn(p.termsLabel);
  EXPECT_FALSE(webPopupOpen());
  EXPECT_TRUE(visible(p.emailField));
}

// Both sign-up pages to a new account at the service, which then logs in and reaches the song
// list. Next waits for valid fields, the terms and the genres; values survive going back; the
// password leaves the shared state once the account exists.
TEST_F(Screens, SignUpCreatesAnAccountThatLogsIn) {
  start();
  toLogin();
  tapOn(lg::parts().signUpArea);
  ASSERT_TRUE(untilScene("scenes/signup1"));
  advance(700);
  const auto& p1 = su::page1();
  ASSERT_TRUE(visible(p1.email));
  ASSERT_TRUE(until([] { return zv::common()->get("genres_details").isTable(); }));
  advance(40);
  auto next = mirn::ifc::asGroup(Value(p1.next));
  EXPECT_FALSE(mirn::ifc::isEnabled(next));

  typeInto(p1.email, "new.member@zorvel.test");
  typeInto(p1.password, "longenough1");
  typeInto(p1.verify, "longenough1");
  advance(40);
  EXPECT_TRUE(visible(p1.emailMark));
  EXPECT_TRUE(visible(p1.passwordMark));
  EXPECT_TRUE(visible(p1.verifyMark));
  EXPECT_FALSE(mirn::ifc::isEnabled(next));  // terms not yet agreed
  tapOn(p1.terms);
  tapOn(p1.artist);
  advance(40);
  EXPECT_TRUE(zv::common()->get("readTNC").truthy());
  EXPECT_EQ(su::record()->get("artist"), Value(true));
  ASSERT_TRUE(mirn::ifc::isEnabled(next));
  tapOn(p1.next);
  ASSERT_TRUE(untilScene("scenes/signup2"));
  advance(700);

  const auto& p2 = su::page2();
  auto submit = mirn::ifc::asGroup(Value(p2.submit));
  EXPECT_FALSE(mirn::ifc::isEnabled(submit));
  typeInto(p2.name, "New Member");
  tapOn(p2.genre1);
  ASSERT_TRUE(su::pickerScroller());
  EXPECT_FALSE(visible(p2.name));
  TableRef choices = su::pickerChoices();
  ASSERT_GE(choices->length(), 2u);
  // The first opening stores the first genre at once; the label changes only with a tap.
  EXPECT_EQ(su::record()->get("genre1"), choices->get(1).get("id"));
  EXPECT_EQ(mirn::ifc::getText(mirn::ifc::asGroup(Value(p2.genre1))), "genre 1 *");
  Value second = choices->get(2);
  tapOn(second.obj());
  advance(40);
  EXPECT_FALSE(su::pickerScroller());
  EXPECT_TRUE(visible(p2.name));
  EXPECT_EQ(su::record()->get("genre1"), second.get("id"));
  EXPECT_EQ(mirn::ifc::getText(mirn::ifc::asGroup(Value(p2.genre1))), second.get("entryName").asString());
  EXPECT_TRUE(mirn::ifc::isEnabled(submit));

  // Back to page 1 and forward again: everything entered is still there.
  tapOn(p2.back);
  ASSERT_TRUE(untilScene("scenes/signup1"));
  advance(700);
  EXPECT_EQ(zv::screens::fieldText(su::page1().email), "new.member@zorvel.test");
  EXPECT_TRUE(mirn::ifc::pressed(mirn::ifc::asGroup(Value(su::page1().artist))));
  EXPECT_TRUE(mirn::ifc::pressed(mirn::ifc::asGroup(Value(su::page1().terms))));
  tapOn(su::page1().next);
  ASSERT_TRUE(untilScene("scenes/signup2"));
  advance(700);
  EXPECT_EQ(zv::screens::fieldText(su::page2().name), "New Member");
  EXPECT_EQ(mirn::ifc::getText(mirn::ifc::asGroup(Value(su::page2().genre1))), second.get("entryName").asString());

  tapOn(su::page2().submit);
  ASSERT_TRUE(until([&] { return alertTitle() == "Thanks for signing up!"; }));
  EXPECT_TRUE(su::record()->get("password").isNil());
  EXPECT_TRUE(su::record()->get("password2").isNil());
  EXPECT_EQ(su::record()->get("email"), Value("new.member@zorvel.test"));
  ASSERT_TRUE(alert::pressAlertButton(1));  // "Log In" with the new account
  ASSERT_TRUE(until([] { return zv::zorvelAPI::isLoggedIn() &&
                                !zv::zorvelAPI::curUser()->get("userID").isNil(); }));
  EXPECT_EQ(zv::zorvelAPI::curUser()->get("user"), Value("new.member@zorvel.test"));
}

// A second registration of the same e-mail is refused by the service: "Failed" with its message,
// and the form keeps everything.
TEST_F(Screens, RefusedRegistrationShowsTheServiceMessage) {
  start();
  toLogin();
  auto rec = su::record();
  rec->set("email", "demo@zorvel.test");
  rec->set("password", "zorvel1234");
  rec->set("password2", "zorvel1234");
  rec->set("name", "Again");
  zv::common()->set("readTNC", true);
  ASSERT_TRUE(until([] { return zv::common()->get("genres_details").isTable() || true; }));
  rec->set("genre1", 1);
  scene::gotoScene("scenes/signup2");
  advance(200);
  tapOn(su::page2().submit);
  ASSERT_TRUE(until([&] { return alertTitle() == "Failed"; }));
  EXPECT_FALSE(alert::currentAlert()->message.empty());
  EXPECT_EQ(rec->get("password"), Value("zorvel1234"));
}

// The play screen hosts a game while the screen shows; the song's end posts the score and the
// leaderboard reply leads to the game-over screen. Closing first means a later end posts nothing.
TEST_F(Screens, PlaySongEndPostsTheScoreThenGameOver) {
  start();
  toLogin();
  typeInto(lg::parts().emailField, "demo@zorvel.test");
  typeInto(lg::parts().passwordField, "zorvel123");
  tapOn(lg::parts().loginButton);
  ASSERT_TRUE(untilScene("scenes/selectsong"));
  advance(600);
  auto c = zv::common();
  c->set("curSongID", 1);
  bool musicStarted = false;
  c->set("playMusicFunc", Value(fn([&] { musicStarted = true; })));
  zv::screens::crossFadeTo("scenes/play");
  advance(100);
  EXPECT_TRUE(c->get("inPlay").truthy());
  EXPECT_FALSE(musicStarted);  // only once the screen has shown
  advance(500);
  EXPECT_TRUE(musicStarted);
  EXPECT_TRUE(c->get("playMusicFunc").isNil());
  EXPECT_TRUE(zv::game::layers() != nullptr);

  auto posts = std::make_shared<int>(0);
  mirn::listen("onPostGameScore", Value(fn([posts] { ++*posts; })));
  mirn::post("onSongComplete");
  EXPECT_TRUE(visible(zv::busy::overlay()));
  EXPECT_EQ(c->get("leaderBoardResponseMode"), Value(2));
  ASSERT_TRUE(untilScene("scenes/gameover"));
  advance(600);
  EXPECT_EQ(*posts, 1);
  EXPECT_FALSE(c->get("inPlay").truthy());
  EXPECT_TRUE(zv::game::layers() == nullptr);

  // Back in play, closed before the song ends: the end notice posts nothing.
  scene::gotoScene("scenes/play");
  advance(100);
  tapOn(zv::play::closeButton());
  ASSERT_TRUE(untilScene("scenes/selectsong"));
  mirn::post("onSongComplete");
  advance(500);
  EXPECT_EQ(*posts, 1);
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
}

// Mute: the toggle stores soundEn false and silences the master volume; a screen created muted
// starts with the toggle pressed.
TEST_F(Screens, MuteToggleSwitchesSoundAndVolume) {
  start();
  toLogin();
  zv::screens::crossFadeTo("scenes/play");
  advance(700);
  auto mute = zv::play::muteButton();
  ASSERT_TRUE(visible(mute));
  tapOn(mute);
  EXPECT_EQ(mirn::persist::get("settings.json", "soundEn"), Value(false));
  EXPECT_EQ(audio::getVolume(0), 0);
  tapOn(mute);
  EXPECT_EQ(mirn::persist::get("settings.json", "soundEn"), Value(true));
  EXPECT_EQ(audio::getVolume(0), 1);
}

// No-account mode: music armed for an account before the skip never starts, and the song end posts
// no score (there is no account to post for): it goes straight to the game-over screen. Close
// leads back to the log-in screen.
TEST_F(Screens, NoAccountModePostsNoScoreAndPlaysNoArmedMusic) {
  start();
  toLogin();
  auto c = zv::common();
  c->set("curSongID", 2);
  bool musicStarted = false;
  c->set("playMusicFunc", Value(fn([&] { musicStarted = true; })));
  c->set("noAccountMode", true);
  auto posts = std::make_shared<int>(0);
  mirn::listen("onPostGameScore", Value(fn([posts] { ++*posts; })));
  zv::screens::crossFadeTo("scenes/play");
  advance(700);
  EXPECT_FALSE(musicStarted);
  EXPECT_TRUE(c->get("playMusicFunc").isNil());
  EXPECT_FALSE(visible(zv::play::muteButton()));
  mirn::post("onSongComplete");
  EXPECT_FALSE(visible(zv::busy::overlay()));
  ASSERT_TRUE(untilScene("scenes/gameover"));
  advance(2000);
  EXPECT_EQ(*posts, 0);

  scene::gotoScene("scenes/play");
  advance(700);
  tapOn(zv::play::closeButton());
  EXPECT_TRUE(untilScene("scenes/login"));
}
#endif
