// The word-shooting game (module scripts/game): rows of ten blocks above a fire line, each row
// spelling one word of the current lyric padded with blanks and specials (gems, coins, flashes,
// bombs). A tap on or below the fire line launches a rocket from the launcher at the bottom
// centre towards the tap; a rocket destroys the first block it touches. The score lives in
// `score` of the shared state (scripts/common).
//
// A screen hosts it like this:
//
//   zv::game::create(gameLayer, Table::make({{"onGameOver", cb}}));  // built paused
//   zv::game::suspend();   // while the screen's change of scene runs
//   zv::game::resume();    // once the screen has shown: taps and timed removal take effect
//   ...
//   zv::game::suspend();   // the screen starts to hide
//   zv::game::destroy();   // the screen has hidden (safe when no game exists)
//
// The module table ("scripts/game") offers the same four operations as functions.
// Geometry, the collision calculator and the specials bag are built when the module loads
// (first use of any function here, or require("scripts/game")); loading also starts physics
// with zero gravity. Everything runs on the event loop.
#pragma once
#include <array>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::game {

// create(group, params): a new game built into group (the stage when null). params (may be
// null) may hold debugEn (aim line, fire on release, tinted tap zone), hybridEn (debug drawing
// of bodies), lineEn (guide lines at row slots 1 to 5) and onGameOver (accepted, never called).
// Any previous game is destroyed first; the new one starts paused.
void create(const engine::GroupRef& group = nullptr, const engine::TableRef& params = nullptr);
// Ends the game: the layer group and all in it removed, rows and words emptied.
void destroy();
// Physics paused and taps, row removals and settling ignored / physics running again.
void suspend();
void resume();

// ---- what the game is made of (read-only views for hosts, tests and tools) -------------------
inline constexpr int kColumns = 10;
inline constexpr int kSlots = 9;
inline constexpr double kBlockW = 58, kBlockH = 53;
inline constexpr double kInOrderBonus = 10;

struct Geometry {
  double fireSpotSize = 57;
  double fireSpotX = 0, fireSpotY = 0;  // the launcher centre
  double fireLineY = 0;
  std::array<double, kColumns + 1> columnX{};  // 1-based: columnX[1..10]
  std::array<double, kSlots + 1> rowY{};       // 1-based: rowY[1] is the lowest slot
};
const Geometry& geometry();

// The one-character slot markers; no lyric letter can have these codes.
namespace specials {
inline const std::string diamond1(1, static_cast<char>(255));
inline const std::string diamond2(1, static_cast<char>(254));
inline const std::string coin(1, static_cast<char>(253));
inline const std::string flash(1, static_cast<char>(252));
inline const std::string bomb(1, static_cast<char>(251));
inline const std::string blank(1, static_cast<char>(250));
}  // namespace specials

// The specials shuffle bag (mirn2/extras/shuffleBag table), held for the whole run.
engine::TableRef specialsBag();
// The collision calculator of the game (colliders rocket and block).
engine::TableRef calculator();
// The current game's layer group ("background", "input", "content", "blocks", "overlay"
// fields); nullptr when no game exists.
engine::GroupRef layers();
// Rows on screen, lowest first: records {blocks = column -> block, lyric, completedWord}.
// Blocks are images carrying row, blockIndex, value, marker, letter, isFlash, isBomb.
engine::TableRef blockRows();
// The word list: entries {word, len}; and the 1-based index of the next word to use.
engine::TableRef lyrics();
int curLyric();
// The score label (its method incr(self, value) adds to the score); nullptr without a game.
engine::ObjRef scoreLabel();
// Adds value (non-numbers count as 0) to `score`, keeps it at 0 or above, shows it.
void incrScore(const engine::Value& value);

engine::TableRef moduleTable();

}  // namespace zv::game
