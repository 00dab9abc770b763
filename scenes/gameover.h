// The game-over screen (scene "scenes/gameover"): the score of the game just played, the song's
// top list as the service returned it after the score was posted (the `leaders` show parameter),
// and three ways on: Replay (the same song again, straight into the game), Change and close
// (back to the song list).
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::gameover {

// Replay's action: with the current song's details, its music (started now when the file is
// here, or after its download) and the play screen one frame later; otherwise the song list.
void replay();

// What the current showing is made of (tests and tools).
engine::ObjRef replayButton();
engine::ObjRef changeButton();
engine::ObjRef closeButton();
engine::ObjRef scoreLabel();
engine::ObjRef scroller();
engine::TableRef screen();

}  // namespace zv::gameover
