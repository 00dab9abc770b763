// Display objects by name: each class's table of properties and methods (see properties.h).
// A class answers its own names first and hands the rest to its base class; what no table
// answers goes to the registered property extensions and then to the object's own fields.
#include "engine/display/display.h"

#include "engine/display/dash.h"
#include "engine/display/mask.h"
#include "engine/display/properties.h"

namespace engine {

namespace {
// The default branch covers Normal as well as anything the switch does not list, so a getter
// always has a name to hand out. The four strings must match the ones blendFromName compares
// against, or a mode read from one object and written to another would change on the way.
const char* blendName(BlendMode m) {
  switch (m) {
    case BlendMode::Add: return "add";
    case BlendMode::Multiply: return "multiply";
    case BlendMode::Screen: return "screen";
    default: return "normal";
  }
}
// The comparison is exact: "add" gives Add, while "Add" or an unknown word gives Normal. Writing
// an unknown name therefore resets the mode instead of keeping the old one.
BlendMode blendFromName(const std::string& s) {
  return s == "add" ? BlendMode::Add : s == "multiply" ? BlendMode::Multiply : s == "screen" ? BlendMode::Screen
                                                                                          : BlendMode::Normal;
}

// setFillColor(r, g, b, a) or setFillColor(paint) by name; the same for the stroke.
void setPaintBy(DisplayObject& s, const Args& a, bool isFill) {
  // The script's arguments start at a[1], which is why the loop begins at 1 and a one-value call
  // counts as having no arguments. At most four numbers are gathered: a call with 1, 0, 0, 0.5
  // fills n with those four, and a fifth would be ignored.
  Paint p;
  Color c;
  std::vector<double> n;
  for (size_t i = 1; i < a.size() && i <= 4; ++i) n.push_back(a[i].asNumber());
  if (a.size() >= 2 && a[1].isTable()) {
    // A table that paintFromValue cannot use ends the call here, before any setter runs, so the
    // object keeps the paint it had. The same holds below when the numbers do not make a colour.
    if (!paintFromValue(a[1], p)) return;
  } else if (colorFromNumbers(n, c)) {
    p.type = Paint::Type::Solid;
    p.color = c;
  } else {
    return;
  }
  isFill ? s.setFill(p) : s.setStroke(p);
}

// addEventListener(name[, listener]) by name: the object itself listens when no listener is given.
void listenerBy(DisplayObject& s, const Args& a, bool add) {
  // Without an event name there is nothing to register under, so the call does nothing. Adding and
  // removing share this function so that both fall back to the same default listener: an object
  // added without a listener can be removed without one.
  if (a.size() < 2) return;
  Value l = a.size() >= 3 ? a[2] : Value(s.shared_from_this());
  add ? s.addEventListener(a[1].asString(), l) : s.removeEventListener(a[1].asString(), l);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Every display object

const PropertyTable<DisplayObject>& DisplayObject::properties() {
  using O = DisplayObject;
  // The table is a function static, built on the first call and shared by all objects of the
  // class. The entries are captureless lambdas that get the object as a parameter, so they hold no
  // state of their own. In "return out = x, true" the comma operator stores the value first and
  // then yields true, which means the name is answered. A false would send the lookup on to the
  // next place.
  static const PropertyTable<O> t{{
      {"x", [](const O& o, Value& out) { return out = o.x_, true; }, numberSetter<O, &O::setX>},
      {"y", [](const O& o, Value& out) { return out = o.y_, true; }, numberSetter<O, &O::setY>},
      {"xScale", [](const O& o, Value& out) { return out = o.xScale_, true; }, numberSetter<O, &O::setXScale>},
      {"yScale", [](const O& o, Value& out) { return out = o.yScale_, true; }, numberSetter<O, &O::setYScale>},
      {"rotation", [](const O& o, Value& out) { return out = o.rotation_, true; }, numberSetter<O, &O::setRotation>},
      {"alpha", [](const O& o, Value& out) { return out = o.alpha_, true; }, numberSetter<O, &O::setAlpha>},
      {"anchorX", [](const O& o, Value& out) { return out = o.anchorX_, true; }, numberSetter<O, &O::setAnchorX>},
      {"anchorY", [](const O& o, Value& out) { return out = o.anchorY_, true; }, numberSetter<O, &O::setAnchorY>},
      {"isVisible", [](const O& o, Value& out) { return out = o.visible_, true; },
       [](O& o, const Value& v) { return o.setVisible(v.truthy()), true; }},
      {"isHitTestable", [](const O& o, Value& out) { return out = o.hitTestable_, true; },
       [](O& o, const Value& v) { return o.setHitTestable(v.truthy()), true; }},
      {"width", [](const O& o, Value& out) { return out = o.width(), true; }, numberSetter<O, &O::setWidth>},
      {"height", [](const O& o, Value& out) { return out = o.height(), true; }, numberSetter<O, &O::setHeight>},
      {"contentWidth", [](const O& o, Value& out) { return out = o.contentWidth(), true; }, readOnly<O>},
      {"contentHeight", [](const O& o, Value& out) { return out = o.contentHeight(), true; }, readOnly<O>},
      {"contentBounds",
       [](const O& o, Value& out) {
         // The bounds are worked out at the moment of reading and copied into a table as four
         // numbers. Writing to that table does not move the object, and a table kept by the script
         // does not follow later moves.
         auto b = o.contentBounds();
         out = Table::make({{"xMin", b.xMin}, {"yMin", b.yMin}, {"xMax", b.xMax}, {"yMax", b.yMax}});
         return true;
       },
       readOnly<O>},
      {"strokeWidth", [](const O& o, Value& out) { return out = o.strokeWidth_, true; }, numberSetter<O, &O::setStrokeWidth>},
      {"strokeDash", [](const O& o, Value& out) { return out = strokeDashValue(o), true; },
       [](O& o, const Value& v) { return setStrokeDashValue(o, v), true; }},
      {"stroke", nullptr,
       [](O& o, const Value& v) {
         // A value that is no paint leaves the stroke as it is, yet the setter still returns true.
         // The name counts as handled, so the bad value is not passed on to be stored under the
         // same name somewhere else.
         Paint p;
         if (paintFromValue(v, p)) o.setStroke(p);
         return true;
       }},
      {"fill", nullptr,
       [](O& o, const Value& v) {
         // Works as for the stroke: the paint is set only when it could be read, and the write is
         // claimed either way.
         Paint p;
         if (paintFromValue(v, p)) o.setFill(p);
         return true;
       }},
      {"blendMode", [](const O& o, Value& out) { return out = blendName(o.blend_), true; },
       [](O& o, const Value& v) { return o.setBlendMode(blendFromName(v.asString())), true; }},
      {"parent",
       [](const O& o, Value& out) {
         // An object without a parent answers with an empty value and true. Returning false
         // instead would let the search go on and perhaps find a field of the same name.
         auto p = o.parent();
         out = p ? Value(ObjRef(p)) : Value();
         return true;
       },
       readOnly<O>},
      // Methods.
      {"removeSelf", [](const O& o, Value& out) {
         // shared_from_this supplies an owning reference, so the object stays alive at least until
         // removeObject has returned, even if its group held the last other reference.
         return out = methodOf(o, [](O& s, const Args&) { removeObject(s.shared_from_this()); }), true;
       }},
      {"setFillColor", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) { setPaintBy(s, a, true); }), true;
       }},
      {"setStrokeColor", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) { setPaintBy(s, a, false); }), true;
       }},
      {"toFront", [](const O& o, Value& out) { return out = methodOf(o, [](O& s, const Args&) { s.toFront(); }), true; }},
      {"toBack", [](const O& o, Value& out) { return out = methodOf(o, [](O& s, const Args&) { s.toBack(); }), true; }},
      {"addEventListener", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) { listenerBy(s, a, true); }), true;
       }},
      {"removeEventListener", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) { listenerBy(s, a, false); }), true;
       }},
      {"dispatchEvent", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) -> Value {
                  // Only a table can be dispatched as an event; with anything else, or with no
                  // argument, the script gets an empty value back. Otherwise the result of
                  // dispatchEvent goes back to the caller.
                  if (a.size() < 2 || !a[1].isTable()) return Value();
                  return s.dispatchEvent(a[1].table());
                }),
                true;
       }},
      // insert(child) or insert(index, child), on groups only.
      {"insert", [](const O& o, Value& out) {
         // On an object that is not a group the name is left unanswered, so the lookup goes on as
         // for any unknown name.
         if (!o.isGroup()) return false;
         return out = methodOf(o, [](O& s, const Args& a) {
                  auto& g = static_cast<Group&>(s);
                  // The indexed form is tested first and needs both a number and an object. With
                  // a[0] skipped, insert(2, child) arrives as three values and calls insertAt(2,
                  // child). For insert(child, something) a[1] is not a number, so the second
                  // branch takes the child and ignores the rest. Any other mix does nothing.
                  if (a.size() >= 3 && a[1].isNumber() && a[2].isObject()) g.insertAt(a[1].asInt(), a[2].obj());
                  else if (a.size() >= 2 && a[1].isObject()) g.insert(a[1].obj());
                }),
                true;
       }},
  }};
  return t;
}

