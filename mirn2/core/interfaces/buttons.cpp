// Buttons: construction from a merged settings record, the state looks and their highlight
// rules, the one shared touch handler, the button methods, and the preset catalogue with its
// builders. A button's state lives in its own fields (isPressed, isFocus, x0, y0, ...) so the
// dynamic form and C++ callers see the same thing.
#include "mirn2/core/interfaces/buttons.h"

#include "mirn2/core/bind.h"

#include <random>
#include <unordered_map>

#include "engine/platform/audio.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/display/mask.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/interfaces/colorOf.h"
#include "mirn2/core/interfaces/customButtons.h"
#include "mirn2/core/interfaces/sbc.h"
#include "mirn2/loadMIRN.h"

namespace mirn::ifc {

using engine::Args;
using engine::Color;
using engine::DisplayObject;
using engine::Table;

namespace {

const char* const kStates[] = {"unsel", "sel", "toggled", "locked"};

// A copy of a colour with alpha 1 where it lacks one.
Value withAlpha(const Value& v) {
  auto t = v.table();
  if (!t) return v;
  auto c = mirn::tbl::deepCopy(t);
  if (c->length() == 3) c->set(4, 1);
  else if (c->length() == 0 && !c->get("r").isNil() && c->get("a").isNil()) c->set("a", 1);
  return Value(c);
}

bool has(const GroupRef& b, const char* key) { return b->get(key).truthy(); }
ObjRef objField(const GroupRef& b, const std::string& key) {
  Value v = b->get(key);
  return v.isObject() ? v.obj() : nullptr;
}
void show(const ObjRef& o, bool vis) {
  if (o) o->setVisible(vis);
}
std::string typeOf(const GroupRef& b) { return b->get("buttonType").toString(); }
bool sticky(const GroupRef& b) { return typeOf(b) != "push"; }

// Touch masks are the engine's masks: white shows the button and takes touches, black and the
// area outside the mask hide it and let touches through. This check covers touches delivered
// straight to the button, past hit-testing.
bool maskTakes(const GroupRef& b, double cx, double cy) { return engine::maskTakesTouch(*b, cx, cy); }

void playSound(const Value& s) {
  if (s.isFunction()) s.call();
}

using engine::arg;

// The focus a button holds, per touch id: released only where it is still this button's, so
// a touch that some other object took over keeps its focus.
void releaseFocus(const GroupRef& b, int id) {
  if (engine::focusOf(id) == b) engine::setFocus(nullptr, id);
  if (auto ids = b->get("_focusIds").table()) ids->set(id, Value());
}
void holdFocus(const GroupRef& b, int id) {
  engine::setFocus(b, id);
  auto ids = b->get("_focusIds").table();
  if (!ids) {
    ids = Table::make();
    b->set("_focusIds", Value(ids));
  }
  ids->set(id, true);
}
void releaseAllFocus(const GroupRef& b) {
  if (auto ids = b->get("_focusIds").table())
    for (auto& [k, v] : ids->pairs()) releaseFocus(b, k.asInt());
}

void attachMethods(const GroupRef& b);

TableRef& catalog() {
  static TableRef t = Table::make();
  return t;
}

std::string systemBoldFont() { return engine::kSystemFontBold; }

}  // namespace

Value soundValue(const std::shared_ptr<engine::audio::Sound>& s) {
  if (!s) return Value();
  return Value(engine::fn([s] { engine::audio::play(s); }));
}

Value soundFile(const std::string& file) { return soundValue(engine::audio::loadSound(file)); }

// ---- construction ---------------------------------------------------------------------------

GroupRef newButton(const GroupRef& parentGroup, const TableRef& params, const TableRef& libIn) {
  TableRef lib = libIn ? libIn : buttonsModuleTable();
  auto b = std::make_shared<engine::Group>();
  TableRef given = params ? params : Table::make();

  // The merged record: the preset's deep copy, then the parameters' deep copy over it.
  auto rec = Table::make();
  Value presetName = given->get("presetName");
  if (auto preset = catalog()->sub(presetName.toString()); preset && !presetName.isNil())
    mirn::tbl::deepCopy(preset, rec);
  auto overrides = mirn::tbl::deepCopy(given);
  overrides->each([&](const Value& k, const Value& v) { rec->set(k, v); });
  rec->set("presetName", presetName);

  auto dflt = [&](const char* key, Value v) {
    if (rec->get(key).isNil()) rec->set(key, std::move(v));
  };
  dflt("x", 0);
  dflt("y", 0);
  dflt("w", 178);
  dflt("h", 56);
  dflt("buttonType", "push");
  dflt("labelText", "");
  dflt("labelSize", 20);
  dflt("labelColor", Value(Table::list({1, 1, 1, 1})));
  rec->set("labelColor", withAlpha(rec->get("labelColor")));
  dflt("selLabelColor", Value(mirn::tbl::deepCopy(rec->sub("labelColor"))));
  rec->set("selLabelColor", withAlpha(rec->get("selLabelColor")));
  Value font = rec->get("font");
  if (font.isNil()) font = rec->get("labelFont");
  if (font.isNil()) font = Value(systemBoldFont());
  rec->set("labelFont", font);
  dflt("labelOffset", Value(Table::list({0, 0})));
  dflt("labelHorizAlign", "center");
  dflt("labelAnchorX", 0.5);
  dflt("emboss", false);
  dflt("baseFolder", "ResourceDirectory");
  dflt("placeRelative", false);
  dflt("editMode", false);
  rec->set("isPressed", false);
  for (const char* s : {"unsel", "sel"}) {
    std::string st = s;
    rec->set(st + "RectEn", !rec->get(st + "RectFillColor").isNil() && rec->get(st + "ImgSrc").isNil());
  }

  // Every key of the record goes onto the group, so display properties take effect there.
  rec->each([&](const Value& k, const Value& v) { b->set(k, v); });

  const double w = rec->num("w", 178), h = rec->num("h", 56);
  const engine::Dir dir = mirn::io::dirFromValue(rec->get("baseFolder"), engine::Dir::Resource);
  const Value strokeColor = rec->get("strokeColor");
  Value strokeWidth = rec->get("strokeWidth");
  if (strokeWidth.isNil()) strokeWidth = rec->get("selStrokeWidth");

  if (Value mask = rec->get("touchMask"); mask.isString()) {
    double mw = rec->num("touchMaskW", 0), mh = rec->num("touchMaskH", 0);
    double sx = mw > 0 ? w / mw : 1, sy = mh > 0 ? h / mh : 1;
    if (engine::setMask(b, mask.asString(), dir)) {
      b->set("maskScaleX", sx);
      b->set("maskScaleY", sy);
    }
  }

  auto dress = [&](const ObjRef& o, const std::string& st, const char* fillKey) {
    o->setHitTestable(true);
    if (strokeWidth.isNumber()) o->setStrokeWidth(strokeWidth.asNumber());
    if (Value f = rec->get(st + fillKey); !f.isNil()) o->setFillColor(colorOf(f));
    Value sc = rec->get(st + "StrokeColor");
    if (sc.isNil()) sc = strokeColor;
    if (!sc.isNil()) o->setStrokeColor(colorOf(sc));
    o->setVisible(st == "unsel");
  };
  for (const char* s : kStates) {
    std::string st = s;
    if (!rec->get(st + "RectEn").truthy()) continue;
    ObjRef r;
    if (rec->get("cornerRadius").isNumber())
      r = engine::newRoundedRect(b, 0, 0, w, h, rec->num("cornerRadius"));
    else
      r = engine::newRect(b, 0, 0, w, h);
    dress(r, st, "RectFillColor");
    b->set(st + "Rect", Value(r));
  }
  for (const char* s : kStates) {
    std::string st = s;
    Value src = rec->get(st + "ImgSrc");
    if (src.isNil()) continue;
    auto img = engine::newImageRect(b, src.toString(), dir, w, h);
    if (!img) continue;  // the engine has said which file is missing
    dress(img, st, "ImgFillColor");
    b->set(st + "Img", Value(ObjRef(img)));
  }
  if (Value c = rec->get("buttonOverlayRectColor"); !c.isNil()) {
    auto r = engine::newRect(b, 0, 0, w, h);
    r->setFillColor(colorOf(c));
    b->set("overlayRect", Value(ObjRef(r)));
  }
  if (Value src = rec->get("buttonOverlayImgSrc"); !src.isNil()) {
    if (auto img = engine::newImageRect(b, src.toString(), dir, w, h)) {
      if (Value c = rec->get("buttonOverlayFillColor"); !c.isNil()) img->setFillColor(colorOf(c));
      b->set("overlayImage", Value(ObjRef(img)));
    }
  }

  // The label, above everything else.
  engine::TextOptions o;
  o.text = rec->get("labelText").toString();
  o.font = rec->get("labelFont").toString();
  o.fontSize = rec->num("labelSize", 20);
  bool emboss = rec->get("emboss").truthy();
  auto label = emboss ? engine::newEmbossedText(b, o) : engine::newText(b, o);
  label->setAnchorX(rec->num("labelAnchorX", 0.5));
  label->setFillColor(colorOf(rec->get("labelColor")));
  if (emboss) {
    if (auto ec = rec->sub("embossColor")) label->setEmbossColor(colorOf(ec->get("highlight")), colorOf(ec->get("shadow")));
  }
  b->set("myLabel", Value(ObjRef(label)));
  {
    auto off = rec->sub("labelOffset");
    double dx = off ? off->get(1).asNumber(0) : 0, dy = off ? off->get(2).asNumber(0) : 0;
    std::string align = rec->get("labelHorizAlign").toString();
    if (align == "left") {
      label->setAnchorX(0);
      dx -= w / 2;
    } else if (align == "right") {
      label->setAnchorX(1);
      dx += w / 2;
    }
    label->setPosition(dx, dy);
  }

  b->set("_enabled", true);
  b->addEventListener("touch", Value(lib));
  std::weak_ptr<engine::Group> weak = b;
  b->addEventListener("finalize", Value(engine::fn([weak] {
                        if (auto self = weak.lock()) {
                          releaseAllFocus(self);
                          self->set("isFocus", false);
                        }
                      })));
  attachMethods(b);
  (parentGroup ? parentGroup : engine::stage())->insert(b);

  if (rec->get("placeRelative").truthy()) {
    const auto& s = engine::screen();
    double unusedW = s.actualContentWidth - s.contentWidth, unusedH = s.actualContentHeight - s.contentHeight;
    double cx = s.contentWidth / 2, cy = s.contentHeight / 2;
    if (b->x() < cx) b->setX(b->x() - unusedW / 2);
    else if (b->x() > cx) b->setX(b->x() + unusedW / 2);
    if (b->y() < cy) b->setY(b->y() - unusedH / 2);
    else if (b->y() > cy) b->setY(b->y() + unusedH / 2);
  }
  resetStartPosition(b);
  return b;
}

// ---- looks ------------------------------------------------------------------------------------

void setHighlight(const GroupRef& b, bool vis, bool isEnd) {
  if (!b || !b->isValid()) return;
  const bool isSticky = sticky(b), isPush = !isSticky, isPressed = has(b, "isPressed");
  auto unselRect = objField(b, "unselRect"), selRect = objField(b, "selRect"),
       toggledRect = objField(b, "toggledRect");
  auto unselImg = objField(b, "unselImg"), selImg = objField(b, "selImg"), toggledImg = objField(b, "toggledImg");

  show(selRect, vis);
  show(unselRect, !vis);
  // Sticky looks with a toggled state: the toggled look stands for "on" at rest.
  auto toggledLooks = [&](const ObjRef& tog, const ObjRef& sel, const ObjRef& unsel) {
    if (isEnd) {
      show(tog, isPressed);
      show(sel, false);
      show(unsel, !isPressed);
    } else {
      show(tog, !vis && isPressed);
      show(sel, vis);
      show(unsel, !vis);
    }
  };
  if (isPush) {
    show(selImg, vis);
    show(unselImg, !vis);
  } else if (toggledImg) {
    toggledLooks(toggledImg, selImg, unselImg);
  } else if (toggledRect) {
    toggledLooks(toggledRect, selRect, unselRect);
  } else {
    bool selVis = isEnd ? isPressed : (vis || isPressed);
    show(selImg, selVis);
    if (selImg) show(unselImg, !selVis);
    else show(unselImg, !vis);
  }

  bool pressedLook = vis || isPressed;
  if ((isSticky && isEnd && !isPressed) || (isPush && !vis) || toggledImg) pressedLook = false;

  if (auto off = b->get("touchOffset").table()) {
    double x0 = b->get("x0").asNumber(b->x()), y0 = b->get("y0").asNumber(b->y());
    if (pressedLook) b->setPosition(x0 + off->get(1).asNumber(0), y0 + off->get(2).asNumber(0));
    else b->setPosition(x0, y0);
  }
  if (!b->get("selLabelColor").isNil() && b->get("embossColor").isNil()) {
    if (auto label = objField(b, "myLabel"))
      label->setFillColor(colorOf(b->get(pressedLook ? "selLabelColor" : "labelColor")));
  }
}

// ---- the touch handler ------------------------------------------------------------------------

bool touch(const TableRef& event) {
  if (!event) return false;
  GroupRef b = asGroup(event->get("target"));
  if (!b || !b->isValid()) return false;
  const std::string phase = event->get("phase").toString();
  const double ex = event->get("x").asNumber(), ey = event->get("y").asNumber();
  // Where the mask is dark the button is not there for touches it does not hold.
  const int id = event->get("id").asInt(1);
  const auto ids = b->get("_focusIds").table();
  const bool held = ids && ids->get(id).truthy();
  if (!held && !event->get("forceInBounds").truthy() && !maskTakes(b, ex, ey)) return false;
  const bool ending = phase == "ended" || phase == "cancelled";
  auto knob = [&](bool selected) {
    Value k = b->get("myKnob");
    if (!k.isObject()) return;
    Value sel = k.get("selImg"), unsel = k.get("unselImg");
    if (!sel.isObject()) return;
    sel.obj()->setVisible(selected);
    if (unsel.isObject()) unsel.obj()->setVisible(!selected);
  };
  // A button disabled or put in edit mode while held ignores the touch, but the hold still
  // ends with it: the press is let go (its look, its focus), and no callback runs.
  if (has(b, "editMode") || !isEnabled(b)) {
    if (ending && held) {
      knob(false);
      if (typeOf(b) == "push") b->set("isPressed", false);
      setHighlight(b, has(b, "isPressed"), true);
      if (b->isValid()) {
        releaseFocus(b, id);
        b->set("isFocus", false);
      }
    }
    return !has(b, "editMode");
  }
  const bool dispatch = !event->get("noDispatch").truthy();

  const std::string type = typeOf(b);
  bool result = true;
  auto run = [&](const char* key) {
    if (!dispatch || !result) return;
    Value cb = b->get(key);
    if (!cb.isFunction()) return;
    result = cb.call({Value(event)}).truthy();
  };
  auto sound = [&](const char* key) { playSound(b->get(key)); };
  const bool known = type == "push" || type == "toggle" || type == "radio";

  if (phase == "began") {
    knob(true);
    setHighlight(b, true, false);
    holdFocus(b, id);
    b->set("isFocus", true);
    if (type == "push") {
      b->set("isPressed", true);
      sound("sound");
      sound("pressSound");
      run("onPress");
      run("onEvent");
    } else if (type == "radio") {
      run("onEvent");
    }
    return result;
  }

  // Later phases only of a touch the button holds: one that began elsewhere and comes onto the
  // button, or ends on it, is not its press.
  if (!has(b, "isFocus") || !held) return true;
  const bool inside = event->get("forceInBounds").truthy() || mirn::display::pointInRect(ex, ey, b);

  if (phase == "moved") {
    setHighlight(b, inside, false);
    if (type == "push" || type == "radio") {
      run("onEvent");
    } else if (type == "toggle" && dispatch) {
      if (Value cb = b->get("onEvent"); cb.isFunction()) cb.call({Value(event)});
    }
    return result;
  }

  if (ending) {
    if (type == "push") {
      knob(false);
      b->set("isPressed", false);
      setHighlight(b, false, true);
      if (inside) {
        sound("sound");
        sound("releaseSound");
        run("onRelease");
        run("onEvent");
      }
    } else if (type == "toggle") {
      if (inside && has(b, "isPressed")) {
        b->set("isPressed", false);
        sound("sound");
        sound("releaseSound");
        run("onRelease");
        run("onEvent");
      } else if (inside) {
        b->set("isPressed", true);
        event->set("phase", "began");
        sound("sound");
        sound("pressSound");
        run("onPress");
        run("onEvent");
      }
      setHighlight(b, has(b, "isPressed"), true);
    } else if (type == "radio") {
      if (inside) {
        GroupRef parent = b->parent();
        GroupRef current = parent ? asGroup(parent->get("currentRadio")) : nullptr;
        if (current && current != b && current->isValid()) {
          current->set("isPressed", false);
          setHighlight(current, false, false);
          for (const char* s : kStates)
            for (const char* kind : {"Rect", "Img"})
              if (auto look = objField(current, std::string(s) + kind)) look->set("_lastVis", Value());
        }
        if (parent) parent->set("currentRadio", Value(ObjRef(b)));
        event->set("theButton", Value(ObjRef(b)));
        b->set("isPressed", true);
        sound("sound");
        sound("releaseSound");
        run("onRelease");
      }
      run("onEvent");
      setHighlight(b, has(b, "isPressed"), true);
    } else if (!known) {
      setHighlight(b, has(b, "isPressed"), true);
    }
    if (b->isValid()) {
      releaseFocus(b, id);
      b->set("isFocus", false);
    }
    return result;
  }
  return result;
}

// ---- methods ----------------------------------------------------------------------------------

bool pressed(const GroupRef& b) { return b && has(b, "isPressed"); }

void toggle(const GroupRef& b, bool noDispatch) {
  if (!b || !b->isValid()) return;
  // A touch id no touch in progress holds: taking a live id would steal that finger's focus
  // and hand it back released.
  static std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(10000, 50000);
  int id = pick(rng);
  for (int tries = 0; engine::focusOf(id) && tries < 64; ++tries) id = pick(rng);
  for (int n = 10000; engine::focusOf(id) && n <= 50000; ++n) id = n;
  auto ev = Table::make({{"target", Value(ObjRef(b))}, {"id", id}, {"x", b->x()}, {"y", b->y()}, {"name", "touch"},
                         {"phase", "began"}, {"forceInBounds", true}, {"noDispatch", noDispatch}});
  engine::dispatchTouchTo(b, ev);
  ev->set("phase", "ended");
  engine::dispatchTouchTo(b, ev);
}

void disable(const GroupRef& b, double alpha) {
  if (!b || !b->isValid()) return;
  if (isSlider(b)) return disableSlider(b);  // its own: the knob dims with the track
  b->set("_enabled", false);
  auto lockWith = [&](const char* kind) {
    for (const char* s : kStates) {
      auto look = objField(b, std::string(s) + kind);
      if (!look) continue;
      if (look->get("_lastVis").isNil()) look->set("_lastVis", look->isVisible());
      look->setVisible(false);
    }
    objField(b, std::string("locked") + kind)->setVisible(true);
  };
  if (objField(b, "lockedRect")) lockWith("Rect");
  else if (objField(b, "lockedImg")) lockWith("Img");
  else b->setAlpha(alpha);
}

void enable(const GroupRef& b) {
  if (!b || !b->isValid()) return;
  if (isSlider(b)) return enableSlider(b);
  b->set("_enabled", true);
  auto unlockWith = [&](const char* kind) {
    for (const char* s : kStates) {
      auto look = objField(b, std::string(s) + kind);
      if (!look) continue;
      Value last = look->get("_lastVis");
      if (!last.isNil()) {
        look->setVisible(last.truthy());
        look->set("_lastVis", Value());
      }
    }
    objField(b, std::string("locked") + kind)->setVisible(false);
  };
  if (objField(b, "lockedRect")) unlockWith("Rect");
  else if (objField(b, "lockedImg")) unlockWith("Img");
  else b->setAlpha(1);
}

bool isEnabled(const GroupRef& b) { return b && b->get("_enabled").truthy(); }

std::string getText(const GroupRef& b) { return b ? b->get("labelText").toString() : std::string(); }

void setText(const GroupRef& b, const Value& newText) {
  if (!b || !b->isValid()) return;
  b->set("labelText", newText);
  if (auto label = std::dynamic_pointer_cast<engine::TextObject>(objField(b, "myLabel")))
    label->setText(newText.isNil() ? std::string() : newText.toString());
}

Value getTextColor(const GroupRef& b) { return b ? b->get("_textColor") : Value(); }

void setLabelColor(const GroupRef& b, const Value& color) {
  if (!b || !b->isValid()) return;
  if (auto label = objField(b, "myLabel")) label->setFillColor(colorOf(color));
  b->set("_textColor", color);
}

void adjustLabelOffset(const GroupRef& b, const TableRef& offsetIn) {
  if (!b || !b->isValid()) return;
  TableRef offset = offsetIn ? offsetIn : Table::list({0, 0});
  b->set("labelOffset", Value(offset));
  if (auto label = objField(b, "myLabel")) label->setPosition(offset->get(1).asNumber(0), offset->get(2).asNumber(0));
}

void setSize(const GroupRef& b, double width, double height) {
  if (!b || !b->isValid() || !has(b, "editMode")) return;
  double w = b->get("w").asNumber(178), h = b->get("h").asNumber(56);
  if (w == 0 || h == 0) return;
  double sx = width / w, sy = height / h;
  b->setXScale(sx);
  b->setYScale(sy);
  if (auto label = objField(b, "myLabel")) {
    if (sx != 0) label->setXScale(1 / sx);
    if (sy != 0) label->setYScale(1 / sy);
  }
}

void resetStartPosition(const GroupRef& b) {
  if (!b || !b->isValid()) return;
  b->set("x0", b->x());
  b->set("y0", b->y());
}

void setSelColor(const GroupRef& b, const Value& color) {
  if (!b || !b->isValid()) return;
  if (auto r = objField(b, "selRect")) r->setFillColor(colorOf(color));
  if (auto i = objField(b, "selImg")) i->setFillColor(colorOf(color));
}

void setUnselColor(const GroupRef& b, const Value& color) {
  if (!b || !b->isValid()) return;
  if (auto r = objField(b, "unselRect")) r->setFillColor(colorOf(color));
  if (auto i = objField(b, "unselImg")) i->setFillColor(colorOf(color));
}

GroupRef getCurrentRadio(const GroupRef& group) { return group ? asGroup(group->get("currentRadio")) : nullptr; }

namespace {

void attachMethods(const GroupRef& b) {
  // Called as button:m(...) or button.m(...); nil once the button is removed.
  auto m = [&](auto typed) { return bind::method(b, bind::fn(typed)); };
  bind::add(b, {
      {"pressed", m(pressed)},
      {"toggle", m(toggle)},
      {"disable", bind::method(b, bind::fn(disable, kDisabledAlpha))},
      {"enable", m(enable)},
      {"isEnabled", m(isEnabled)},
      {"getText", m(getText)},
      {"setText", m(setText)},
      {"getTextColor", m(getTextColor)},
      {"setLabelColor", m(setLabelColor)},
      {"adjustLabelOffset", m(adjustLabelOffset)},
      {"setHighlight", m(setHighlight)},
      {"setSize", m(setSize)},
      {"resetStartPosition", m(resetStartPosition)},
      {"setSelColor", m(setSelColor)},
      {"setUnselColor", m(setUnselColor)},
  });
}

}  // namespace

// ---- presets ----------------------------------------------------------------------------------

TableRef buttonPresetsCatalog() { return catalog(); }

void addButtonPreset(const std::string& presetName, const TableRef& params) {
  auto rec = params ? mirn::tbl::deepCopy(params) : Table::make();
  auto dflt = [&](const char* key, Value v) {
    if (rec->get(key).isNil()) rec->set(key, std::move(v));
  };
  for (const char* s : kStates) {
    std::string st = s;
    rec->set(st + "RectEn", !rec->get(st + "RectFillColor").isNil() && rec->get(st + "ImgSrc").isNil());
  }
  dflt("buttonType", "push");
  dflt("labelText", "");
  dflt("labelSize", 20);
  dflt("labelColor", Value(Table::list({1, 1, 1, 1})));
  dflt("selLabelColor", Value(mirn::tbl::deepCopy(rec->sub("labelColor"))));
  Value font = rec->get("font");
  if (font.isNil()) font = rec->get("labelFont");
  if (font.isNil()) font = kit()->get("__gameFont");
  if (font.isNil()) font = Value(systemBoldFont());
  rec->set("labelFont", font);
  dflt("labelOffset", Value(Table::list({0, 0})));
  dflt("labelHorizAlign", "center");
  dflt("baseFolder", "ResourceDirectory");
  dflt("emboss", false);
  dflt("embossColor", Value(Table::make({{"highlight", Value(Table::make({{"r", 1}, {"g", 1}, {"b", 1}}))},
                                         {"shadow", Value(Table::make({{"r", 0}, {"g", 0}, {"b", 0}}))}})));
  dflt("labelAnchorX", 0.5);
  catalog()->set(presetName, Value(rec));
}

namespace {
GroupRef presetBuild(const GroupRef& parent, const Value& presetName, const char* type, const char* cbKey,
                     const Value& x, const Value& y, const Value& w, const Value& h, const Value& labelText,
                     const Value& cb, const TableRef& overrideParams, const TableRef& lib) {
  auto rec = Table::make({{"presetName", presetName.isNil() ? Value("default") : presetName},
                          {"buttonType", type}});
  rec->set("w", w);
  rec->set("h", h);
  rec->set("x", x);
  rec->set("y", y);
  rec->set("labelText", labelText);
  rec->set(cbKey, cb);
  if (overrideParams) overrideParams->each([&](const Value& k, const Value& v) { rec->set(k, v); });
  return newButton(parent, rec, lib);
}
}  // namespace

GroupRef presetPush(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y, const Value& w,
                    const Value& h, const Value& labelText, const Value& onRelease, const TableRef& overrideParams) {
  return presetBuild(parent, presetName, "push", "onRelease", x, y, w, h, labelText, onRelease, overrideParams, nullptr);
}
GroupRef presetToggle(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y, const Value& w,
                      const Value& h, const Value& labelText, const Value& onEvent, const TableRef& overrideParams) {
  return presetBuild(parent, presetName, "toggle", "onEvent", x, y, w, h, labelText, onEvent, overrideParams, nullptr);
}
GroupRef presetRadio(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y, const Value& w,
                     const Value& h, const Value& labelText, const Value& onRelease, const TableRef& overrideParams) {
  return presetBuild(parent, presetName, "radio", "onRelease", x, y, w, h, labelText, onRelease, overrideParams, nullptr);
}

// ---- the dynamic form ---------------------------------------------------------------------------

TableRef buttonsModuleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    // A preset builder by name: called on a table (the library), which becomes the button's
    // touch listener.
    auto preset = [](const char* type, const char* cbKey) {
      return bind::fn([type, cbKey](const TableRef& lib, const GroupRef& parent, const Value& presetName, const Value& x,
                                    const Value& y, const Value& w, const Value& h, const Value& labelText,
                                    const Value& cb, const TableRef& overrideParams) {
        return presetBuild(parent, presetName, type, cbKey, x, y, w, h, labelText, cb, overrideParams, lib);
      });
    };
    // Called on a table: the first argument is the table the call was made on (getCurrentRadio
    // and touch excepted).
    bind::add(m, {
        {"buttonPresetsCatalog", Value(catalog())},
        {"newButton", bind::fn([](const TableRef& lib, const GroupRef& parent, const TableRef& params) {
           return newButton(parent, params, lib);
         })},
        // As a table listener: (self, event); as a plain function: (event).
        {"touch", bind::fn([](const Args& a) { return touch((a.size() > 1 ? a[1] : arg(a, 0)).table()); })},
        {"getCurrentRadio", bind::fn(getCurrentRadio)},
        // A nil name is the text "nil", as the script layer prints it.
        {"addButtonPreset", bind::onTable([](const Value& name, const TableRef& params) {
           addButtonPreset(name.toString(), params);
         })},
        {"presetPush", preset("push", "onRelease")},
        {"presetToggle", preset("toggle", "onEvent")},
        {"presetRadio", preset("radio", "onRelease")},
    });
    attachSliderBuilders(m);
    return m;
  }();
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/core/interfaces/buttons", [] {
  // The special-purpose builders join the library as it loads.
  engine::require("mirn2/core/interfaces/customButtons");
  customButtons::attach(buttonsModuleTable());
  return Value(buttonsModuleTable());
});
}  // namespace

}  // namespace mirn::ifc
