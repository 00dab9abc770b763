// Touch delivery: hit-testing from the top of the stage, propagation to ancestors, focus per
// touch id, taps; and the key and mouse events on the runtime dispatcher.
#include "engine/ui/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/platform/audio.h"
#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/core/loop.h"
#include "engine/display/mask.h"
#include "engine/platform/system.h"
#include "engine/ui/alert.h"
#include "engine/ui/textfield.h"

namespace engine {

namespace {
struct TouchState {
  double xStart = 0, yStart = 0, beganMs = 0;
  bool moved = false;
};
struct InputState {
  std::unordered_map<int, std::weak_ptr<DisplayObject>> focus;
  std::weak_ptr<DisplayObject> allFocus;
  bool hasAllFocus = false;
  bool multitouch = false;
  std::unordered_map<long long, int> fingers;  // device finger -> touch id
  // The mouse drag (touch 1) and its mirrored companion, mirrored about (mirrorCx, mirrorCy).
  bool mouseDown = false, mirrorDown = false;
  double mirrorCx = 0, mirrorCy = 0;
  // The back key's press in progress was taken by an alert or the keyboard.
  bool backTaken = false;
  std::unordered_map<int, TouchState> touches;
  double lastTapMs = -1e9, lastTapX = 0, lastTapY = 0;
  int numTaps = 0;
};
InputState& S() {
  static InputState s;
  return s;
}

bool hidden(const DisplayObject& o) { return !o.isVisible() || o.alpha() <= 0; }

// m: the transform from o's parent's child space to content.
void collect(const ObjRef& o, const Affine& parentM, double x, double y, std::vector<ObjRef>& out) {
  if (!o->isValid() || (hidden(*o) && !o->isHitTestable())) return;
  Affine m = parentM * o->localTransform();
  double lx, ly;
  if (o->maskEffect) {
    m.inverse().apply(x, y, lx, ly);
    if (o->maskEffect->hitTestMasked && maskCoverage(*o, lx, ly) < 0.5) return;
  }
  if (o->isGroup()) {
    Affine cm = m * childOffset(*o);
    if (o->kind() == Kind::Container) {
      cm.inverse().apply(x, y, lx, ly);
      Bounds c = static_cast<const Container&>(*o).clipBox();
      if (lx < c.xMin || lx > c.xMax || ly < c.yMin || ly > c.yMax) return;
    }
    auto& kids = static_cast<const Group&>(*o).children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) collect(*it, cm, x, y, out);
    return;
  }
  m.inverse().apply(x, y, lx, ly);
  if (o->containsLocal(lx, ly)) out.push_back(o);
}

// The hit objects, each followed by its ancestors not yet reached, stage excluded.
std::vector<ObjRef> propagationOrder(double x, double y) {
  std::vector<ObjRef> out;
  std::unordered_set<const DisplayObject*> seen;
  GroupRef st = stage();
  for (auto& hit : hitTestAll(x, y)) {
    for (ObjRef o = hit; o && o != st; o = o->parent()) {
      if (!seen.insert(o.get()).second) break;
      out.push_back(o);
    }
  }
  return out;
}

Value deliverAlong(const std::vector<ObjRef>& order, const TableRef& event, const char* name) {
  for (auto& o : order) {
    if (!o->isValid() || !o->hasEventListener(name)) continue;
    Value r = o->dispatchEvent(event, true);
    if (r.truthy()) return r;
  }
  Value r = runtime().dispatch(event, true);
  return r;
}
}  // namespace

ObjRef hitTest(double x, double y) {
  auto all = hitTestAll(x, y);
  return all.empty() ? nullptr : all.front();
}

std::vector<ObjRef> hitTestAll(double x, double y) {
  std::vector<ObjRef> out;
  GroupRef st = stage();
  Affine id = st->localTransform();
  auto kids = st->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) collect(*it, id, x, y, out);
  return out;
}

ObjRef allFocusObject() {
  auto& s = S();
  if (!s.hasAllFocus) return nullptr;
  ObjRef o = s.allFocus.lock();
  if (!o || !o->isValid()) {
    s.hasAllFocus = false;
    s.allFocus.reset();
    return nullptr;
  }
  return o;
}

void setFocus(const ObjRef& obj, int id) {
  auto& s = S();
  if (id == kAllTouches) {
    if (obj && obj->isValid()) {
      s.allFocus = obj;
      s.hasAllFocus = true;
    } else {
      s.allFocus.reset();
      s.hasAllFocus = false;
      s.focus.clear();
    }
    return;
  }
  if (!obj || !obj->isValid()) s.focus.erase(id);
  else s.focus[id] = obj;
}

