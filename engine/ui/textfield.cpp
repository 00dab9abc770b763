// Text fields: the drawn box, text and caret laid out inside a clipping container, the one
// keyboard focus, typed text from the window or from tests, and the "userInput" events.
#include "engine/ui/textfield.h"

#include "engine/display/properties.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/display/text.h"

namespace engine {

namespace {

constexpr double kPad = 10;          // text inset from the box's left and right edges
constexpr double kCaretWidth = 2;
constexpr double kBorderWidth = 1.5;
const Color kBoxFill{1, 1, 1, 1};
const Color kBorder{0.72, 0.72, 0.75, 1};
const Color kTextColor{0.1, 0.1, 0.12, 1};
const Color kPlaceholderColor{0.62, 0.62, 0.65, 1};
const Color kCaretColor{0.0, 0.45, 0.95, 1};
constexpr const char* kMask = "\xE2\x80\xA2";  // "•"

struct FocusState {
  std::weak_ptr<TextField> focused;
};
FocusState& S() {
  static FocusState s;
  return s;
}

// Length in bytes of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t utf8SeqLen(const std::string& s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  size_t n;
  unsigned cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

size_t charCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// What a single-line field keeps of a text: valid UTF-8 characters that are not line breaks or
// other control characters; dropped bytes are counted in *dropped.
std::string cleanText(const std::string& in, size_t* dropped = nullptr) {
  std::string out;
  size_t bad = 0;
  for (size_t i = 0; i < in.size();) {
    size_t n = utf8SeqLen(in, i);
    if (n == 0) {
      ++bad, ++i;
      continue;
    }
    auto c = static_cast<unsigned char>(in[i]);
    if (n == 1 && (c < 0x20 || c == 0x7F)) {
      ++bad, ++i;
      continue;
    }
    out.append(in, i, n);
    i += n;
  }
  if (dropped) *dropped = bad;
  return out;
}

// The keys a keyboard of the field's input type can produce.
bool typeable(const std::string& inputType, const std::string& ch) {
  if (ch.size() != 1) return inputType != "number" && inputType != "decimal" && inputType != "phone";
  char c = ch[0];
  bool digit = c >= '0' && c <= '9';
  if (inputType == "number") return digit;
  if (inputType == "decimal") return digit || c == '.' || c == ',';
  if (inputType == "phone") return digit || c == '+' || c == '*' || c == '#';
  return true;
}

void sendInput(const TextFieldRef& f, const std::string& phase, TableRef ev = nullptr) {
  if (!f || !f->isValid()) return;
  if (!ev) ev = Table::make();
  ev->set("name", "userInput");
  ev->set("phase", phase);
  f->dispatchEvent(ev);
}

void startKeyboard(bool on) {
  // Only a window has a keyboard to start; headless runs type through engine::textinput.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

TextFieldRef focusedField() {
  auto f = S().focused.lock();
  if (f && !f->isValid()) {
    S().focused.reset();
    return nullptr;
  }
  return f;
}

Value fieldTouch(const std::weak_ptr<TextField>& weak, const TableRef& ev) {
  auto f = weak.lock();
  if (!f || !f->isValid() || !ev) return Value(true);
  std::string phase = ev->str("phase");
  int id = static_cast<int>(ev->num("id", 1));
  const auto& box = f->box();
  if (phase == "began") {
    setFocus(box, id);
  } else if (phase == "ended" || phase == "cancelled") {
    bool held = focusOf(id) == box;
    if (held) setFocus(nullptr, id);
    if (held && phase == "ended") {
      Bounds b = f->contentBounds();
      double x = ev->num("x"), y = ev->num("y");
      if (x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax) setKeyboardFocus(f);
    }
  }
  return Value(true);  // a field takes its touches: nothing beneath hears them
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The field

TextField::TextField(double w, double h) : Container(std::max(1.0, w), std::max(1.0, h)) {}
TextField::~TextField() = default;

void TextField::build(const std::shared_ptr<TextField>& f) {
  GroupRef self = f;
  f->box_ = newRoundedRect(self, 0, 0, 1, 1, 0);
  f->box_->setHitTestable(true);  // takes taps even when its background is switched off
  // Text and caret clip to the inside of the border, so a long text never draws over it.
  f->inner_ = newContainer(self, 1, 1);
  TextOptions o;
  o.font = f->font_;
  o.fontSize = f->fontSize_;
  f->label_ = newText(f->inner_, o);
  f->caret_ = newRect(f->inner_, 0, 0, kCaretWidth, 1);
  f->caret_->setFillColor(kCaretColor);
  std::weak_ptr<TextField> weak = f;
  f->box_->addEventListener("touch", Value(fn([weak](const Args& a) {
                              return fieldTouch(weak, a.empty() ? nullptr : a[0].table());
                            })));
  f->box_->addEventListener("tap", Value(fn([] { return true; })));
  f->layout();
}

void TextField::layout() {
  if (!valid_ || !box_ || !inner_ || !label_ || !caret_) return;
  double w = width(), h = height();
  // The border is drawn inside the container's clip so that all of it shows.
  box_->setWidth(std::max(1.0, w - 2 * kBorderWidth));
  box_->setHeight(std::max(1.0, h - 2 * kBorderWidth));
  box_->setCornerRadius(std::min(10.0, h / 4));
  inner_->setWidth(std::max(1.0, w - 2 * (kBorderWidth + 3)));
  inner_->setHeight(std::max(1.0, h - 2 * kBorderWidth));
  if (background_) {
    box_->setFillColor(kBoxFill);
    box_->setStrokeColor(kBorder);
    box_->setStrokeWidth(kBorderWidth);
  } else {
    box_->setFill({});
    box_->setStrokeWidth(0);
  }

  label_->setFont(font_, fontDir_);
  label_->setFontSize(fontSize_);
  label_->setText(shownText());
  label_->setFillColor(text_.empty() ? kPlaceholderColor : kTextColor);

  bool focused = isFocused();
  double left = -w / 2 + kPad, right = w / 2 - kPad;
  double room = right - left - kCaretWidth;
  double tw = label_->width();
  double x0;  // where the drawn text starts
  if (tw > room) {
    // Too long to show whole: the field shows its end while it is being typed into, and
    // its start otherwise.
    x0 = focused ? right - kCaretWidth - tw : left;
  } else if (align_ == "center") {
    x0 = -tw / 2;
  } else if (align_ == "right") {
    x0 = right - kCaretWidth - tw;
  } else {
    x0 = left;
  }
  label_->setAnchorX(0);
  label_->setAnchorY(0.5);
  label_->setPosition(x0, 0);

  double caretX = text_.empty() ? (align_ == "center" ? 0 : align_ == "right" ? right - kCaretWidth : left)
                                : x0 + tw;
  caret_->setAnchorX(0);
  caret_->setHeight(std::min(h - 8, fontSize_ * 1.15));
  caret_->setPosition(caretX, 0);
  caret_->setVisible(focused);
  touched();
}

std::string TextField::shownText() const {
  if (text_.empty()) return placeholder_;
  if (!secure_) return text_;
  std::string out;
  for (size_t i = 0, n = charCount(text_); i < n; ++i) out += kMask;
  return out;
}

bool TextField::isFocused() const { return valid_ && focusedField().get() == this; }

void TextField::setText(const std::string& t) {
  if (!valid_) return;
  size_t dropped = 0;
  std::string clean = cleanText(t, &dropped);
  if (dropped) logLine("textfield: " + std::to_string(dropped) + " byte(s) of a set text dropped (line breaks, control characters or invalid UTF-8)");
  text_ = std::move(clean);
  layout();
}
void TextField::setPlaceholder(const std::string& p) {
  if (!valid_) return;
  placeholder_ = cleanText(p);
  layout();
}
void TextField::setFont(const std::string& font, Dir dir) {
  if (!valid_) return;
  font_ = font;
  fontDir_ = dir;
  layout();
}
void TextField::setFontSize(double s) {
  if (!valid_) return;
  if (!(s > 0) || !std::isfinite(s)) {
    logLine("textfield: font size must be a positive number");
    return;
  }
  fontSize_ = s;
  layout();
}
void TextField::resizeFontToFitHeight() {
  if (!valid_) return;
  TextOptions o;
  o.text = "Ag";
  o.font = font_;
  o.fontDir = fontDir_;
  o.fontSize = 100;
  double mw = 0, mh = 0;
  if (!measureText(o, mw, mh) || mh <= 0) return;  // the font cannot be opened: keep the size
  // The line (ascent to descent) fills the box but for a margin above and below.
  double avail = height() - 2 * std::max(4.0, height() * 0.12);
  fontSize_ = std::max(1.0, std::floor(avail / (mh / 100)));
  layout();
}
void TextField::setSecure(bool s) {
  if (!valid_) return;
  secure_ = s;
  layout();
}
void TextField::setInputType(const std::string& t) {
  if (!valid_) return;
  inputType_ = t.empty() ? "default" : t;
}
void TextField::setAlign(const std::string& a) {
  if (!valid_) return;
  if (a != "left" && a != "center" && a != "right") {
    logLine("textfield: unknown align \"" + a + "\" (left, center or right)");
    return;
  }
  align_ = a;
  layout();
}
void TextField::setHasBackground(bool b) {
  if (!valid_) return;
  background_ = b;
  layout();
}
void TextField::setWidth(double w) {
  Container::setWidth(std::max(1.0, w));
  layout();
}
void TextField::setHeight(double h) {
  Container::setHeight(std::max(1.0, h));
  layout();
}

namespace {
// A text setting by name: text or a number; nil empties it; anything else is refused aloud.
bool textOf(const char* what, const Value& v, std::string& out) {
  if (v.isString() || v.isNumber()) return out = v.isString() ? v.asString() : v.toString(), true;
  if (v.isNil()) return out.clear(), true;
  logLine(std::string("textfield: ") + what + " must be text, not " + v.typeName());
  return false;
}
template <void (TextField::*Set)(const std::string&)>
bool textSetter(TextField& f, const Value& v, const char* what) {
  std::string s;
  if (textOf(what, v, s)) (f.*Set)(s);
  return true;
}
}  // namespace

const PropertyTable<TextField>& TextField::properties() {
  using O = TextField;
  static const PropertyTable<O> t{{
      {"text", [](const O& o, Value& out) { return out = o.text_, true; },
       [](O& o, const Value& v) { return textSetter<&O::setText>(o, v, "text"); }},
      {"placeholder", [](const O& o, Value& out) { return out = o.placeholder_, true; },
       [](O& o, const Value& v) { return textSetter<&O::setPlaceholder>(o, v, "placeholder"); }},
      // A font name, or a font record {font or name, size}; nil is the system font.
      {"font", [](const O& o, Value& out) { return out = o.font_, true; },
       [](O& o, const Value& v) {
         if (v.isString()) {
           o.setFont(v.asString());
         } else if (v.isTable()) {
           auto& r = *v.table();
           o.setFont(r.str("font", r.str("name", o.font_)));
           if (r.get("size").isNumber()) o.setFontSize(r.num("size"));
         } else if (v.isNil()) {
           o.setFont(kSystemFont);
         } else {
           logLine(std::string("textfield: font must be a font name or a font record, not ") + v.typeName());
         }
         return true;
       }},
      {"size", [](const O& o, Value& out) { return out = o.fontSize_, true; },
       [](O& o, const Value& v) {
         if (v.isNumber()) o.setFontSize(v.asNumber());
         else logLine("textfield: size must be a number");
         return true;
       }},
      {"isSecure", [](const O& o, Value& out) { return out = o.secure_, true; },
       [](O& o, const Value& v) { return o.setSecure(v.truthy()), true; }},
      {"inputType", [](const O& o, Value& out) { return out = o.inputType_, true; },
       [](O& o, const Value& v) { return textSetter<&O::setInputType>(o, v, "inputType"); }},
      {"align", [](const O& o, Value& out) { return out = o.align_, true; },
       [](O& o, const Value& v) { return textSetter<&O::setAlign>(o, v, "align"); }},
      {"hasBackground", [](const O& o, Value& out) { return out = o.background_, true; },
       [](O& o, const Value& v) { return o.setHasBackground(v.truthy()), true; }},
      {"resizeFontToFitHeight", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& f, const Args&) { f.resizeFontToFitHeight(); }), true;
       }},
  }};
  return t;
}

bool TextField::getNative(std::string_view k, Value& out) const {
  return properties().get(*this, k, out) || Container::getNative(k, out);
}

bool TextField::setNative(std::string_view k, const Value& v) {
  return properties().set(*this, k, v) || Container::setNative(k, v);
}

void TextField::onRemoved() {
  // A removed field can no longer be typed into; its listeners are gone with it.
  if (S().focused.lock().get() == this) {
    S().focused.reset();
    startKeyboard(false);
  }
  box_.reset();
  inner_.reset();
  label_.reset();
  caret_.reset();
  Container::onRemoved();
}

// ---------------------------------------------------------------------------------------------
// Builders and focus

TextFieldRef newTextField(double x, double y, double width, double height) {
  return newTextField(nullptr, x, y, width, height);
}

TextFieldRef newTextField(const GroupRef& parent, double x, double y, double width, double height) {
  if (!(width > 0) || !(height > 0)) logLine("textfield: width and height must be positive; 1 is used instead");
  auto f = std::make_shared<TextField>(width, height);
  TextField::build(f);
  GroupRef p = parent ? parent : stage();
  if (!p->insert(f)) p = stage(), p->insert(f);
  f->setPosition(x, y);
  return f;
}

TextFieldRef asTextField(const ObjRef& o) {
  if (!o || o->kind() != Kind::Container) return nullptr;
  return std::dynamic_pointer_cast<TextField>(o);
}

TextFieldRef keyboardFocus() { return focusedField(); }

void setKeyboardFocus(std::nullptr_t) { setKeyboardFocus(ObjRef()); }

void setKeyboardFocus(const ObjRef& obj) {
  TextFieldRef next = asTextField(obj);
  if (obj && !next) logLine("textfield: the keyboard focus goes only to text fields; focus cleared");
  if (next && !next->isValid()) next.reset();
  TextFieldRef old = focusedField();
  if (old == next) return;
  S().focused = next;
  if (!old && next) startKeyboard(true);
  if (old && !next) startKeyboard(false);
  if (old) {
    old->layout();
    sendInput(old, "ended");
  }
  // An "ended" listener may have moved the focus elsewhere already.
  if (next && focusedField() == next) {
    next->layout();
    sendInput(next, "began");
  }
}

void resetTextFields() {
  if (S().focused.lock()) startKeyboard(false);
  S().focused.reset();
}

// ---------------------------------------------------------------------------------------------
// Typing

namespace textinput {

bool type(const std::string& typed) {
  TextFieldRef f = focusedField();
  if (!f) return false;
  std::string clean = cleanText(typed), keep;
  for (size_t i = 0; i < clean.size();) {
    size_t n = utf8SeqLen(clean, i);
    std::string ch = clean.substr(i, n);
    if (typeable(f->inputType(), ch)) keep += ch;
    i += n;
  }
  if (keep.empty()) return false;
  std::string old = f->text();
  size_t start = charCount(old) + 1;
  f->setText(old + keep);
  sendInput(f, "editing",
            Table::make({{"text", f->text()}, {"oldText", old}, {"newCharacters", keep},
                         {"startPosition", static_cast<double>(start)}}));
  return true;
}

bool backspace() {
  TextFieldRef f = focusedField();
  if (!f) return false;
  std::string old = f->text();
  if (old.empty()) return true;
  size_t cut = old.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(old[cut]) & 0xC0) == 0x80) --cut;
  std::string now = old.substr(0, cut);
  f->setText(now);
  sendInput(f, "editing",
            Table::make({{"text", f->text()}, {"oldText", old}, {"newCharacters", ""},
                         {"startPosition", static_cast<double>(charCount(now) + 1)}}));
  return true;
}

bool pressReturn() {
  TextFieldRef f = focusedField();
  if (!f) return false;
  sendInput(f, "submitted");
  return true;
}

bool handleWindowEvent(const SDL_Event& e) {
  if (!focusedField()) return false;
  switch (e.type) {
    case SDL_TEXTINPUT:
      type(e.text.text);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SDL_Keycode k = e.key.keysym.sym;
      bool down = e.type == SDL_KEYDOWN;
      if (k == SDLK_BACKSPACE) {
        if (down) backspace();
        return true;
      }
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_TAB) {
        if (down && !e.key.repeat) pressReturn();
        return true;
      }
      // Keys that type characters belong to the field while it has the keyboard; the rest
      // (escape, the back key, arrows, function keys) still reach the app.
      return k >= 0x20 && k < 0x7F;
    }
    default: return false;
  }
}

}  // namespace textinput
}  // namespace engine
