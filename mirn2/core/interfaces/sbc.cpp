// Sliders, rollers and table togglers: the builders (part of the button library), the slider
// methods, and the standard callbacks with their preparers (module "mirn2/core/interfaces/sbc").
#include "mirn2/core/interfaces/sbc.h"

#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/colorOf.h"

namespace mirn::ifc {

using engine::ObjRef;
using engine::Table;

namespace {

// fmod keeps the sign of its first operand, so a negative remainder gets one full turn added.
// Callers compare the result exactly with 0, 90, 180 and 270; a track turned by 90.5 matches none
// of them.
double rotationOf(const GroupRef& track) {
  double r = std::fmod(track->rotation(), 360);
  return r < 0 ? r + 360 : r;  // -90 reads as 270, -180 as 180
}

// The track's ends and length along its own axis, in its parent's frame.
struct Track {
  double left, right, top, bottom, length;
};
// Half a knob is taken off both ends, so these are limits for the knob's centre. A track at x 320
// with w 300 and a knob with kw 40 gives left 190, right 450 and length 260. The vertical ends use
// w too, because a turned track still has its long side in w.
Track geometry(const GroupRef& track, const GroupRef& knob) {
  double W = track->get("w").asNumber(track->width());
  double k = knob ? knob->get("kw").asNumber(0) : 0;
  double x = track->x(), y = track->y();
  return {x - W / 2 + k / 2, x + W / 2 - k / 2, y - W / 2 + k / 2, y + W / 2 - k / 2, W - k};
}

GroupRef knobOf(const GroupRef& track) { return track ? asGroup(track->get("myKnob")) : nullptr; }

// A content point in the frame of the track's parent (where its position is measured).
void toParentFrame(const GroupRef& track, double cx, double cy, double& px, double& py) {
  GroupRef parent = track->parent();
  if (!parent || parent == engine::stage()) {
    px = cx;
    py = cy;
    return;
  }
  (parent->contentTransform() * engine::childOffset(*parent)).inverse().apply(cx, cy, px, py);
}

// Places the knob for a value; only the four axis rotations move it.
void placeKnob(const GroupRef& track, double value) {
  GroupRef knob = knobOf(track);
  if (!knob) return;
  Track g = geometry(track, knob);
  double r = rotationOf(track);
  // A track from quickHorizSlider() carries this flag and is placed along x whatever its rotation.
  bool horizOnly = track->get("_horizOnly").truthy();
  // With left 190, right 450 and length 260, a value of 0.25 puts the knob at x 255 for rotation 0
  // and at x 385 for rotation 180, where the scale starts from the other end.
  if (r == 0 || horizOnly) knob->setX(g.left + g.length * value);
  else if (r == 90) knob->setY(g.top + g.length * value);
  else if (r == 180) knob->setX(g.right - g.length * value);
  else if (r == 270) knob->setY(g.bottom - g.length * value);
}

// The callbacks call this last, so the chained function finds the label, value or table entry
// already updated. Its answer is passed on unchanged.
Value chainedResult(const GroupRef& b, const TableRef& event) {
  Value cb = b->get("_chainedCB");
  if (cb.isFunction()) return cb.call({Value(event)});
  return Value(true);
}

GroupRef targetOf(const TableRef& event) { return event ? asGroup(event->get("target")) : nullptr; }

// The knob group: two images of kw by kh, the selected one hidden, tinted when tints are given.
GroupRef makeKnob(const GroupRef& parent, const GroupRef& track, const TableRef& preset) {
  auto knob = engine::newGroup(parent);
  double kw = track->get("kw").asNumber(0), kh = track->get("kh").asNumber(0);
  // geometry() reads kw from the knob, so it has to be stored there before finishSlider() measures
  // the track.
  knob->set("kw", kw);
  knob->set("kh", kh);
  engine::Dir dir = mirn::io::dirFromValue(track->get("baseFolder"), engine::Dir::Resource);
  for (const char* st : {"unsel", "sel"}) {
    std::string s = st;
    Value src = track->get(s + "KnobImg");
    // A look without an image name is left out, as is one whose image can't be made; the group is
    // returned even if it stays empty.
    if (!src.isString()) continue;
    auto img = engine::newImageRect(knob, src.asString(), dir, kw, kh);
    if (!img) continue;
    if (preset) {
      if (Value tint = preset->get(s + "KnobImgFillColor"); tint.isTable()) img->setFillColor(colorOf(tint));
    }
    img->setVisible(s == "unsel");
    knob->set(s + "Img", Value(ObjRef(img)));
  }
  return knob;
}

void attachSliderMethods(const GroupRef& track) {
  // These methods go on once myKnob is stored, since setValue, disable and enable reach the knob
  // through that field. The _slider mark set below is what isSlider() tests.
  bind::add(track, {
      {"getValue", bind::method(track, bind::fn(getValue))},
      {"setValue", bind::method(track, bind::fn(setValue))},
      {"disable", bind::method(track, bind::fn(disableSlider))},
      {"enable", bind::method(track, bind::fn(enableSlider))},
  });
  track->set("_slider", true);
}

// The slider's own disable and enable dim the track's two looks and the knob.
void dim(const GroupRef& s, double alpha) {
  for (const char* f : {"selImg", "unselImg"})
    if (Value o = s->get(f); o.isObject()) o.obj()->setAlpha(alpha);
  if (auto k = knobOf(s)) k->setAlpha(alpha);
}

// The shared last step of presetSlider() and quickHorizSlider(). The track must be built already
// and carry kw, kh, baseFolder and the knob image names, because makeKnob() reads them from it.
Slider finishSlider(const GroupRef& parent, const GroupRef& track, const TableRef& preset) {
  GroupRef p = parent ? parent : engine::stage();
  auto knob = makeKnob(p, track, preset);
  track->set("myKnob", Value(ObjRef(knob)));
  Track g = geometry(track, knob);
  double r = rotationOf(track);
  // Value 0 lies at the top, right or bottom end for rotation 90, 180 or 270, and at the left end
  // otherwise. Both coordinates are set here, since placeKnob() later changes just the one along
  // the track.
  if (r == 90) knob->setPosition(track->x(), g.top);
  else if (r == 180) knob->setPosition(g.right, track->y());
  else if (r == 270) knob->setPosition(track->x(), g.bottom);
  else knob->setPosition(g.left, track->y());
  knob->setRotation(track->rotation());
  p->insert(knob);  // brought above the track
  track->set("value", 0);
  attachSliderMethods(track);
  return {track, knob};
}

TableRef record(const Value& presetName, const char* type, const Value& x, const Value& y, const Value& w,
                const Value& h) {
  auto rec = Table::make({{"presetName", presetName.isNil() ? Value("default") : presetName}, {"buttonType", type}});
  rec->set("x", x);
  rec->set("y", y);
  rec->set("w", w);
  rec->set("h", h);
  return rec;
}

void copyOver(const TableRef& rec, const TableRef& overrides) {
  // Builders call this after filling the record, so an override wins over the same field given as
  // an argument, callbacks included. A null table changes nothing.
  if (overrides) overrides->each([&](const Value& k, const Value& v) { rec->set(k, v); });
}

// The text form of a list entry, as the rollers compare it.
std::string textOf(const Value& v) { return v.isNil() ? std::string("nil") : v.toString(); }

std::string swapped(std::string s, bool toUnderbar) {
  // Turns "my level" into "my_level" or back. The cast matters because isspace is undefined for a
  // negative char, which a byte outside ASCII can be.
  for (char& c : s) {
    if (toUnderbar && std::isspace(static_cast<unsigned char>(c))) c = '_';
    else if (!toUnderbar && c == '_') c = ' ';
  }
  return s;
}

}  // namespace

// ---- builders -------------------------------------------------------------------------------

Slider presetSlider(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y, const Value& w,
                    const Value& h, const Value& onEvent, const Value& onRelease, const TableRef& overrideParams) {
  auto rec = record(presetName, "push", x, y, w, h);
  rec->set("onEvent", onEvent);
  rec->set("onRelease", onRelease);
  copyOver(rec, overrideParams);
  // Filled in after the overrides, so a label given there stays and a slider without one gets an
  // empty text.
  if (rec->get("labelText").isNil()) rec->set("labelText", "");
  // The name is read back from the record because an override may have changed it. Looking it up
  // before the button is made means a missing preset leaves no track behind.
  auto preset = buttonPresetsCatalog()->sub(rec->get("presetName").toString());
  if (!preset) {
    engine::logLine("presetSlider(): no button preset '" + rec->get("presetName").toString() + "'; no slider made");
    return {};
  }
  auto track = newButton(parent, rec);
  return finishSlider(parent, track, preset);
}

Slider quickHorizSlider(const GroupRef& parent, double x, double y, double w, double h, const std::string& imageBase,
                        const Value& onEvent, const Value& onRelease, const std::string& knobImgBase, double kw,
                        double kh) {
  // An image base of "img/track" gives "img/track.png" and "img/trackOver.png"; the knob base
  // works the same way.
  auto rec = Table::make({{"x", x}, {"y", y}, {"w", w}, {"h", h}, {"buttonType", "push"},
                          {"unselImgSrc", imageBase + ".png"}, {"selImgSrc", imageBase + "Over.png"},
                          {"unselKnobImg", knobImgBase + ".png"}, {"selKnobImg", knobImgBase + "Over.png"},
                          {"kw", kw}, {"kh", kh}, {"emboss", true}, {"labelText", ""}});
  rec->set("onEvent", onEvent);
  rec->set("onRelease", onRelease);
  auto track = newButton(parent, rec);
  track->set("_horizOnly", true);
  return finishSlider(parent, track, nullptr);
}

GroupRef presetTableRoller(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                           const Value& w, const Value& h, const TableRef& srcTable, const Value& onRelease,
                           const TableRef& overrideParams) {
  auto rec = record(presetName, "push", x, y, w, h);
  // The label starts at the first list entry. tableRoller_CB finds its place in the list from the
  // label text, so no index is stored anywhere.
  rec->set("labelText", srcTable ? srcTable->get(1) : Value());
  rec->set("onRelease", Value(bind::fn(tableRoller_CB)));
  copyOver(rec, overrideParams);
  auto b = newButton(parent, rec);
  // The roller step occupies the button's onRelease, so the caller's onRelease goes along as the
  // chained callback. The swap flag is read from the button because the preparer writes that field
  // again, and a plain false would undo an override.
  prep_tableRoller(b, srcTable, onRelease, b->get("_underBarSwap").truthy());
  return b;
}

GroupRef presetTable2TableRoller(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                                 const Value& w, const Value& h, const TableRef& srcTable, const TableRef& dstTable,
                                 const Value& entryName, const Value& onRelease, const TableRef& overrideParams) {
  auto rec = record(presetName, "push", x, y, w, h);
  rec->set("onRelease", Value(bind::fn(table2TableRoller_CB)));
  copyOver(rec, overrideParams);
  auto b = newButton(parent, rec);
  // Mind the order: this builder takes the source list before the destination table, the preparer
  // the other way round. The preparer also sets the first label.
  prep_table2TableRoller(b, dstTable, entryName, srcTable, onRelease);
  return b;
}

GroupRef presetTableToggler(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                            const Value& w, const Value& h, const Value& labelText, const TableRef& dstTable,
                            const Value& entryName, const Value& onToggle, const TableRef& overrideParams) {
  auto rec = record(presetName, "toggle", x, y, w, h);
  rec->set("labelText", labelText);
  rec->set("onEvent", Value(bind::fn(tableToggler_CB)));
  copyOver(rec, overrideParams);
  auto b = newButton(parent, rec);
  // This has to follow newButton(), as the preparer may toggle the button at once. onToggle can
  // therefore run before this builder returns, when the caller doesn't hold the button yet.
  prep_tableToggler(b, dstTable, entryName, onToggle);
  return b;
}

Slider presetSlider2Table(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                          const Value& w, const Value& h, const TableRef& dstTable, const Value& entryName,
                          const Value& onEvent, const Value& onRelease, const TableRef& overrideParams) {
  Value cb = Value(bind::fn(horizSlider2Table_CB));
  Slider s = presetSlider(parent, presetName, x, y, w, h, cb, Value(), overrideParams);
  // The slider was built with the callback as onEvent and nothing as onRelease, so the caller's
  // function runs through the chain instead. A null track means the preset was missing and there
  // is nothing to prepare.
  if (s.track) prep_horizSlider2Table(s.track, dstTable, entryName, onRelease.isNil() ? onEvent : onRelease);
  return s;
}

// ---- slider methods -----------------------------------------------------------------------------

bool isSlider(const GroupRef& b) { return b && b->get("_slider").truthy(); }

void disableSlider(const GroupRef& s) {
  if (!s || !s->isValid()) return;
  s->set("_enabled", false);
  dim(s, 0.3);
}

void enableSlider(const GroupRef& s) {
  if (!s || !s->isValid()) return;
  s->set("_enabled", true);
  dim(s, 1);
}

double getValue(const GroupRef& s) { return s ? mirn::round(s->get("value").asNumber(0), 2) : 0; }

void setValue(const GroupRef& s, const Value& val) {
  if (!s || !s->isValid()) return;
  double v = 0;
  // NaN needs its own test because it would pass both range comparisons below unclamped.
  if (!val.isNumber() || std::isnan(val.asNumber())) {
    engine::logLine("slider setValue(): not a number (" + textOf(val) + "); using 0");
  } else {
    v = val.asNumber();
    v = v < 0 ? 0 : v > 1 ? 1 : mirn::round(v, 2);
  }
  s->set("value", v);
  placeKnob(s, v);
}

// ---- standard callbacks -------------------------------------------------------------------------

void prep_tableRoller(const GroupRef& b, const TableRef& srcTable, const Value& chainedCB, bool underBarSwap) {
  if (!b) return;
  b->set("_srcTable", srcTable ? Value(srcTable) : Value());
  b->set("_chainedCB", chainedCB);
  b->set("_underBarSwap", underBarSwap);
}

// The position is looked up afresh from the label text, so entries with equal text can't be told
// apart: in {a, b, a, c} a roller going forward from the first a circles between a and b and
// doesn't reach c.
Value tableRoller_CB(const TableRef& event) {
  GroupRef b = targetOf(event);
  if (!b) return Value(true);
  auto list = b->get("_srcTable").table();
  int n = list ? list->length() : 0;
  if (n > 0) {  // an empty list leaves the label as it is
    bool swap = b->get("_underBarSwap").truthy();
    std::string current = getText(b);
    // The label shows spaces where the list has underscores, so it is turned back before
    // comparing; "my level" then matches the entry "my_level".
    if (swap) current = swapped(current, true);
    int j = 0;
    if (!event->get("backwards").truthy()) {
      for (int i = 1; i <= n && !j; ++i)
        if (textOf(list->get(i)) == current) j = i;
      // A label that isn't in the list leaves j at 0 and so leads to entry 1. With three entries,
      // 3 becomes 4 and wraps to 1.
      j = j + 1 > n ? 1 : j + 1;
    } else {
      for (int i = n; i >= 1 && !j; --i)
        if (textOf(list->get(i)) == current) j = i;
      // Going back, both an unknown label and entry 1 lead to the last entry.
      j = j == 0 ? n : j - 1 < 1 ? n : j - 1;
    }
    Value next = list->get(j);
    setText(b, swap ? Value(swapped(textOf(next), false)) : next);
  }
  return chainedResult(b, event);
}

void prep_table2TableRoller(const GroupRef& b, const TableRef& dstTable, const Value& entryName,
                            const TableRef& srcTable, const Value& chainedCB) {
  if (!b) return;
  b->set("_srcTable", srcTable ? Value(srcTable) : Value());
  b->set("_dstTable", dstTable ? Value(dstTable) : Value());
  b->set("_entryname", entryName);
  b->set("_chainedCB", chainedCB);
  // The button opens on the current setting. That text needn't be in the list; the first step then
  // goes to entry 1.
  if (dstTable && !entryName.isNil()) setText(b, dstTable->get(entryName));
}

Value table2TableRoller_CB(const TableRef& event) {
  GroupRef b = targetOf(event);
  if (!b) return Value(true);
  auto list = b->get("_srcTable").table();
  int n = list ? list->length() : 0;
  if (n > 0) {
    std::string current = textOf(b->get("labelText"));
    int j = 0;
    for (int i = 1; i <= n && !j; ++i)
      if (textOf(list->get(i)) == current) j = i;
    j = j + 1 > n ? 1 : j + 1;
    setText(b, list->get(j));
    auto dst = b->get("_dstTable").table();
    Value entry = b->get("_entryname");
    // Stores the list's own value rather than its label text, so a number stays a number. It comes
    // before the chained callback, which can then read the new entry.
    if (dst && !entry.isNil()) dst->set(entry, list->get(j));
  }
  return chainedResult(b, event);
}

void prep_tableToggler(const GroupRef& b, const TableRef& dstTable, const Value& entryName, const Value& chainedCB) {
  if (!b) return;
  // The three fields are stored before the toggle below, because tableToggler_CB reads them while
  // the toggle runs.
  b->set("_dstTable", dstTable ? Value(dstTable) : Value());
  b->set("_entryname", entryName);
  b->set("_chainedCB", chainedCB);
  if (dstTable && !entryName.isNil() && dstTable->get(entryName) == Value(true)) {
    toggle(b);  // with callbacks: the toggle turns on and the entry is written back
  } else if (chainedCB.isFunction()) {
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> pick(1000, 10000);
    // Nothing is toggled on this path, so the chained callback gets a made-up touch event at the
    // button's own position. That lets the caller's handler run for the starting state here too;
    // its answer is dropped.
    auto ev = Table::make({{"name", "touch"}, {"phase", "ended"}, {"target", Value(ObjRef(b))},
                           {"time", engine::nowMs()}, {"x", b->x()}, {"y", b->y()}, {"xStart", b->x()},
                           {"yStart", b->y()}, {"id", pick(rng)}});
    chainedCB.call({Value(ev)});
  }
}

Value tableToggler_CB(const TableRef& event) {
  GroupRef b = targetOf(event);
  if (!b) return Value(true);
  auto dst = b->get("_dstTable").table();
  if (!dst) return Value(true);
  Value entry = b->get("_entryname");
  if (!entry.isNil()) dst->set(entry, pressed(b));
  return chainedResult(b, event);
}

void prep_horizSlider2Table(const GroupRef& b, const TableRef& dstTable, const Value& entryName,
                            const Value& chainedCB) {
  if (!b) return;
  b->set("_dstTable", dstTable ? Value(dstTable) : Value());
  b->set("_entryname", entryName);
  b->set("_chainedCB", chainedCB);
  // Without a table, an entry name or a stored number, setValue() falls back to 0 and logs it. The
  // table itself isn't written here, so a missing entry stays missing until a slider event
  // arrives.
  setValue(b, dstTable && !entryName.isNil() ? dstTable->get(entryName) : Value());
}

Value horizSlider2Table_CB(const TableRef& event) {
  GroupRef b = targetOf(event);
  if (!b || !b->isValid()) return Value(true);
  GroupRef knob = knobOf(b);
  Track g = geometry(b, knob);
  double x, y;
  toParentFrame(b, event->get("x").asNumber(0), event->get("y").asNumber(0), x, y);
  // Clamping makes a touch beyond an end of the track count as that end, which gives exactly 0 or
  // 1. Both axes are clamped, though just the one along the track is used.
  x = x < g.left ? g.left : x > g.right ? g.right : x;
  y = y < g.top ? g.top : y > g.bottom ? g.bottom : y;
  // At rotation 270 the scale starts at the bottom: with top 100 and length 200, a touch at y 150
  // gives (200 - 50) / 200 = 0.75.
  double r = rotationOf(b);
  // The stored value is the starting point, so a rotation off the four axes keeps it.
  double value = b->get("value").asNumber(0);
  bool axis = true;
  if (g.length <= 0) axis = false;  // no room to slide: the knob and the value stay
  else if (r == 0) value = (x - g.left) / g.length;
  else if (r == 90) value = (y - g.top) / g.length;
  else if (r == 180) value = (g.length - (x - g.left)) / g.length;
  else if (r == 270) value = (g.length - (y - g.top)) / g.length;
  else axis = false;
  // The knob follows the touch exactly while the value is rounded afterwards. With left 190 and
  // length 260, a touch at x 290 stores 0.38, for which setValue() would put the knob at x 288.8.
  if (axis && knob) {
    if (r == 0 || r == 180) knob->setX(x);
    else knob->setY(y);
  }
  value = mirn::round(value, 2);
  b->set("value", value);
  auto dst = b->get("_dstTable").table();
  Value entry = b->get("_entryname");
  if (dst && !entry.isNil()) dst->set(entry, value);
  return chainedResult(b, event);
}

// ---- the dynamic forms ----------------------------------------------------------------------------

namespace {
Value sliderPair(const Slider& s) {
  // Nil lets a script test for a slider that wasn't made; otherwise entry 1 is the track and entry
  // 2 the knob.
  if (!s.track) return Value();
  return Value(Table::list({Value(ObjRef(s.track)), Value(ObjRef(s.knob))}));
}
// A slider builder whose result is {track, knob} (nil when no slider was made).
template <class... P>
std::function<Value(P...)> givingPair(Slider (*build)(P...)) {
  return [build](P... p) { return sliderPair(build(p...)); };
}
}  // namespace

void attachSliderBuilders(const TableRef& m) {
  // Called on the library: the first argument is the table.
  bind::add(m, {
      {"presetSlider", bind::onTable(givingPair(presetSlider))},
      // The image bases are texts as the script layer prints any value (nil: "nil").
      {"quickHorizSlider", bind::onTable([](const GroupRef& parent, double x, double y, double w, double h,
                                            const Value& imageBase, const Value& onEvent, const Value& onRelease,
                                            const Value& knobImgBase, double kw, double kh) {
         return sliderPair(quickHorizSlider(parent, x, y, w, h, imageBase.toString(), onEvent, onRelease,
                                            knobImgBase.toString(), kw, kh));
       })},
      {"presetTableRoller", bind::onTable(presetTableRoller)},
      {"presetTable2TableRoller", bind::onTable(presetTable2TableRoller)},
      {"presetTableToggler", bind::onTable(presetTableToggler)},
      {"presetSlider2Table", bind::onTable(givingPair(presetSlider2Table))},
  });
}

namespace {
// The callbacks take the event; the preparers are plain functions of the button.
Value sbcTable() {
  auto t = Table::make();
  bind::add(t, {
      {"tableRoller_CB", bind::fn(tableRoller_CB)},
      {"table2TableRoller_CB", bind::fn(table2TableRoller_CB)},
      {"tableToggler_CB", bind::fn(tableToggler_CB)},
      {"horizSlider2Table_CB", bind::fn(horizSlider2Table_CB)},
      {"prep_tableRoller", bind::fn(prep_tableRoller)},
      {"prep_table2TableRoller", bind::fn(prep_table2TableRoller)},
      {"prep_tableToggler", bind::fn(prep_tableToggler)},
      {"prep_horizSlider2Table", bind::fn(prep_horizSlider2Table)},
  });
  return Value(t);
}
// reg exists for its initializer, which registers sbcTable under this path during static
// initialization.
const bool reg = engine::registerModule("mirn2/core/interfaces/sbc", sbcTable);
}  // namespace

}  // namespace mirn::ifc
