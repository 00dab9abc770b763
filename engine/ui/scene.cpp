// The scene manager: scene registry, the queue of changes, effects driven by frame stage 500
// and ended by a timer at their exact time, touch blockers and the overlay.
#include "engine/ui/scene.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/system.h"

namespace engine::scene {

// ---- scene objects -------------------------------------------------------------------------

void Scene::addEventListener(std::string_view event, const Value& listener) { listeners_.add(event, listener); }

// The callable is wrapped in a Value whose event argument becomes an empty TableRef when the call
// carries none. The same Value is registered and returned, so the caller must keep it to remove
// the listener later. An empty callable registers nothing and gives back a nil Value.
Value Scene::addEventListener(std::string_view event, std::function<void(const TableRef&)> listener) {
  if (!listener) return Value();
  Value v(fn([l = std::move(listener)](const Args& a) {
    l(a.empty() ? TableRef() : a[0].table());
  }));
  listeners_.add(event, v);
  return v;
}

void Scene::removeEventListener(std::string_view event, const Value& listener) { listeners_.remove(event, listener); }
bool Scene::hasEventListener(std::string_view event) const { return listeners_.hasAny(event); }
Value Scene::dispatchEvent(const TableRef& event) { return listeners_.dispatch(event); }

SceneRef newScene() { return std::make_shared<Scene>(); }

// ---- effects -------------------------------------------------------------------------------
namespace {

// A view's motion during one half of an effect, in fractions of the visible size, over the
// part [t0, t1] of the effect's time. `moves` false: the view stays where it is.
struct Motion {
  // With moves false, placeAlong ignores the other fields and keeps the view at position 0, 0 with
  // full alpha.
  bool moves = false;
  double dx = 0, dy = 0, alpha = 1;  // the far end: where the incoming starts, the outgoing ends
  double t0 = 0, t1 = 1;
};
struct Effect {
  const char* name;
  Motion in, out;
};

constexpr Motion kStay{};
constexpr Motion slide(double dx, double dy) { return {true, dx, dy, 1, 0, 1}; }

// The two motions of an entry are the incoming one, then the outgoing one. In "fade" they use
// separate halves: at progress 0.25 the outgoing view has alpha 0.5 while the incoming one is
// still at 0; at 0.75 the outgoing one is at 0 and the incoming one at 0.5. "crossFade" runs both
// over the whole time.
const Effect kEffects[] = {
    {"fade", {true, 0, 0, 0, 0.5, 1}, {true, 0, 0, 0, 0, 0.5}},
    {"crossFade", {true, 0, 0, 0, 0, 1}, {true, 0, 0, 0, 0, 1}},
    {"slideLeft", slide(1, 0), slide(-1, 0)},
    {"slideRight", slide(-1, 0), slide(1, 0)},
    {"slideUp", slide(0, 1), slide(0, -1)},
    {"slideDown", slide(0, -1), slide(0, 1)},
    {"fromRight", slide(1, 0), kStay},
    {"fromLeft", slide(-1, 0), kStay},
    {"fromTop", slide(0, -1), kStay},
    {"fromBottom", slide(0, 1), kStay},
};

const Effect* findEffect(const std::string& name) {
  for (auto& e : kEffects)
    if (name == e.name) return &e;
  return nullptr;
}

// Progress of one motion at effect progress p (0..1).
double local(const Motion& m, double p) {
  // Outside its part of the effect a motion holds its nearer end. For the part 0.5 to 1, p = 0.5
  // gives 0 and p = 0.75 gives 0.25 / 0.5 = 0.5. The second test also catches an empty part, which
  // would otherwise divide by zero.
  if (p <= m.t0) return 0;
  if (p >= m.t1 || m.t1 <= m.t0) return 1;
  return (p - m.t0) / (m.t1 - m.t0);
}

// Falls back to the nominal content size while the actual one is not positive, so that slides
// still have a distance to cover.
double visibleWidth() { return screen().actualContentWidth > 0 ? screen().actualContentWidth : screen().contentWidth; }
double visibleHeight() { return screen().actualContentHeight > 0 ? screen().actualContentHeight : screen().contentHeight; }

void place(const GroupRef& v, double x, double y, double alpha) {
  // Listeners can drop a view in the middle of a change, so a missing or dead view is skipped here
  // and callers need not check.
  if (!v || !v->isValid()) return;
  v->setPosition(x, y);
  v->setAlpha(alpha);
}
void atRest(const GroupRef& v) { place(v, 0, 0, 1); }
// q: how far along from rest (0) to the motion's far end (1).
void placeAlong(const GroupRef& v, const Motion& m, double q) {
  // With a visible width of 320, "slideLeft" at progress 0.25 puts the incoming view at 1 * 320 *
  // 0.75 = 240 and the outgoing one at -1 * 320 * 0.25 = -80, so the two stay edge to edge.
  if (!m.moves) return atRest(v);
  place(v, m.dx * visibleWidth() * q, m.dy * visibleHeight() * q, 1 + (m.alpha - 1) * q);
}
// Incoming: from the far end to rest. Outgoing: from rest to the far end.
void applyIn(const GroupRef& v, const Motion& m, double p) { placeAlong(v, m, 1 - local(m, p)); }
void applyOut(const GroupRef& v, const Motion& m, double p) { placeAlong(v, m, local(m, p)); }

bool viewLive(const SceneRef& s) { return s && s->view() && s->view()->isValid(); }

// A null phase leaves that field out of the event, and so do null or nil params, so listeners can
// test for their presence.
TableRef makeEvent(const char* name, const char* phase, const Value* params) {
  auto e = Table::make({{"name", name}});
  if (phase) e->set("phase", phase);
  if (params && !params->isNil()) e->set("params", *params);
  return e;
}

}  // namespace

// ---- manager state -------------------------------------------------------------------------

struct Manager {
  enum class Kind { Goto, ShowOverlay, HideOverlay };
  struct Request {
    Kind kind;
    std::string name;
    ChangeOptions opt;
  };
  // The effect under way.
  struct Change {
    // The defaults mean that no change is in transit: id 0 matches no timer, a null effect makes
    // step() return, and empty scenes make involved() false.
    Kind kind = Kind::Goto;
    SceneRef in, out;
    const Effect* effect = nullptr;
    double start = 0, time = 0;
    TimerRef timer;
    Value params;
    unsigned long long id = 0;
  };

