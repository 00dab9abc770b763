// Text fields, headless: typing and its "userInput" events, UTF-8 backspace, focus by call and
// by tap, masking of secure fields, fields moving with their group, and the window's events.
#include "engine/ui/textfield.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "support/headless.h"

using namespace engine;

namespace {

// The fields are copied out while the event is being delivered, so the tests can compare the whole
// sequence afterwards.
struct InputEvent {
  std::string phase, text, oldText, newCharacters;
  double startPosition = 0;
  bool targetIsField = false;
};

// Records every "userInput" event a field hears.
struct Recorder {
  // The listener holds a plain pointer to this recorder, so a recorder must stay at its address
  // for as long as its field can send events.
  std::vector<InputEvent> got;
  void attach(const TextFieldRef& f) {
    // Captured weakly, so the listener does not keep its own field alive.
    std::weak_ptr<TextField> w = f;
    f->addEventListener("userInput", Value(fn([this, w](const Args& a) {
                          TableRef ev = a.empty() ? nullptr : a[0].table();
                          // ASSERT_TRUE leaves through a bare return, which is why this lambda
                          // returns no value.
                          ASSERT_TRUE(ev);
                          EXPECT_EQ(ev->str("name"), "userInput");
                          auto f = w.lock();
                          got.push_back({ev->str("phase"), ev->str("text"), ev->str("oldText"),
                                         ev->str("newCharacters"), ev->num("startPosition"),
                                         f && ev->get("target") == Value(ObjRef(f))});
                        })));
  }
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (auto& e : got) out.push_back(e.phase);
    return out;
  }
};

// One character but three bytes in UTF-8, so masked text is longer in bytes than the bullets it
// shows.
const std::string kBullet = "\xE2\x80\xA2";

}  // namespace

TEST(TextField, TypingSendsEditingEventsThenSubmittedAndEnded) {
  zvtest::HeadlessApp app({.render = false});
  auto f = newTextField(320, 400, 500, 60);
  Recorder rec;
  rec.attach(f);
  EXPECT_FALSE(textinput::type("x")) << "nothing is typed without a focused field";
  EXPECT_FALSE(textinput::pressReturn());

  setKeyboardFocus(f);
  EXPECT_EQ(keyboardFocus(), f);
  EXPECT_TRUE(textinput::type("me@"));
  EXPECT_TRUE(textinput::type("\xC3\xA9x"));  // "éx": positions count characters, not bytes
  EXPECT_TRUE(textinput::type("y"));
  EXPECT_TRUE(textinput::pressReturn());
  EXPECT_EQ(keyboardFocus(), f) << "Return leaves the focus where it is";
  setKeyboardFocus(nullptr);
  EXPECT_EQ(keyboardFocus(), nullptr);

  // Return sends "submitted" alone; "ended" comes only when the focus is cleared afterwards.
  ASSERT_EQ(rec.phases(), (std::vector<std::string>{"began", "editing", "editing", "editing", "submitted", "ended"}));
  auto& e1 = rec.got[1];
  EXPECT_EQ(e1.text, "me@");
  EXPECT_EQ(e1.oldText, "");
  EXPECT_EQ(e1.newCharacters, "me@");
  // Positions start at 1 and name where the first new character lands: 1 in an empty field, then 4
  // after "me@".
  EXPECT_EQ(e1.startPosition, 1);
  auto& e2 = rec.got[2];
  EXPECT_EQ(e2.text, "me@\xC3\xA9x");
  EXPECT_EQ(e2.oldText, "me@");
  EXPECT_EQ(e2.newCharacters, "\xC3\xA9x");
  EXPECT_EQ(e2.startPosition, 4);
  // "me@éx" is five characters in six bytes, so the next one is number 6; counting bytes would
  // give 7.
  EXPECT_EQ(rec.got[3].startPosition, 6);
  EXPECT_EQ(rec.got[3].text, "me@\xC3\xA9xy");
  for (auto& e : rec.got) EXPECT_TRUE(e.targetIsField) << e.phase;
  EXPECT_EQ(f->text(), "me@\xC3\xA9xy");
  EXPECT_EQ(f->get("text").asString(), "me@\xC3\xA9xy");

  // Text set from code sends nothing; line breaks and invalid bytes never get into the field.
  rec.got.clear();
  // The literal is split so that "c" is not read as another hex digit of \xFF, a byte that cannot
  // occur in UTF-8.
  f->set("text", "a\nb\xFF" "c");
  EXPECT_EQ(f->text(), "abc");
  setKeyboardFocus(f);
  // When filtering leaves nothing to insert, type() returns false and no "editing" event goes out.
  EXPECT_FALSE(textinput::type("\n\r\x01"));
  EXPECT_EQ(rec.phases(), (std::vector<std::string>{"began"}));
}

