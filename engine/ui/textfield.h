// Single-line native text fields: a white rounded box with a thin border that shows its text
// (or its placeholder) and, while it has the keyboard focus, a caret. It is a display object
// like any other, so it moves, scales and hides with the group it is inserted into.
//
//   auto f = engine::newTextField(320, 400, 500, 60);
//   f->set("placeholder", "email");
//   f->set("inputType", "email");
//   f->addEventListener("userInput", Value(fn([](const Args& a) { ... })));
//   engine::setKeyboardFocus(f);             // or a tap on the field
//   engine::textinput::type("me@example.org");
//
// "userInput" events, dispatched to the field's listeners (target = the field):
//   {phase = "began"}       the field took the keyboard focus
//   {phase = "editing", text, oldText, newCharacters, startPosition}
//                           typed characters ("" for a backspace); startPosition is the 1-based
//                           character position where the change begins
//   {phase = "submitted"}   Return (and Tab, the desktop's way to the next field)
//   {phase = "ended"}       the field lost the keyboard focus
// Setting `text` from code sends no event.
//
// Properties by name (besides every display object's): text, placeholder, font (a font name,
// or a record {font/name, size}), size (the font size), isSecure (shown as "•" per
// character), inputType ("default", "email", "number", "decimal", "phone", "url", ...),
// align ("left", "center", "right"), hasBackground; method resizeFontToFitHeight().
#pragma once
#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "engine/display/display.h"

namespace engine {

class TextField : public Container {
 public:
  // Built through newTextField.
  TextField(double w, double h);
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(const std::string& t);  // no event; invalid UTF-8 and line breaks are dropped
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& p);
  const std::string& font() const { return font_; }
  Dir fontDir() const { return fontDir_; }
  void setFont(const std::string& font, Dir dir = Dir::Resource);
  double fontSize() const { return fontSize_; }
  void setFontSize(double s);
  // The largest font size whose line fits the field's height inside its margins.
  void resizeFontToFitHeight();
  bool isSecure() const { return secure_; }
  void setSecure(bool s);
  const std::string& inputType() const { return inputType_; }
  void setInputType(const std::string& t);
  const std::string& align() const { return align_; }
  void setAlign(const std::string& a);  // unknown values are reported and ignored
  bool hasBackground() const { return background_; }
  void setHasBackground(bool b);

  void setWidth(double w) override;
  void setHeight(double h) override;

  // What the field draws as its text now: the text (masked when secure) or the placeholder.
  std::string shownText() const;
  bool showingPlaceholder() const { return text_.empty(); }
  bool isFocused() const;
  // The drawn parts (tests and tools read them).
  const std::shared_ptr<RectObject>& box() const { return box_; }
  const std::shared_ptr<TextObject>& label() const { return label_; }
  const std::shared_ptr<RectObject>& caret() const { return caret_; }

  // Set up the drawn parts and the tap handling; done by newTextField.
  static void build(const std::shared_ptr<TextField>& f);
  // Relays out the drawn parts (after any change of text, size, font or focus).
  void layout();

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<TextField>& properties();
  bool setNative(std::string_view key, const Value& v) override;
  void onRemoved() override;

 private:
  std::string text_, placeholder_;
  std::string font_ = kSystemFont;
  Dir fontDir_ = Dir::Resource;
  double fontSize_ = 24;
  bool secure_ = false, background_ = true;
  std::string inputType_ = "default", align_ = "left";
  std::shared_ptr<RectObject> box_, caret_;
  std::shared_ptr<Container> inner_;
  std::shared_ptr<TextObject> label_;
};
using TextFieldRef = std::shared_ptr<TextField>;

// A field centred on x, y (a null parent means the stage; insert it into a group later to
// move it with that group).
TextFieldRef newTextField(double x, double y, double width, double height);
TextFieldRef newTextField(const GroupRef& parent, double x, double y, double width, double height);
// The display object as a field (nullptr for anything else).
TextFieldRef asTextField(const ObjRef& o);

// Gives the keyboard focus to a field (nullptr, or anything that is not a valid field, clears
// it). The field losing the focus hears "ended" before the new one hears "began"; giving the
// focus to the field that has it does nothing.
void setKeyboardFocus(const ObjRef& field);
void setKeyboardFocus(std::nullptr_t);
TextFieldRef keyboardFocus();

namespace textinput {
// Typed text for the focused field (what the keyboard sends); false when no field has the
// focus or nothing typeable was left after dropping line breaks, control characters and
// invalid UTF-8. One "editing" event per call.
bool type(const std::string& text);
// Removes the last character (one UTF-8 character, not one byte); false without a focused
// field. An empty field hears nothing.
bool backspace();
// The keyboard's Return: "submitted" to the focused field; false without one.
bool pressReturn();
// The window's events: text input, and Backspace, Return and Tab while a field has the focus.
// True when the event was taken (the window then passes it on no further).
bool handleWindowEvent(const SDL_Event& e);
}  // namespace textinput

// Drops every field's focus without events (tests and a clean restart).
void resetTextFields();

}  // namespace engine