  // Kept apart from loaded so that reset() can forget the scenes and leave the registrations.
  std::map<std::string, SceneFactory>& factories() {
    static std::map<std::string, SceneFactory> f;  // static: registrations come from static initialisers
    return f;
  }
  // Scenes stay here after their view is removed; only reset() empties the map. The next visit
  // then reuses the same object and its listeners.
  std::map<std::string, SceneRef> loaded;
  std::string current, previous, overlay;
  bool overlayModal = false;
  std::deque<Request> queue;
  // changing is true from the first event of a change until its last did event has returned.
  // pumping is true while a request is being started from the queue or from enqueue(), and stops
  // pump() from nesting. Requests made while either is set wait in the queue.
  bool changing = false, pumping = false;
  Change change;
  unsigned long long nextChangeId = 0;
  int stageId = 0;
  GroupRef root, scenesLayer, overlayLayer;
  std::shared_ptr<RectObject> modalBlocker, changeBlocker;

  // ---- groups ----
  std::shared_ptr<RectObject> makeBlocker(const GroupRef& parent) {
    // Invisible but hit-testable, far larger than any screen, swallowing every touch and tap.
    auto r = newRect(parent, screen().contentWidth / 2, screen().contentHeight / 2, 20000, 20000);
    // The blocker is never drawn and starts switched off; setModal() and setBlocking() turn it on
    // by making it hit-testable.
    r->setVisible(false);
    r->setHitTestable(false);
    Value swallow(fn([] { return Value(true); }));
    r->addEventListener("touch", swallow);
    r->addEventListener("tap", swallow);
    return r;
  }

