// Tween addition of the kit: a colour tween of an object's fill. Module
// "mirn2/core/extensions/transition"; `color` goes into the kit's transition library.
#pragma once
#include "engine/display/display.h"
#include "engine/ui/transition.h"

namespace mirn::transition {

// params: fromColor, toColor (colour lists, default opaque white; a missing alpha counts as 1),
// time (1000 ms), delay (0), transition (an easing name or function; linear), onComplete
// (a function, or a table whose onComplete field is one; called with obj). The handle works
// with the engine's cancel, pause and resume.
engine::TransitionRef color(const engine::ObjRef& obj, const engine::TableRef& params);

}  // namespace mirn::transition