TEST(TextField, BackspaceRemovesOneUtf8Character) {
  zvtest::HeadlessApp app({.render = false});
  struct Case {
    std::string before, after;
  } cases[] = {
      {"ab", "a"},
      {"a\xC3\xA9", "a"},               // é, two bytes
      {"a\xE2\x82\xAC", "a"},           // €, three bytes
      {"a\xF0\x9F\x98\x80", "a"},       // 😀, four bytes
      {"\xC3\xA9\xC3\xA9", "\xC3\xA9"},
  };
  for (auto& c : cases) {
    auto f = newTextField(320, 400, 500, 60);
    Recorder rec;
    rec.attach(f);
    f->setText(c.before);
    setKeyboardFocus(f);
    EXPECT_TRUE(textinput::backspace());
    EXPECT_EQ(f->text(), c.after) << c.before;
    ASSERT_EQ(rec.phases(), (std::vector<std::string>{"began", "editing"})) << c.before;
    EXPECT_EQ(rec.got[1].oldText, c.before);
    EXPECT_EQ(rec.got[1].text, c.after);
    EXPECT_EQ(rec.got[1].newCharacters, "");
    // The position is that of the removed character. Each case starts with two characters, so it
    // is 2 even where the last one takes four bytes.
    EXPECT_EQ(rec.got[1].startPosition, 2);
    removeObject(f);
  }
  auto f = newTextField(320, 400, 500, 60);
  Recorder rec;
  rec.attach(f);
  setKeyboardFocus(f);
  // Backspace still returns true here: the focused field takes the key although there is nothing
  // to remove.
  EXPECT_TRUE(textinput::backspace());
  EXPECT_EQ(f->text(), "");
  EXPECT_EQ(rec.phases(), (std::vector<std::string>{"began"})) << "an empty field hears no edit";
}

TEST(TextField, TapsMoveTheFocusAndHiddenOrRemovedFieldsTakeNone) {
  zvtest::HeadlessApp app({.render = false});
  auto email = newTextField(320, 300, 500, 60);
  auto pass = newTextField(320, 380, 500, 60);
  Recorder a, b;
  a.attach(email);
  b.attach(pass);
  int beneath = 0;
  // Covers the whole 640 x 960 content area behind both fields, so a touch that a field lets
  // through would be counted.
  auto under = newRect(nullptr, 320, 480, 640, 960);
  under->toBack();
  under->addEventListener("touch", Value(fn([&] { ++beneath; return true; })));

  input::tap(320, 300);
  EXPECT_EQ(keyboardFocus(), email);
  // Off centre on purpose: the second field spans 70..570 by 350..410, so the tap counts anywhere
  // in the box.
  input::tap(100, 385);
  EXPECT_EQ(keyboardFocus(), pass);
  // Moving the focus straight from one field to another ends the first and begins the second, with
  // no clearing call between.
  EXPECT_EQ(a.phases(), (std::vector<std::string>{"began", "ended"}));
  EXPECT_EQ(b.phases(), (std::vector<std::string>{"began"}));
  // Checked before the next touch, which begins on the rectangle itself.
  EXPECT_EQ(beneath, 0) << "a field keeps its touches from what lies beneath";

  // A touch that begins elsewhere and ends on a field is not a tap on it.
  input::touchBegin(320, 700);
  input::touchEnd(320, 300);
  EXPECT_EQ(keyboardFocus(), pass);

  email->setVisible(false);
  input::tap(320, 300);
  // The tap now falls on the rectangle, which also shows that tapping something other than a field
  // leaves the focus alone.
  EXPECT_EQ(keyboardFocus(), pass) << "a hidden field cannot be tapped";

  removeObject(pass);
  EXPECT_EQ(keyboardFocus(), nullptr);
  EXPECT_FALSE(textinput::type("x"));
  setKeyboardFocus(under);  // not a field: clears, with a diagnostic
  EXPECT_EQ(keyboardFocus(), nullptr);
}