  void ensureGroups() {
    // begin() calls this before every request, so the groups are rebuilt on demand once the stage
    // has been cleared.
    if (root && root->isValid()) return;
    if (root) forgetScenes();  // the stage was cleared under us: every view went with it
    root = std::make_shared<Group>();
    root->setAnchorX(0);
    root->setAnchorY(0);
    stage()->insertAt(1, root);
    // Creation order is drawing order: scenes, then the overlay, then changeBlocker above both.
    // modalBlocker is the first child of the overlay layer, so it covers the scenes, while
    // prepare() brings the overlay's own view in front of it.
    scenesLayer = newGroup(root);
    overlayLayer = newGroup(root);
    modalBlocker = makeBlocker(overlayLayer);
    changeBlocker = makeBlocker(root);
  }

  void forgetScenes() {
    // Scene code may still hold these scene objects, so their view references are dropped
    // explicitly. The scenes stay loaded, and the next visit makes a new view and sends create
    // again.
    for (auto& [name, s] : loaded) s->view_ = nullptr;
    current.clear();
    previous.clear();
    overlay.clear();
    overlayModal = false;
    queue.clear();
    if (change.timer) cancelTimer(change.timer);
    change = {};
    changing = false;
  }

  void setModal(bool on) {
    overlayModal = on;
    if (modalBlocker && modalBlocker->isValid()) modalBlocker->setHitTestable(on);
  }
  void setBlocking(bool on) {
    if (changeBlocker && changeBlocker->isValid()) changeBlocker->setHitTestable(on);
  }

  // ---- scenes ----
  SceneRef load(const std::string& name) {
    // A loaded scene wins over its factory, so registering a new factory for the name has no
    // effect on a scene that is already loaded.
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    auto f = factories().find(name);
    if (f == factories().end() || !f->second) {
      logLine("scene: no scene named \"" + name + "\"");
      return nullptr;
    }
    // Whatever the factory throws ends here as a log line. Nothing is stored on failure, so a
    // later visit runs the factory again.
    SceneRef s;
    try {
      s = f->second();
    } catch (const std::exception& e) {
      logLine("scene: the factory of \"" + name + "\" failed: " + e.what());
      return nullptr;
    } catch (...) {
      logLine("scene: the factory of \"" + name + "\" failed");
      return nullptr;
    }
    if (!s) {
      logLine("scene: the factory of \"" + name + "\" made no scene");
      return nullptr;
    }
    s->name_ = name;
    loaded[name] = s;
    return s;
  }

  SceneRef find(const std::string& name) const {
    auto it = loaded.find(name);
    return it == loaded.end() ? nullptr : it->second;
  }

  // Makes the view (and sends create) when the scene has none; puts it into layer, hidden.
  void prepare(const SceneRef& s, GroupRef layer, const Value& params) {
    if (!layer || !layer->isValid()) return;  // reset() from a listener: nothing to show into
    if (!viewLive(s)) {
      s->view_ = newGroup(layer);
      s->view_->setVisible(false);
      s->dispatchEvent(makeEvent("create", nullptr, &params));
    }
    // The view may sit in the other layer, for instance when a scene last shown as an overlay is
    // now the target of gotoScene. Liveness is tested again because a create listener can call
    // reset(), which drops the view.
    if (viewLive(s) && s->view_->parent() != layer) layer->insert(s->view_);
    if (viewLive(s)) s->view_->toFront();
  }

  // The incoming scene, ready in layer at the start of its effect (or at rest), then told
  // it is about to show.
  void bringIn(const SceneRef& in, const GroupRef& layer, const Effect* e, const Value& params) {
    prepare(in, layer, params);
    if (viewLive(in)) {
      in->view_->setVisible(true);
      // Progress 0 puts the view at the far end of its motion before the first frame, so it does
      // not flash at its final place.
      if (e) applyIn(in->view_, e->in, 0);
      else atRest(in->view_);
    }
    in->dispatchEvent(makeEvent("show", "will", &params));
  }

  void hidden(const SceneRef& s) {
    if (!viewLive(s)) return;
    s->view_->setVisible(false);
    // Going back to position 0, 0 and alpha 1 undoes what the effect left behind, such as alpha 0
    // after a fade.
    atRest(s->view_);
  }

  bool involved(const std::string& name) const {
    if (!changing) return false;
    return (change.in && change.in->name() == name) || (change.out && change.out->name() == name);
  }

