// Scene swipe over the engine's scene manager.
#include "mirn2/core/extensions/composer.h"

#include "mirn2/core/bind.h"

#include <cmath>
#include <map>

#include "engine/core/events.h"
#include "engine/core/modules.h"
#include "engine/ui/scene.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::composer {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace scene = engine::scene;

namespace {

// Left and Right name the neighbour to open, not the finger's direction: dragging to the right (dx
// > 0) gives Left, the previous scene. Locked means the touch was judged vertical and can no
// longer switch scenes.
enum class Mode { None, Locked, Left, Right };

// One state for the whole program: links, options and the enabled flag are shared by all swipe
// rectangles.
struct SwipeState {
  bool enabled = false;
  std::map<std::string, Links> links;
  std::string alwaysTo;
  double lockDist = 20;
  double swipeDist = 10;
  Mode mode = Mode::None;
  scene::ChangeOptions nextOptions{.effect = "slideLeft", .time = 500};
  scene::ChangeOptions prevOptions{.effect = "slideRight", .time = 500};
};

SwipeState& S() {
  static SwipeState s;
  return s;
}

// One touch on the swipe rectangle; never consumed.
bool onTouch(engine::DisplayObject& rect, const TableRef& ev) {
  auto& s = S();
  if (!s.enabled || !ev) return false;
  double time = ev->num("time");
  std::string phase = ev->str("phase");
  // An event with the same time and phase as the last one handled is a repeat and is skipped.
  if (rect.get("__lastTime") == Value(time) && rect.get("__lastPhase") == Value(phase)) return false;
  double dx = ev->num("x") - ev->num("xStart");
  double dy = std::abs(ev->num("y") - ev->num("yStart"));
  if (phase == "began") {
    s.mode = Mode::None;
  } else if (phase == "moved") {
    // The first threshold crossed decides, and later moves cannot change it until the touch ends.
    // Vertical is tested first: with the default distances, dx = 30 and dy = 25 in one event
    // locks, while dx = 12 and dy = 5 gives Left.
    if (s.mode == Mode::None) {
      if (dy >= s.lockDist) s.mode = Mode::Locked;
      else if (std::abs(dx) >= s.swipeDist) s.mode = dx > 0 ? Mode::Left : Mode::Right;
    }
  } else if (phase == "ended" || phase == "cancelled") {
    // The scene changes only on release, and a cancelled touch counts as one. A scene without
    // links, or with an empty name on that side, stays where it is.
    auto it = s.links.find(scene::getSceneName("current"));
    if (it != s.links.end()) {
      if (s.mode == Mode::Left && !it->second.prev.empty()) scene::gotoScene(it->second.prev, s.prevOptions);
      else if (s.mode == Mode::Right && !it->second.next.empty()) scene::gotoScene(it->second.next, s.nextOptions);
    }
    s.mode = Mode::None;
  }
  rect.set("__lastTime", time);
  rect.set("__lastPhase", phase);
  return false;
}

}  // namespace

// Fewer than two scenes leave all state untouched, options included. Otherwise swipeDist and the
// two option sets keep their earlier values when not given, while alwaysTo is rewritten on each
// call.
void initSwipe(const std::vector<std::string>& scenes, const TableRef& given) {
  if (scenes.size() < 2) return;
  auto& s = S();
  TableRef p = given ? given : Table::make();
  bool loop = p->flag("loop");
  if (p->get("swipeDist").isNumber()) s.swipeDist = p->num("swipeDist");
  if (auto o = p->sub("prevOptions")) s.prevOptions = scene::optionsFrom(o);
  if (auto o = p->sub("nextOptions")) s.nextOptions = scene::optionsFrom(o);
  s.alwaysTo = p->str("alwaysTo");
  size_t n = scenes.size();
  for (size_t i = 0; i < n; ++i) {
    // Links from earlier calls stay for scenes not in this list; a name listed twice keeps the
    // neighbours of its last position.
    Links& l = s.links[scenes[i]];
    // For a, b, c without loop, a has no prev and c no next; with loop, a's prev is c and c's next
    // is a.
    l.prev = i > 0 ? scenes[i - 1] : (loop ? scenes[n - 1] : std::string());
    l.next = i + 1 < n ? scenes[i + 1] : (loop ? scenes[0] : std::string());
  }
}

ObjRef createSwipe(const engine::GroupRef& group, const TableRef& given) {
  TableRef p = given ? given : Table::make();
  auto rect = engine::newRect(group ? group : engine::stage(), centerX, centerY, fullw, fullh);
  rect->setAlpha(0);
  // The rectangle is fully transparent, so it has to be made hit-testable explicitly to go on
  // receiving touches.
  rect->setHitTestable(true);
  // The listeners below are stored on the rectangle; a strong reference inside them would keep it
  // alive in a cycle.
  std::weak_ptr<engine::DisplayObject> weak = rect;
  rect->addEventListener("touch", Value(engine::fn([weak](const Args& a) {
                           auto r = weak.lock();
                           return r && r->isValid() && onTouch(*r, a.empty() ? nullptr : a[0].table());
                         })));

  // A value given here wins over the one from initSwipe, which therefore has to be called earlier
  // to have an effect.
  std::string alwaysTo = p->str("alwaysTo", S().alwaysTo);
  // A shared slot that lets the frame function find its own value in order to unregister itself.
  auto frameListener = std::make_shared<Value>();
  if (alwaysTo == "front" || alwaysTo == "back") {
    bool front = alwaysTo == "front";
    *frameListener = Value(engine::fn([weak, front, frameListener] {
      auto r = weak.lock();
      if (!r || !r->isValid()) {
        Value self = *frameListener;  // keeps this function alive until it returns
        engine::runtime().remove("enterFrame", self);
        *frameListener = Value();  // the listener held itself
        return;
      }
      // Repeated each frame, so the rectangle regains its place after other objects are added or
      // reordered.
      front ? r->toFront() : r->toBack();
    }));
    engine::runtime().add("enterFrame", *frameListener);
  }
  // Removing the rectangle by any route that fires finalize unregisters the frame function,
  // empties the slot to break its self-reference, and turns swiping off.
  rect->addEventListener("finalize", Value(engine::fn([frameListener] {
                           if (!frameListener->isNil()) engine::runtime().remove("enterFrame", *frameListener);
                           *frameListener = Value();
                           enableSwipe(false);
                         })));
  bind::add(rect, {{"destroy", bind::fn([weak] {
                      if (auto r = weak.lock()) engine::removeObject(r);
                      enableSwipe(false);
                    })}});
  enableSwipe(true);
  return rect;
}

void enableSwipe(bool enabled) { S().enabled = enabled; }
bool swipeEnabled() { return S().enabled; }

// Returns a copy; an unknown scene gives empty links.
Links linksOf(const std::string& sceneName) {
  auto& l = S().links;
  auto it = l.find(sceneName);
  return it == l.end() ? Links{} : it->second;
}

// Adds the functions to the table that library returns for composer instead of making a new one.
TableRef moduleTable() {
  TableRef t = library("composer");
  bind::add(t, {
      {"initSwipe", bind::fn(initSwipe)},
      {"createSwipe", bind::fn(createSwipe)},
      {"enableSwipe", bind::fn(enableSwipe)},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/core/extensions/composer", [] { return Value(moduleTable()); });
}  // namespace

}  // namespace mirn::composer