TEST(TextField, SecureFieldsDrawBulletsAndPropertiesWorkByName) {
  zvtest::HeadlessApp app;
  auto f = newTextField(320, 200, 500, 60);
  f->set("isSecure", true);
  f->set("placeholder", "password");
  EXPECT_EQ(f->label()->text(), "password") << "the placeholder shows while the field is empty";
  setKeyboardFocus(f);
  textinput::type("p\xC3\xA4ss");
  EXPECT_EQ(f->text(), "p\xC3\xA4ss");
  // Masking affects the label only; text() keeps the real characters. "päss" has five bytes but
  // four characters, hence four bullets.
  EXPECT_EQ(f->label()->text(), kBullet + kBullet + kBullet + kBullet) << "one bullet per character";
  EXPECT_EQ(f->get("isSecure"), Value(true));

  // The same text unmasked draws other pixels: the masked drawing does not show the letters.
  auto plain = newTextField(320, 400, 500, 60);
  plain->setText("p\xC3\xA4ss");
  auto bullets = newTextField(320, 600, 500, 60);
  bullets->setText(kBullet + kBullet + kBullet + kBullet);
  f->setHasBackground(true);
  // Clearing the focus hides the caret, which would otherwise be drawn in the secure field but not
  // in the two it is compared with.
  setKeyboardFocus(nullptr);
  app.frame();
  int sameAsBullets = 0, sameAsPlain = 0, inked = 0;
  // The three fields have the same size, so equal offsets from their centres compare equal places.
  // The area covers the left half of the box, where the text starts, and stays 10 units inside the
  // left edge and 15 inside the top and bottom.
  for (double dx = -240; dx < 0; dx += 1)
    for (double dy = -15; dy <= 15; dy += 1) {
      auto s = app.pixel(320 + dx, 200 + dy), b = app.pixel(320 + dx, 600 + dy), p = app.pixel(320 + dx, 400 + dy);
      // Counting dark pixels guards the comparison below, which two blank boxes would also pass.
      if (s[0] < 128) ++inked;
      if (zvtest::near(s, b, 2)) ++sameAsBullets;
      if (zvtest::near(s, p, 2)) ++sameAsPlain;
    }
  EXPECT_GT(inked, 20) << "the bullets are drawn in a dark colour";
  // dx runs over 240 columns, -240 to -1, and dy over 31 rows, -15 to 15.
  int total = 240 * 31;
  EXPECT_EQ(sameAsBullets, total) << "secure text is drawn exactly as bullets";
  EXPECT_LT(sameAsPlain, total);

  // The box is white inside a grey border; the caret shows only while focused.
  auto inside = app.pixel(320 + 230, 200);
  EXPECT_TRUE(zvtest::near(inside, {255, 255, 255, 255}, 2));
  EXPECT_FALSE(f->caret()->isVisible());
  setKeyboardFocus(f);
  EXPECT_TRUE(f->caret()->isVisible());

  // Properties by name.
  f->set("size", 30);
  EXPECT_EQ(f->get("size"), Value(30));
  // A table sets the face and the size in one assignment, replacing the 30 set just before.
  f->set("font", Table::make({{"font", kSystemFontBold}, {"size", 20}}));
  EXPECT_EQ(f->get("font").asString(), kSystemFontBold);
  EXPECT_EQ(f->fontSize(), 20);
  f->set("inputType", "email");
  EXPECT_EQ(f->get("inputType").asString(), "email");
  f->set("align", "middle");  // refused with a diagnostic
  // A refused value leaves the former one in place, here the default.
  EXPECT_EQ(f->get("align").asString(), "left");
  f->set("align", "center");
  EXPECT_EQ(f->get("align").asString(), "center");
  f->set("hasBackground", false);
  EXPECT_EQ(f->get("hasBackground"), Value(false));
  f->set("height", 80);
  EXPECT_EQ(f->height(), 80);
  Value resize = f->get("resizeFontToFitHeight");
  ASSERT_TRUE(resize.isFunction());
  // The function read by name takes the field as its first argument. It has to raise the size from
  // 20 to fit the new height of 80, yet stay below the height itself.
  resize(f);
  EXPECT_GT(f->fontSize(), 30);
  EXPECT_LT(f->fontSize(), 80);
}