  // The overlay goes at once, with both its hide events.
  void dropOverlayNow() {
    // The name is cleared before the events go out, so listeners already see no overlay. Callers
    // set changing first, which makes requests from these listeners wait in the queue.
    SceneRef o = find(overlay);
    overlay.clear();
    setModal(false);
    if (!o) return;
    o->dispatchEvent(makeEvent("hide", "will", nullptr));
    hidden(o);
    o->dispatchEvent(makeEvent("hide", "did", nullptr));
  }

  bool add(const std::string& name, const SceneRef& scene) {
    if (!scene || name.empty()) {
      logLine("scene: addScene needs a name and a scene");
      return false;
    }
    // Adding the same object again under its name passes straight through. A different scene
    // without a live view is simply overwritten, with no destroy event.
    if (SceneRef old = find(name); old && old != scene) {
      if (name == current || name == overlay || involved(name)) {
        logLine("scene: \"" + name + "\" is on screen and cannot be replaced");
        return false;
      }
      if (viewLive(old)) remove(name);
    }
    scene->name_ = name;
    loaded[name] = scene;
    return true;
  }

  bool remove(const std::string& name) {
    SceneRef s = find(name);
    // Covers an unknown name too, since find() then returns nullptr, which viewLive() takes as not
    // live.
    if (!viewLive(s)) return false;
    if (name == current || name == overlay || involved(name)) {
      logLine("scene: \"" + name + "\" is on screen and cannot be removed");
      return false;
    }
    s->dispatchEvent(makeEvent("destroy", nullptr, nullptr));
    // The destroy listeners have run with the view still in place. The scene lets go of it before
    // the object is removed, so it never points at a removed view.
    GroupRef v = s->view_;
    s->view_ = nullptr;
    if (v && v->isValid()) removeObject(v);
    return true;
  }

  // ---- the queue ----
  void pump() {
    // A change without an effect finishes inside begin() and calls pump() from there. That call
    // returns here, and the outer loop takes the next request, so a long queue does not recurse.
    if (pumping) return;
    pumping = true;
    while (!changing && !queue.empty()) {
      // The request is moved out before it runs because its options are used while listeners are
      // called, and a reset() from one of them clears the queue.
      Request r = std::move(queue.front());
      queue.pop_front();
      begin(r);
    }
    pumping = false;
  }

  // Runs a request now; false when it was refused.
  bool begin(const Request& r) {
    ensureGroups();
    switch (r.kind) {
      case Kind::Goto: return beginGoto(r);
      case Kind::ShowOverlay: return beginShowOverlay(r);
      case Kind::HideOverlay: return beginHideOverlay(r);
    }
    return false;
  }

  const Effect* effectOf(const ChangeOptions& o, double& time) {
    // An infinite or NaN time counts as 0. A time of 0 or less yields no effect, so the change
    // completes inside the call.
    time = std::isfinite(o.time) ? o.time : 0;
    if (o.effect.empty() || o.effect == "none") return nullptr;
    const Effect* e = findEffect(o.effect);
    if (!e) logLine("scene: unknown effect \"" + o.effect + "\"; changing without one");
    return time > 0 ? e : nullptr;
  }

  bool beginGoto(const Request& r) {
    // The name alone is not enough: if the current scene has lost its view, going to it again is
    // allowed and rebuilds the view.
    if (r.name == current && viewLive(find(current))) {
      logLine("scene: \"" + r.name + "\" is already the current scene");
      return false;
    }
    SceneRef in = load(r.name);
    if (!in) return false;
    // Set before the first event is sent, so that a gotoScene or showOverlay called by a listener
    // is queued rather than started inside this change.
    changing = true;
    if (!overlay.empty()) dropOverlayNow();
    SceneRef out = find(current);
    // A scene without a live view has nothing to move or hide, so it gets no hide events.
    if (!viewLive(out)) out = nullptr;
    // The names switch before any hide or show event, so listeners that ask getSceneName during
    // the change already get the new current scene.
    previous = current;
    current = r.name;
    double time;
    const Effect* e = effectOf(r.opt, time);
    if (out) out->dispatchEvent(makeEvent("hide", "will", nullptr));
    bringIn(in, scenesLayer, e, r.opt.params);
    start(Kind::Goto, in, out, e, time, r.opt.params);
    return true;
  }

