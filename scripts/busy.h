// The busy overlay (module scripts/busy): one full-screen blinking picture on the stage, in
// front of every scene and never taking touches, shown while the app waits for the service.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::busy {

// Builds the overlay once (later calls do nothing): the picture, a frame listener that keeps it
// in front of the stage, an endless 2000 ms blink; then hides it. Start-up calls it before the
// first screen.
void create();
void show();
void hide();

// The overlay picture (nullptr before create, or when its image could not be loaded).
engine::ObjRef overlay();

engine::TableRef moduleTable();

}  // namespace zv::busy
