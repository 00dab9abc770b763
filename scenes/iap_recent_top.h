// The song catalogue's front page (scene "scenes/iap_recent_top"): under the header block with
// its search field, the service's top songs and recently sold songs, at most three of each, as
// catalogue song rows. It is opened from the song list's footer with the listing already
// fetched (show parameters `top_songs` and `recently_sold`); a showing without parameters (the
// return from the search page) shows the last listing again. Submitting a search term moves to
// the search page; back leads to the song list.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::iap_recent_top {

// The rows drawn from one listing member: all of its `data` when under 4, otherwise 3.
size_t rowsShown(const engine::Value& member);

// What the current showing is made of (tests and tools).
engine::ObjRef searchField();
engine::ObjRef scroller();
size_t topRows();
size_t recentRows();
engine::TableRef lastParams();
engine::TableRef screen();

}  // namespace zv::iap_recent_top