TEST(TextField, NumberFieldsTakeOnlyDigits) {
  zvtest::HeadlessApp app({.render = false});
  auto f = newTextField(320, 200, 300, 60);
  f->set("inputType", "number");
  setKeyboardFocus(f);
  // Letters are filtered out of mixed input and the digits kept, so this returns true; input
  // without a digit inserts nothing and returns false.
  EXPECT_TRUE(textinput::type("a1b2"));
  EXPECT_FALSE(textinput::type("xyz"));
  EXPECT_EQ(f->text(), "12");
}

TEST(TextField, MovesWithItsGroup) {
  zvtest::HeadlessApp app;
  auto content = newGroup();
  auto f = newTextField(10000, 10000, 200, 60);  // made off screen, as the screens do
  content->insert(f);
  f->setPosition(150, 300);
  app.frame();
  // The field is 200 wide, so 90 from its centre is 10 inside its edge and clear of the border.
  EXPECT_TRUE(zvtest::near(app.pixel(150 + 90, 300), {255, 255, 255, 255}, 2));

  content->setX(300);  // a change of scene slides the whole screen
  app.frame();
  Bounds b = f->contentBounds();
  // The group's 300 adds to the field's own 150, putting the centre at 450 and the edges 100 to
  // either side.
  EXPECT_NEAR(b.xMin, 350, 1e-9);
  EXPECT_NEAR(b.xMax, 550, 1e-9);
  EXPECT_TRUE(zvtest::near(app.pixel(450 + 90, 300), {255, 255, 255, 255}, 2));
  // x = 60 lay inside the old box, 50..250, and lies outside the new one, 350..550.
  EXPECT_TRUE(zvtest::near(app.pixel(150 - 90, 300), {0, 0, 0, 255}, 2)) << "nothing left where it was";
  // Hit-testing has to follow the group as the drawing does.
  input::tap(450, 300);
  EXPECT_EQ(keyboardFocus(), f);

  content->setVisible(false);
  app.frame();
  EXPECT_TRUE(zvtest::near(app.pixel(450 + 90, 300), {0, 0, 0, 255}, 2)) << "hidden with its group";
}

TEST(TextField, WindowTextInputAndEditKeysReachTheFocusedField) {
  zvtest::HeadlessApp app({.render = false});
  auto f = newTextField(320, 200, 300, 60);
  Recorder rec;
  rec.attach(f);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.sym = SDLK_BACKSPACE;
  // The other keys start as copies of the backspace event, so they are key presses too and differ
  // only in their key code.
  SDL_Event ret = back;
  ret.key.keysym.sym = SDLK_RETURN;
  SDL_Event esc = back;
  esc.key.keysym.sym = SDLK_ESCAPE;

  // The return value tells whether the event was used up; false leaves it to the rest of the app.
  EXPECT_FALSE(textinput::handleWindowEvent(text)) << "without a focused field the window keeps its events";
  setKeyboardFocus(f);
  EXPECT_TRUE(textinput::handleWindowEvent(text));
  EXPECT_TRUE(textinput::handleWindowEvent(back));
  EXPECT_TRUE(textinput::handleWindowEvent(ret));
  EXPECT_FALSE(textinput::handleWindowEvent(esc)) << "escape still reaches the app";
  EXPECT_EQ(f->text(), "h");
  // "hé" arrives as one edit and backspace takes off the é as the second. Neither Return nor
  // escape drops the focus, so no "ended" follows.
  EXPECT_EQ(rec.phases(), (std::vector<std::string>{"began", "editing", "editing", "submitted"}));
}
