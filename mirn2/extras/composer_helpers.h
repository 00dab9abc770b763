// Scene builder helpers (module mirn2/extras/composer_helpers): a scene for the engine's scene
// manager built from a settings table of named layers, content entries (images, labels, preset
// buttons, an about page), optionally the app's game (module scripts/game, reached by its path)
// in the layer named "game", and the settings' own callbacks for each phase.
#pragma once
#include <string>

#include "engine/ui/scene.h"
#include "engine/core/value.h"

namespace mirn::composer_helpers {

using engine::TableRef;

// A new scene registered among the scene manager's loaded scenes as sceneName. Also defines the
// global onHome. Callbacks get (scene, event, settings, layers): the scene as {name, view}, the
// same table that the by-name create gives (its view set once the scene has one).
engine::scene::SceneRef create(const std::string& sceneName, const TableRef& settings);
// Changes to "frame/scenes/home" with a 500 ms cross-fade.
void onHome();

}  // namespace mirn::composer_helpers