// The table is asked first, then the mask. The first letter is only a cheap filter that spares
// most unknown names the mask lookup; a name such as "index" passes it and getMaskProperty still
// decides. The empty check must come before k[0]. A mask property with another initial would need
// both this test and the one in setNative changed.
bool DisplayObject::getNative(std::string_view k, Value& out) const {
  if (properties().get(*this, k, out)) return true;
  // The mask's names all begin with "mask" or "isHitTestMask".
  return !k.empty() && (k[0] == 'm' || k[0] == 'i') && getMaskProperty(*this, k, out);
}

// Follows the same order as getNative, so a name is read from and written to the same place. False
// tells the caller that neither the table nor the mask took the value.
bool DisplayObject::setNative(std::string_view k, const Value& v) {
  if (properties().set(*this, k, v)) return true;
  return !k.empty() && (k[0] == 'm' || k[0] == 'i') && setMaskProperty(*this, k, v);
}

// ---------------------------------------------------------------------------------------------
// Groups and shapes

const PropertyTable<Group>& Group::properties() {
  static const PropertyTable<Group> t{{
      {"numChildren", [](const Group& g, Value& out) { return out = g.numChildren(), true; }},
  }};
  return t;
}
// The || stops at the first table that answers, so a name in the group's table hides the same name
// in the base class. The subclasses below chain in the same way.
bool Group::getNative(std::string_view k, Value& out) const {
  return properties().get(*this, k, out) || DisplayObject::getNative(k, out);
}

