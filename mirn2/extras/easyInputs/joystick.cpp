// The on-screen joystick.
#include "mirn2/extras/easyInputs/joystick.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "engine/ui/transition.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/zones.h"
#include "mirn2/loadMIRN.h"

namespace mirn::easyInputs::joystick {

using engine::Args;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Zero until the module loader at the bottom stores the level there; onTouch passes that stored
// value with every event it posts, so it is not read afresh per event.
int& debugAtLoad() {
  static int level = 0;
  return level;
}

TableRef colour(double r, double g, double b, double a) { return Table::list({r, g, b, a}); }

// One part of the joystick: an image of twice the radius, or a circle.
ObjRef makePart(const GroupRef& g, double x, double y, double radius, const TableRef& p, const std::string& prefix,
                TableRef fill, TableRef stroke, double strokeWidth) {
  std::string img = p->str(prefix + "Img");
  // The part's own alpha wins, then the shared `alpha`, then 1.
  double alpha = p->num(prefix + "Alpha", p->num("alpha", 1));
  auto pick = [&](const std::string& key, TableRef def) { return p->sub(key) ? p->sub(key) : def; };
  auto visual = Table::make({{"fill", Value(pick(prefix + "Fill", fill))},
                             {"stroke", Value(pick(prefix + "StrokeColor", stroke))},
                             {"strokeWidth", p->num(prefix + "StrokeWidth", strokeWidth)},
                             {"alpha", alpha}});
  if (!img.empty()) {
    visual->set("w", 2 * radius);
    visual->set("h", 2 * radius);
    // If the image object comes back null, control falls through and a circle is built instead.
    if (ObjRef o = display::newImageRect(g, x, y, img, visual)) return o;
  }
  visual->set("radius", radius);
  return display::newCircle(g, x, y, visual);
}

// What one joystick remembers between touches. The touch listener owns it, and the listener hangs
// on a display object, so the references here are weak; strong ones would form a cycle that keeps
// the parts alive.
struct Stick {
  std::weak_ptr<engine::Group> group;
  std::weak_ptr<engine::DisplayObject> outer, inner, stick, zone;
  double outerR = 60, deadR = 30;
  bool floating = false, doNorm = false;
  std::string eventName;
  double inUseAlpha = 1, notInUseAlpha = 0, fadeTime = 0;
  int heldId = 0;  // the touch it holds; 0: idle
  // Together with lastPhase this identifies the event handled last, so that a second delivery of
  // it is dropped.
  double lastTime = -1;
  std::string lastPhase;
};

// The running fade is cancelled first, otherwise a quick release and press would leave two
// transitions pulling at the same alpha.
void fadeTo(const GroupRef& g, double alpha, double time) {
  engine::transition::cancel(Value(g));
  if (time <= 0) g->setAlpha(alpha);
  else engine::transition::to(Value(g), Table::make({{"alpha", alpha}, {"time", time}}));
}

// The zero test also turns -0 into 0. An offset of 0.70710678 becomes 0.7071.
double round4(double v) { return v == 0 ? 0 : mirn::round(v, 4); }

// Returns true only for an event it handled and posted; a stale, repeated or foreign touch gives
// false and changes nothing.
bool onTouch(const std::shared_ptr<Stick>& s, const TableRef& ev) {
  GroupRef g = s->group.lock();
  ObjRef outer = s->outer.lock(), inner = s->inner.lock(), stick = s->stick.lock();
  ObjRef touched = s->floating ? s->zone.lock() : outer;
  if (!g || !g->isValid() || !outer || !inner || !stick || !ev) return false;
  double time = ev->num("time");
  std::string phase = ev->str("phase");
  if (time == s->lastTime && phase == s->lastPhase) return false;
  int id = static_cast<int>(ev->num("id", 1));
  bool began = phase == "began", ending = phase == "ended" || phase == "cancelled";
  // One finger per joystick: while one is held, every other touch id is someone else's.
  if (s->heldId != 0 && id != s->heldId) return false;

  double lx, ly;
  // From here on all positions are in the group's own coordinates, the same ones the parts are
  // placed in, so offsets compare directly with the radii.
  g->contentToLocal(ev->num("x"), ev->num("y"), lx, ly);
  if (began) {
    s->heldId = id;
    engine::setFocus(touched, id);
    g->set("isFocus", true);
    if (s->floating) {
      // The rings keep one outer radius away from the side edges. With left at 0, an unscaled
      // group and R = 60, a touch at x = 20 puts the ring at 60.
      double R = s->outerR;
      double cl, ct, cr, cb;
      g->contentToLocal(mirn::left + R, R, cl, ct);
      g->contentToLocal(mirn::right - R, engine::screen().actualContentHeight - R, cr, cb);
      // std::clamp needs its lower bound not to exceed the upper one; where the screen is too
      // small for that, the midpoint is used.
      double cx = cl <= cr ? std::clamp(lx, cl, cr) : (cl + cr) / 2;
      double cy = ct <= cb ? std::clamp(ly, ct, cb) : (ct + cb) / 2;
      outer->setPosition(cx, cy);
      inner->setPosition(cx, cy);
    }
    // The stick goes to the finger itself, even when the ring was held back by the clamp.
    stick->setPosition(lx, ly);
    fadeTo(g, s->inUseAlpha, s->fadeTime);
  }
  // Measured after a floating ring has moved, so an unclamped press starts at offset 0. In the
  // example above vx is 20 - 60 = -40.
  double vx = lx - outer->x(), vy = ly - outer->y();
  double dist = std::hypot(vx, vy);
  double angle = angleFor(vx, vy);
  double percent = 0;
  // Taken before the release branch clears heldId, which would make it false.
  bool held = s->heldId == id && s->heldId != 0;
  if (began) {
    percent = percentFor(dist, s->deadR, s->outerR);
  } else if (ending && held) {
    // Release gives back the focus, recentres the stick and zeroes the offsets, so the last event
    // reports the centre with percent 0 and state "off".
    engine::setFocus(nullptr, id);
    g->set("isFocus", false);
    s->heldId = 0;
    stick->setPosition(outer->x(), outer->y());
    vx = vy = angle = dist = 0;
    fadeTo(g, s->notInUseAlpha, s->fadeTime);
  } else if (phase == "moved" && held) {
    if (dist <= s->outerR) {
      stick->setPosition(lx, ly);
    } else {
      // The angle counts clockwise from up while y grows downwards, hence sin for x and minus cos
      // for y: 90 degrees lands at outer x + outerR. Only the drawn stick is limited to the ring;
      // vx and vy keep the finger's full offset.
      double rad = angle * std::numbers::pi / 180;
      stick->setPosition(outer->x() + std::sin(rad) * s->outerR, outer->y() - std::cos(rad) * s->outerR);
    }
    percent = percentFor(dist, s->deadR, s->outerR);
  }

  // A finger resting inside the dead zone has percent 0, so the state is "off" even while the
  // stick is held.
  auto out = Table::make({{"angle", angle}, {"vx", vx}, {"vy", vy}, {"percent", percent}, {"phase", phase},
                          {"state", percent == 0 ? "off" : "on"}});
  // A fixed joystick reports nx, ny as the rounded offset, a floating one as a unit vector and
  // only with doNorm. Offset (30, -40) gives 30, -40 in the first case and 0.6, -0.8 in the
  // second. The zero test avoids dividing by 0 after a release.
  if (!s->floating) {
    out->set("nx", round4(vx));
    out->set("ny", round4(vy));
  } else if (s->doNorm) {
    out->set("nx", dist == 0 ? 0.0 : round4(vx / dist));
    out->set("ny", dist == 0 ? 0.0 : round4(vy / dist));
  }
  post(s->eventName, out, debugAtLoad());
  s->lastTime = time;
  s->lastPhase = phase;
  return true;
}

}  // namespace

