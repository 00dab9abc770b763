// The leaderboard (scene "scenes/leaderboard"): one song's top list under a header band titled
// with the song (`curSong`), opened from a song-list row's leaderboard icon. The list arrives as
// the `leaders` show parameter (an empty list after "No Leaders"; absent without the service).
// The back button leads to the song list.
//
// The game-over screen draws its leaders with the same rows (addLeaderRows).
#pragma once
#include <memory>

#include "engine/display/display.h"
#include "engine/core/value.h"
#include "mirn2/extras/vScroller.h"

namespace zv::leaderboard {

// One row per entry of leaders, in order, into the scroller: the rank (1-based position), a
// short vertical rule, player_name, max_score (shown as it came) and a rule along the row's
// lower edge. Rows are 138 high, the first centred 79 from the top, each next one 138 +
// lineStrokeWidth lower. Returns the number of rows added.
size_t addLeaderRows(const std::shared_ptr<mirn::vScroller::Scroller>& list, const engine::Value& leaders);

// What the current showing is made of (tests and tools).
engine::ObjRef scroller();
engine::ObjRef title();
engine::TableRef screen();

}  // namespace zv::leaderboard
