// The play screen (scene "scenes/play"): hosts the word-shooting game while the chosen song
// plays. The game is built paused in willShow, resumed in didShow (when the armed music also
// starts), suspended in willHide and destroyed in didHide. A close button (top left) leaves for
// the song list, or the log-in screen in no-account mode; a mute toggle (top right) switches
// `soundEn` and the master volume.
//
// The song's end ("onSongComplete" while the screen shows) posts the score and lets the
// leaderboard chain lead to the game-over screen; with the service off, or in no-account mode
// (no account to post for), it goes straight to the game-over screen.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::play {

// The song-end handler (the listener of "onSongComplete").
void onGameOver();

// The screen's table and its two buttons (nullptr before the screen was created).
engine::TableRef screen();
engine::ObjRef closeButton();
engine::ObjRef muteButton();

}  // namespace zv::play