  bool beginShowOverlay(const Request& r) {
    if (r.name == current) {
      logLine("scene: \"" + r.name + "\" is the current scene and cannot be its own overlay");
      return false;
    }
    if (r.name == overlay) {
      logLine("scene: \"" + r.name + "\" is already shown as the overlay");
      return false;
    }
    SceneRef in = load(r.name);
    if (!in) return false;
    changing = true;
    if (!overlay.empty()) dropOverlayNow();
    overlay = r.name;
    // Touches below are cut off from the start of the effect. beginHideOverlay leaves the modal
    // state alone, so it lasts until finish() has hidden the overlay.
    setModal(r.opt.isModal);
    double time;
    const Effect* e = effectOf(r.opt, time);
    bringIn(in, overlayLayer, e, r.opt.params);
    start(Kind::ShowOverlay, in, nullptr, e, time, r.opt.params);
    return true;
  }

  bool beginHideOverlay(const Request& r) {
    SceneRef out = find(overlay);
    if (overlay.empty() || !out) {
      logLine("scene: no overlay to hide");
      return false;
    }
    changing = true;
    overlay.clear();
    double time;
    const Effect* e = effectOf(r.opt, time);
    out->dispatchEvent(makeEvent("hide", "will", nullptr));
    start(Kind::HideOverlay, nullptr, out, e, time, Value());
    return true;
  }

  // ---- the effect ----
  void start(Kind kind, SceneRef in, SceneRef out, const Effect* e, double time, const Value& params) {
    change = {};
    change.kind = kind;
    change.in = std::move(in);
    change.out = std::move(out);
    change.effect = e;
    change.start = nowMs();
    change.time = time;
    change.id = ++nextChangeId;
    change.params = params;
    // Without an effect, show did and hide did are sent before the request returns, with no timer
    // and no blocking.
    if (!e) return finish(change.id);
    // Registered once and left in place, even by reset(); between effects step() returns at once.
    if (!stageId) stageId = addFrameStage(stages::kScenes, "scenes", [this](double) { step(); });
    setBlocking(true);
    // The timer carries the id of its own change. If it fires after that change has ended,
    // finish() sees a different id and does nothing.
    unsigned long long id = change.id;
    change.timer = performWithDelay(time, std::function<void()>([this, id] { finish(id); }));
  }

  // Overlays hide with the outgoing half of the effect, or the incoming half run backwards for
  // the effects whose outgoing view stays put.
  const Motion& outMotion() const {
    // For "fromRight" the outgoing half stays put, so the overlay uses the incoming motion from
    // rest to its far end and leaves to the right. The caller must have checked that the effect is
    // not null.
    const Effect* e = change.effect;
    if (change.kind == Kind::HideOverlay && !e->out.moves) return e->in;
    return e->out;
  }

  void step() {
    if (!changing || !change.effect) return;
    // A change started at 1000 ms and lasting 500 ms is at 0.25 when the clock reads 1125.
    double p = change.time > 0 ? (nowMs() - change.start) / change.time : 1;
    // The timer normally ends the change at its exact time; should it be gone (the loop was
    // restarted), the frames end it instead.
    if (p >= 1 || !timerActive(change.timer)) return finish(change.id);
    p = std::clamp(p, 0.0, 1.0);
    if (change.in) applyIn(change.in->view_, change.effect->in, p);
    if (change.out) applyOut(change.out->view_, outMotion(), p);
  }

