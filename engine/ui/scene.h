// The scene manager: whole screens (scenes) named by module path ("scenes/login"), made on
// their first visit and kept, changed with an effect over time, plus one overlay scene above
// the current one. Runs on the loop's clock (frame stage 500 and one timer per change).
//
// An app screen registers itself from its own file with a static initialiser:
//
//   static const bool reg = engine::scene::registerScene("scenes/login", [] {
//     auto s = engine::scene::newScene();
//     for (const char* ev : {"create", "show", "hide", "destroy"}) s->addEventListener(ev, handler);
//     return s;
//   });
//
// The factory runs once, on the first visit; the scene object then lives for the whole run.
// Events the scene's listeners receive (a listener is a function called with the event, or a
// table whose field named like the event holds one, as everywhere in the engine):
//   {name="create", params}             the view was just made (first visit, or after removeScene)
//   {name="show", phase="will", params} before the incoming effect; then phase="did" after it
//   {name="hide", phase="will"}         before the outgoing effect; then phase="did" after it
//   {name="destroy"}                    removeScene: the view is removed right after
// For a change from A to B the order is: A hide will, B create (when B has no view), B show
// will, the effect, A hide did, B show did. An exception thrown by a listener is reported and
// the change goes on.
//
// Layering: all scene views hang from one group at the bottom of the stage; above the scene
// views sits the overlay, and everything made directly on the stage (engine widgets such as
// alerts, the busy overlay) draws above both.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/core/value.h"

namespace engine::scene {

class Scene;
using SceneRef = std::shared_ptr<Scene>;
using SceneFactory = std::function<SceneRef()>;

class Scene {
 public:
  Scene() = default;
  virtual ~Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The name the scene was registered under; empty until the manager takes it.
  const std::string& name() const { return name_; }
  // The scene's group, moved as one during changes; nullptr before the scene's create event
  // and after removeScene.
  const GroupRef& view() const { return view_; }

  void addEventListener(std::string_view event, const Value& listener);
  // The same with a C++ callable; returns the listener value (for removeEventListener).
  Value addEventListener(std::string_view event, std::function<void(const TableRef&)> listener);
  void removeEventListener(std::string_view event, const Value& listener);
  bool hasEventListener(std::string_view event) const;
  // Calls the listeners of event.name in order (what the manager does for each event).
  Value dispatchEvent(const TableRef& event);

 private:
  friend struct Manager;
  std::string name_;
  GroupRef view_;
  Dispatcher listeners_;
};

// A fresh scene with no name and no view.
SceneRef newScene();

// Registers (or replaces) the factory of a scene name. Returns true so it can initialise a
// static. A factory that throws or returns nullptr fails the visit with a diagnostic.
bool registerScene(const std::string& name, SceneFactory factory);
// Puts an already built scene in the table of loaded scenes, so a change to that name shows it
// without a factory. A loaded scene of that name that is not on screen is removed first
// (destroy event); one on screen, or in a change, is kept and the call refused (false).
bool addScene(const std::string& name, const SceneRef& scene);
// True when a change to that name can find a scene (registered or loaded).
bool sceneKnown(const std::string& name);

// Options of a change or an overlay. Effects: "none" (default), "fade" (out, then in),
// "crossFade", "slideLeft", "slideRight", "slideUp", "slideDown" (both views move by the
// visible width or height), "fromLeft", "fromRight", "fromTop", "fromBottom" (the incoming
// view moves in over the outgoing one, which stays). Motion is linear in time.
struct ChangeOptions {
  std::string effect = "none";
  double time = 500;   // ms; 0 or "none" changes at once, inside the call
  Value params;        // reaches the create and show events as `params`
  bool isModal = false;  // overlays: touches outside the overlay do not reach what is below
};
// The same from a table {effect, time, params, isModal}; a nil table gives the defaults.
ChangeOptions optionsFrom(const TableRef& t);

// Changes to a scene. While a change (or an overlay's effect) runs, touches on scenes and
// overlays are blocked, and further changes and overlay requests are queued and run in order
// once it ends. A shown overlay is hidden (at once) first. Going to the current scene does
// nothing and gives a diagnostic; so does an unknown name. True when started or queued.
bool gotoScene(const std::string& name, const ChangeOptions& options = {});
bool gotoScene(const std::string& name, const TableRef& options);

// "current", "previous" (the scene that was current before the last change) or "overlay";
// the empty text when there is none (or for any other which).
std::string getSceneName(std::string_view which);
// The loaded scene of that name, or nullptr; never runs a factory.
SceneRef getScene(const std::string& name);

// Sends destroy and removes the scene's view; the next visit makes a new view and sends
// create again. The current scene, the shown overlay and scenes taking part in a change are
// refused (false), as is a name with no view.
bool removeScene(const std::string& name);

// Shows a scene above the current one; the current scene gets no hide event. Only the
// overlay moves (the incoming half of the effect). A shown overlay is first hidden at once.
// Refused (false) for the current scene's own name and an unknown name; showing the overlay
// already shown does nothing (diagnostic). Queued like gotoScene during a change.
bool showOverlay(const std::string& name, const ChangeOptions& options = {});
bool showOverlay(const std::string& name, const TableRef& options);
// Hides the overlay (hide will, the outgoing half of the effect, hide did); it stays loaded.
// False, with a diagnostic, when no overlay is shown or about to be.
bool hideOverlay(const ChangeOptions& options = {});
bool hideOverlay(const TableRef& options);

// The group that holds every scene view and the overlay (made on first use, at the bottom of
// the stage).
GroupRef scenesGroup();

// Forgets every loaded scene, the names and any change in progress, without events, and
// removes the scenes group; registrations stay. For tests and a clean restart.
void reset();

}  // namespace engine::scene
