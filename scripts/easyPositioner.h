// The app's older copy of the layout positioner (module scripts/easyPositioner), which nothing
// requires. Loading it puts it in the kit table as `easyPositioner` (in place of the kit's tool)
// and starts listening to keys at once. Compared with the kit's tool: one snap mode
// ("rightcenter", s switches it on and off), c rounds the selected object's position to whole
// numbers, the tray shows the raw position and is fixed (touching it closes it and clears the
// selection), attach only gives the touch handler, which passes touches on, records the undo
// when a touch begins, and selects an object at the end of its first touch.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::easyPositioner {

void attach(const engine::ObjRef& obj);

// The tool's state, for tests.
engine::ObjRef selected();
engine::ObjRef tray();
std::string trayText();  // empty without a tray

engine::TableRef moduleTable();

}  // namespace zv::easyPositioner