// With radii 30 and 60, a distance of 40 gives 10 / 30 * 100 = 33.33. When the outer radius does
// not exceed the dead one, the second test returns 100 before the division could hit zero.
double percentFor(double distance, double deadR, double outerR) {
  if (distance <= deadR) return 0;
  if (distance > outerR || outerR <= deadR) return 100;
  return mirn::round((distance - deadR) / (outerR - deadR) * 100, 2);
}

// Swapping the arguments and negating vy makes 0 point up and 90 point right. Offset (30, -40) is
// 36.87 degrees and returns 37.
double angleFor(double vx, double vy) {
  if (vx == 0 && vy == 0) return 0;
  double a = std::atan2(vx, -vy) * 180 / std::numbers::pi;
  // Up to the next whole degree; a whole value (give or take rounding noise) stays.
  a = std::ceil(a - 1e-9);
  // atan2 yields -180 to 180, so left arrives as -90 and becomes 270. A direction just left of up,
  // such as -0.4, was lifted to -0 and ends as 0.
  a = std::fmod(a, 360);
  if (a < 0) a += 360;
  return a == 0 ? 0.0 : a;  // never -0
}

// Builds the parts, ties them to a shared Stick and hangs onTouch on the zone. The caller gets the
// group; the Stick lives as long as the listener that captures it.
GroupRef create(const GroupRef& group, double x, double y, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  auto s = std::make_shared<Stick>();
  s->outerR = p->num("outerRadius", 60);
  // Both smaller radii follow the outer one: outerRadius 80 alone gives 40 for each.
  s->deadR = p->num("deadZoneRadius", s->outerR / 2);
  double stickR = p->num("stickRadius", s->outerR / 2);
  s->eventName = p->str("eventName", "onJoystick");
  s->inUseAlpha = p->num("inUseAlpha", 1);
  s->notInUseAlpha = p->num("notInUseAlpha", 0);
  s->fadeTime = p->num("useAlphaFadeTime", 0);
  s->doNorm = p->flag("doNorm");
  Value input = p->get("inputObj");
  // An object in inputObj is what selects the floating mode; anything else leaves the joystick
  // fixed.
  s->floating = input.isObject();

  GroupRef g = engine::newGroup(group ? group : engine::stage());
  // An image gets an opaque white fill and a transparent stroke, a plain ring the reverse: an
  // invisible fill inside a dark outline.
  auto ringFill = [&](const char* prefix) {
    return p->str(std::string(prefix) + "Img").empty() ? colour(1, 1, 1, 0) : colour(1, 1, 1, 1);
  };
  auto ringStroke = [&](const char* prefix) {
    return p->str(std::string(prefix) + "Img").empty() ? colour(0.25, 0.25, 0.25, 1) : colour(1, 1, 1, 0);
  };
  bool stickImg = !p->str("stickImg").empty();
  // Created from back to front, so the stick is drawn over both rings.
  ObjRef outer = makePart(g, x, y, s->outerR, p, "outer", ringFill("outer"), ringStroke("outer"), 4);
  ObjRef inner = makePart(g, x, y, s->deadR, p, "deadZone", ringFill("deadZone"), ringStroke("deadZone"), 4);
  ObjRef stick = makePart(g, x, y, stickR, p, "stick", stickImg ? colour(1, 1, 1, 1) : colour(0.25, 0.25, 0.25, 1),
                          stickImg ? colour(1, 1, 1, 0) : colour(0.25, 0.25, 0.25, 1), 0);
  g->set("outerRing", Value(outer));
  g->set("innerRing", Value(inner));
  g->set("stick", Value(stick));
  s->group = g;
  s->outer = outer;
  s->inner = inner;
  s->stick = stick;
  // With a part missing the group is returned without a touch listener, so it never posts.
  if (!outer || !inner || !stick) return g;
  // Faded out, the group and its ring still take touches.
  g->setHitTestable(true);
  outer->setHitTestable(true);

  ObjRef zone = s->floating ? input.obj() : outer;
  s->zone = zone;
  // The event is the last table among the arguments, wherever it stands. The result of onTouch
  // tells the dispatcher whether the touch was taken.
  Value listener(engine::fn([s](const Args& a) {
    TableRef ev;
    for (const Value& v : a)
      if (v.isTable()) ev = v.table();
    return onTouch(s, ev);
  }));
  zone->addEventListener("touch", listener);
  // The zone may be the caller's own object and outlive the joystick: its listener leaves with
  // the joystick.
  std::weak_ptr<engine::DisplayObject> weakZone = zone;
  std::weak_ptr<engine::Function> weakListener = listener.fn();
  // Weak references keep this handler from prolonging the life of the zone or the listener; if
  // either is gone, there is nothing to detach.
  g->addEventListener("finalize", Value(engine::fn([weakZone, weakListener] {
                        auto z = weakZone.lock();
                        auto l = weakListener.lock();
                        if (z && l) z->removeEventListener("touch", Value(l));
                      })));
  // The joystick starts in its idle look, which by default is alpha 0.
  fadeTo(g, s->notInUseAlpha, s->fadeTime);
  return g;
}

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {{"create", bind::fn(create)}});
  return t;
}

namespace {
// The same table goes into the schemes table and back to whoever requires the module.
const bool reg = engine::registerModule("mirn2/extras/easyInputs/joystick", [] {
  debugAtLoad() = debugLevel();
  TableRef t = moduleTable();
  schemes()->set("joystick", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::easyInputs::joystick