  void finish(unsigned long long id) {
    // Both the timer and a frame can try to end the same change. The first one clears the id, so
    // the second stops here and the did events go out once.
    if (!changing || id == 0 || id != change.id) return;
    // A copy, because the shared state is cleared before the did events that still need the scenes
    // and params.
    Change c = change;
    // Still "changing" while the did events run, so changes they ask for are queued behind;
    // but the scenes are no longer in transit, so the one just hidden may be removed.
    change = {};
    if (c.timer) cancelTimer(c.timer);
    setBlocking(false);
    if (viewLive(c.in)) atRest(c.in->view_);
    if (c.out) hidden(c.out);
    if (c.kind == Kind::HideOverlay) setModal(false);
    if (c.out) c.out->dispatchEvent(makeEvent("hide", "did", nullptr));
    if (c.in) c.in->dispatchEvent(makeEvent("show", "did", &c.params));
    // Cleared only after both did events, so that requests made by their listeners run from the
    // queue in order.
    changing = false;
    pump();
  }
};

namespace {
Manager& M() {
  static Manager m;
  return m;
}

bool enqueue(Manager::Kind kind, const std::string& name, const ChangeOptions& opt) {
  auto& m = M();
  m.queue.push_back({kind, name, opt});
  // True here means queued, not accepted: a request refused when its turn comes is reported only
  // in the log.
  if (m.changing || m.pumping) return true;
  // Idle: run it now so the caller learns whether it was refused.
  Manager::Request r = std::move(m.queue.back());
  m.queue.pop_back();
  // Held during the direct start so that an instant change does not drain the queue before its
  // result is known; the pump() below then runs what listeners asked for.
  m.pumping = true;
  bool ok = m.begin(r);
  m.pumping = false;
  m.pump();
  return ok;
}
}  // namespace

// ---- public interface ----------------------------------------------------------------------

bool registerScene(const std::string& name, SceneFactory factory) {
  M().factories()[name] = std::move(factory);
  return true;
}

bool addScene(const std::string& name, const SceneRef& scene) { return M().add(name, scene); }

bool sceneKnown(const std::string& name) {
  auto& m = M();
  return m.loaded.count(name) > 0 || m.factories().count(name) > 0;
}

ChangeOptions optionsFrom(const TableRef& t) {
  ChangeOptions o;
  if (!t) return o;
  Value eff = t->get("effect");
  if (eff.isString()) o.effect = eff.asString();
  else if (!eff.isNil()) logLine("scene: the effect must be a name; changing without one");
  Value time = t->get("time");
  // A time that is not a number is ignored without a log line and leaves the default of 500 ms.
  if (time.isNumber()) o.time = time.asNumber();
  o.params = t->get("params");
  o.isModal = t->flag("isModal");
  return o;
}

bool gotoScene(const std::string& name, const ChangeOptions& options) {
  // Unknown names are refused before queueing, so the caller gets false even while another change
  // runs.
  if (!sceneKnown(name)) {
    logLine("scene: no scene named \"" + name + "\"");
    return false;
  }
  return enqueue(Manager::Kind::Goto, name, options);
}
bool gotoScene(const std::string& name, const TableRef& options) { return gotoScene(name, optionsFrom(options)); }

std::string getSceneName(std::string_view which) {
  auto& m = M();
  if (which == "current") return m.current;
  if (which == "previous") return m.previous;
  if (which == "overlay") return m.overlay;
  logLine("scene: getSceneName takes \"current\", \"previous\" or \"overlay\"");
  return {};
}

SceneRef getScene(const std::string& name) { return M().find(name); }

bool removeScene(const std::string& name) { return M().remove(name); }

bool showOverlay(const std::string& name, const ChangeOptions& options) {
  if (!sceneKnown(name)) {
    logLine("scene: no scene named \"" + name + "\"");
    return false;
  }
  return enqueue(Manager::Kind::ShowOverlay, name, options);
}
bool showOverlay(const std::string& name, const TableRef& options) { return showOverlay(name, optionsFrom(options)); }

bool hideOverlay(const ChangeOptions& options) { return enqueue(Manager::Kind::HideOverlay, {}, options); }
bool hideOverlay(const TableRef& options) { return hideOverlay(optionsFrom(options)); }

GroupRef scenesGroup() {
  M().ensureGroups();
  return M().root;
}

void reset() {
  auto& m = M();
  // Cancels the running timer and detaches the views while the scenes are still in the map, so it
  // must come before the map is cleared. The change counter keeps counting, so ids are not reused
  // after a reset.
  m.forgetScenes();
  m.loaded.clear();
  if (m.root && m.root->isValid()) removeObject(m.root);
  m.root = m.scenesLayer = m.overlayLayer = nullptr;
  m.modalBlocker = m.changeBlocker = nullptr;
}

}  // namespace engine::scene