ObjRef focusOf(int id) {
  auto& s = S();
  auto it = s.focus.find(id);
  if (it == s.focus.end()) return allFocusObject();
  ObjRef o = it->second.lock();
  if (!o || !o->isValid()) {
    s.focus.erase(it);
    return nullptr;
  }
  return o;
}

Value dispatchTouchTo(const ObjRef& obj, const TableRef& event) {
  if (!obj || !obj->isValid() || !event) return Value();
  if (event->get("name").isNil()) event->set("name", "touch");
  return obj->dispatchEvent(event, true);
}

void deliverTouch(const std::string& phase, double x, double y, int id, double timeMs) {
  auto& s = S();
  auto& ts = s.touches[id];
  if (phase == "began") ts = {x, y, timeMs, false};
  else if (phase == "moved") ts.moved = ts.moved || std::hypot(x - ts.xStart, y - ts.yStart) > input::kTapDistance;
  auto event = Table::make({{"name", "touch"}, {"phase", phase}, {"x", x}, {"y", y}, {"xStart", ts.xStart},
                            {"yStart", ts.yStart}, {"id", id}, {"time", timeMs}});
  bool ending = phase == "ended" || phase == "cancelled";
  ObjRef focused = phase == "began" ? allFocusObject() : focusOf(id);
  if (focused) {
    dispatchTouchTo(focused, event);
  } else {
    deliverAlong(propagationOrder(x, y), event, "touch");
  }
  if (phase == "ended" && !ts.moved && std::hypot(x - ts.xStart, y - ts.yStart) <= input::kTapDistance) {
    bool again = timeMs - s.lastTapMs <= input::kTapIntervalMs &&
                 std::hypot(x - s.lastTapX, y - s.lastTapY) <= input::kTapDistance;
    s.numTaps = again ? s.numTaps + 1 : 1;
    s.lastTapMs = timeMs;
    s.lastTapX = x;
    s.lastTapY = y;
    auto tapEv = Table::make({{"name", "tap"}, {"numTaps", s.numTaps}, {"x", x}, {"y", y}, {"id", id},
                              {"time", timeMs}});
    deliverAlong(propagationOrder(x, y), tapEv, "tap");
  }
  if (ending) {
    // The touch is over: its id may come back for a new finger.
    s.focus.erase(id);
    s.touches.erase(id);
  }
}