const PropertyTable<RectObject>& RectObject::properties() {
  using O = RectObject;
  static const PropertyTable<O> t{{
      // The corner radius is a name of rounded rectangles only.
      {"cornerRadius",
       [](const O& o, Value& out) { return o.kind_ == Kind::RoundedRect && (out = o.corner_, true); },
       [](O& o, const Value& v) {
         // For a plain rectangle both getter and setter return false, so "cornerRadius" is treated
         // like any unknown name and goes on to the base class. On a rounded rectangle a value
         // that is not a number is dropped, but the name still counts as handled.
         if (o.kind_ != Kind::RoundedRect) return false;
         if (v.isNumber()) o.setCornerRadius(v.asNumber());
         return true;
       }},
      {"path", [](const O& o, Value& out) {
         // The sizes are copied into the table, so changing its fields does not reshape the
         // rectangle. The radius is included for both kinds, unlike the cornerRadius name.
         out = Table::make({{"width", o.w_}, {"height", o.h_}, {"radius", o.corner_}});
         return true;
       }},
  }};
  return t;
}
bool RectObject::getNative(std::string_view k, Value& out) const {
  return properties().get(*this, k, out) || DisplayObject::getNative(k, out);
}
// Only when the rectangle's own table refuses the name does the write reach the base class, which
// is how a plain rectangle's cornerRadius leaves this class.
bool RectObject::setNative(std::string_view k, const Value& v) {
  return properties().set(*this, k, v) || DisplayObject::setNative(k, v);
}

