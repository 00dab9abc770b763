// Scene swipe (module mirn2/core/extensions/composer): a ring of scenes the player changes
// between by swiping sideways on an invisible full-screen rectangle. A finger moving right
// brings up the previous scene, sliding right; moving left, the next one, sliding left. The
// functions also go into the scene manager's table (the kit library "composer").
//
//   engine::require("mirn2/core/extensions/composer");
//   mirn::composer::initSwipe({"scenes/a", "scenes/b", "scenes/c"}, Table::make({{"loop", true}}));
//   auto rect = mirn::composer::createSwipe();   // on the stage; enables swiping
#pragma once
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::composer {

// Links the scenes in list order (fewer than two: nothing happens). params: loop (false),
// swipeDist (kept when absent), prevOptions and nextOptions (change options; kept when
// absent), alwaysTo ("front" or "back"; cleared when absent).
void initSwipe(const std::vector<std::string>& scenes, const engine::TableRef& params = nullptr);
// The swipe rectangle over the visible area in group (null: the stage), invisible but
// hit-testable; it passes every touch on. params: alwaysTo (else the module's setting) keeps
// it in front of or behind its group's other children on every frame. It has a `destroy`
// method; its removal disables swiping.
engine::ObjRef createSwipe(const engine::GroupRef& group = nullptr, const engine::TableRef& params = nullptr);
void enableSwipe(bool enabled);

// The module's state, for tests and tools.
bool swipeEnabled();
struct Links {
  std::string prev, next;  // empty: none
};
Links linksOf(const std::string& scene);

engine::TableRef moduleTable();

}  // namespace mirn::composer