namespace input {

void touchBegin(double x, double y, int id) { deliverTouch("began", x, y, id, nowMs()); }
void touchMove(double x, double y, int id) { deliverTouch("moved", x, y, id, nowMs()); }
void touchEnd(double x, double y, int id) { deliverTouch("ended", x, y, id, nowMs()); }
void touchCancel(double x, double y, int id) { deliverTouch("cancelled", x, y, id, nowMs()); }
void tap(double x, double y, int id) {
  touchBegin(x, y, id);
  touchEnd(x, y, id);
}

bool key(const std::string& keyName, const std::string& phase, const std::string& descriptor, bool shift,
         bool ctrl, bool alt, bool repeat) {
  const bool press = phase == "down" && !repeat;
  if (keyName == "back") {
    // As on a phone, an open alert and then the keyboard take the back key before the app.
    auto& s = S();
    if (press) s.backTaken = false;
    bool take = s.backTaken || alert::currentAlert().has_value();
    if (!take && press && keyboardFocus()) {
      setKeyboardFocus(nullptr);  // the keyboard closes
      take = true;
    }
    s.backTaken = take && phase != "up";
    if (take) return true;
  }
  auto ev = Table::make({{"name", "key"}, {"keyName", keyName},
                         {"descriptor", descriptor.empty() ? keyName : descriptor}, {"phase", phase},
                         {"isShiftDown", shift}, {"isCtrlDown", ctrl}, {"isAltDown", alt},
                         {"isCommandDown", false}, {"isRepeat", repeat}});
  if (runtime().dispatch(ev, true).truthy()) return true;
  // Nobody claimed it: the phone's own answer.
  if (press && keyName == "back") requestExit();
  if (phase == "down") {
    if (keyName == "volumeUp") audio::setVolume(audio::getVolume(0) + kVolumeStep, 0);
    else if (keyName == "volumeDown") audio::setVolume(audio::getVolume(0) - kVolumeStep, 0);
  }
  return false;
}

bool key(const std::string& keyName, const std::string& phase, bool shift, bool ctrl, bool alt) {
  return key(keyName, phase, keyName, shift, ctrl, alt);
}

void setMultitouch(bool on) { S().multitouch = on; }
bool multitouch() { return S().multitouch; }

void fingerDown(long long fingerId, double x, double y) {
  auto& s = S();
  if (s.fingers.count(fingerId)) return;  // a second down without an up: keep the first
  // With multitouch off a finger that lands while another is down is never delivered.
  if (!s.multitouch && (!s.fingers.empty() || s.mouseDown)) return;
  auto taken = [&](int id) {
    if (id == kMirrorTouchId && s.mirrorDown) return true;
    for (auto& [f, t] : s.fingers)
      if (t == id) return true;
    return false;
  };
  int id = 2;
  while (taken(id)) ++id;
  s.fingers[fingerId] = id;
  touchBegin(x, y, id);
}

void fingerMove(long long fingerId, double x, double y) {
  auto it = S().fingers.find(fingerId);
  if (it != S().fingers.end()) touchMove(x, y, it->second);
}

void fingerUp(long long fingerId, double x, double y) {
  auto& s = S();
  auto it = s.fingers.find(fingerId);
  if (it == s.fingers.end()) return;
  int id = it->second;
  s.fingers.erase(it);
  touchEnd(x, y, id);
}

void mouseTouch(const std::string& phase, double x, double y, bool mirrorHeld) {
  auto& s = S();
  auto mirrorX = [&] { return 2 * s.mirrorCx - x; };
  auto mirrorY = [&] { return 2 * s.mirrorCy - y; };
  // Touch 2 lands beside touch 1, on the side towards the middle, so both are on screen.
  auto mirrorLand = [&] {
    if (!mirrorHeld || s.mirrorDown || !s.multitouch) return;
    double side = x <= screen().contentWidth / 2 ? 1 : -1;
    s.mirrorCx = x + side * kMirrorDistance / 2;
    s.mirrorCy = y;
    s.mirrorDown = true;
    touchBegin(mirrorX(), mirrorY(), kMirrorTouchId);
  };
  auto mirrorEnd = [&] {
    if (!s.mirrorDown) return;
    s.mirrorDown = false;
    touchEnd(mirrorX(), mirrorY(), kMirrorTouchId);
  };
  if (phase == "began") {
    if (s.mouseDown) return;
    s.mouseDown = true;
    touchBegin(x, y, 1);
    mirrorLand();
  } else if (phase == "moved") {
    if (!s.mouseDown) return;
    touchMove(x, y, 1);
    if (!mirrorHeld) mirrorEnd();
    else if (s.mirrorDown) touchMove(mirrorX(), mirrorY(), kMirrorTouchId);
    else mirrorLand();
  } else {
    if (!s.mouseDown) return;
    s.mouseDown = false;
    mirrorEnd();
    if (phase == "cancelled") touchCancel(x, y, 1);
    else touchEnd(x, y, 1);
  }
}

void releaseFocus(const ObjRef& obj) {
  if (!obj) return;
  auto& s = S();
  if (s.hasAllFocus && s.allFocus.lock() == obj) {
    s.allFocus.reset();
    s.hasAllFocus = false;
  }
  for (auto it = s.focus.begin(); it != s.focus.end();) {
    if (it->second.lock() == obj) it = s.focus.erase(it);
    else ++it;
  }
}

void mouse(const std::string& type, double x, double y, bool primaryDown, bool secondaryDown) {
  auto ev = Table::make({{"name", "mouse"}, {"type", type}, {"x", x}, {"y", y},
                         {"isPrimaryButtonDown", primaryDown}, {"isSecondaryButtonDown", secondaryDown},
                         {"time", nowMs()}});
  runtime().dispatch(ev);
}

std::string keyNameFor(int code) {
  switch (code) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return "enter";
    case SDLK_ESCAPE: case SDLK_AC_BACK: case SDLK_AUDIOPREV: return "back";
    case SDLK_VOLUMEUP: return "volumeUp";
    case SDLK_VOLUMEDOWN: return "volumeDown";
    case SDLK_BACKSPACE: return "deleteBack";
    case SDLK_DELETE: return "deleteForward";
    case SDLK_TAB: return "tab";
    case SDLK_SPACE: return "space";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_LSHIFT: return "leftShift";
    case SDLK_RSHIFT: return "rightShift";
    case SDLK_LCTRL: return "leftControl";
    case SDLK_RCTRL: return "rightControl";
    case SDLK_LALT: return "leftAlt";
    case SDLK_RALT: return "rightAlt";
    default: break;
  }
  std::string n = SDL_GetKeyName(code);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  return n;
}

std::string keyDescriptorFor(int code) {
  std::string n = SDL_GetKeyName(code);
  return n.empty() ? keyNameFor(code) : n;
}

void reset() {
  auto& s = S();
  s.focus.clear();
  s.allFocus.reset();
  s.hasAllFocus = false;
  s.multitouch = false;
  s.fingers.clear();
  s.mouseDown = s.mirrorDown = false;
  s.backTaken = false;
  s.touches.clear();
  s.numTaps = 0;
  s.lastTapMs = -1e9;
}

}  // namespace input
}  // namespace engine