const PropertyTable<CircleObject>& CircleObject::properties() {
  using O = CircleObject;
  // The radius can be written through its setter, while path only hands out a copy of it; writing
  // to that copy leaves the circle alone.
  static const PropertyTable<O> t{{
      {"radius", [](const O& o, Value& out) { return out = o.r_, true; }, numberSetter<O, &O::setRadius>},
      {"path", [](const O& o, Value& out) { return out = Table::make({{"radius", o.r_}}), true; }},
  }};
  return t;
}
bool CircleObject::getNative(std::string_view k, Value& out) const {
  return properties().get(*this, k, out) || DisplayObject::getNative(k, out);
}
bool CircleObject::setNative(std::string_view k, const Value& v) {
  return properties().set(*this, k, v) || DisplayObject::setNative(k, v);
}

// ---------------------------------------------------------------------------------------------
// Sprites and text

const PropertyTable<SpriteObject>& SpriteObject::properties() {
  using O = SpriteObject;
  // The playback state is exposed through readOnly entries, and scripts change it through the
  // methods further down the table. Only timeScale takes a plain assignment.
  static const PropertyTable<O> t{{
      {"frame", [](const O& o, Value& out) { return out = o.frame_, true; }, readOnly<O>},
      {"numFrames", [](const O& o, Value& out) { return out = o.numFrames(), true; }, readOnly<O>},
      {"isPlaying", [](const O& o, Value& out) { return out = o.playing_, true; }, readOnly<O>},
      {"sequence", [](const O& o, Value& out) { return out = o.sequence(), true; }, readOnly<O>},
      {"timeScale", [](const O& o, Value& out) { return out = o.timeScale_, true; }, numberSetter<O, &O::setTimeScale>},
      {"play", [](const O& o, Value& out) { return out = methodOf(o, [](O& s, const Args&) { s.play(); }), true; }},
      {"pause", [](const O& o, Value& out) { return out = methodOf(o, [](O& s, const Args&) { s.pause(); }), true; }},
      {"setSequence", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) {
                  // A call without a sequence name is ignored, so the current sequence goes on.
                  if (a.size() >= 2) s.setSequence(a[1].asString());
                }),
                true;
       }},
      {"setFrame", [](const O& o, Value& out) {
         return out = methodOf(o, [](O& s, const Args& a) {
                  // The index is passed on as an integer without a range check here; limits are up
                  // to setFrame. A call without an index does nothing.
                  if (a.size() >= 2) s.setFrame(a[1].asInt());
                }),
                true;
       }},
  }};
  return t;
}
// The chain goes to ImageObject and not straight to DisplayObject, because a sprite is also an
// image and must keep any names that class answers.
bool SpriteObject::getNative(std::string_view k, Value& out) const {
  return properties().get(*this, k, out) || ImageObject::getNative(k, out);
}
bool SpriteObject::setNative(std::string_view k, const Value& v) {
  return properties().set(*this, k, v) || ImageObject::setNative(k, v);
}

const PropertyTable<TextObject>& TextObject::properties() {
  using O = TextObject;
  // A number assigned to text goes through numberToText, so its formatting is decided there; any
  // other value goes through asString. Both text and size are read from the options the object
  // holds and written through setters, not into the fields directly.
  static const PropertyTable<O> t{{
      {"text", [](const O& o, Value& out) { return out = o.opt_.text, true; },
       [](O& o, const Value& v) { return o.setText(v.isNumber() ? numberToText(v.asNumber()) : v.asString()), true; }},
      {"size", [](const O& o, Value& out) { return out = o.opt_.fontSize, true; }, numberSetter<O, &O::setFontSize>},
  }};
  return t;
}
bool TextObject::getNative(std::string_view k, Value& out) const {
  return properties().get(*this, k, out) || DisplayObject::getNative(k, out);
}
bool TextObject::setNative(std::string_view k, const Value& v) {
  return properties().set(*this, k, v) || DisplayObject::setNative(k, v);
}

}  // namespace engine
