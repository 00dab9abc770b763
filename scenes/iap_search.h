// The song catalogue's search page (scene "scenes/iap_search"): the results for a search term
// (show parameter `searchTerm`, or a term submitted in its own search field): first the matching
// artists, each with its songs, then the matching songs, page by page with "See More". A reply
// that arrives for results since replaced is ignored. A failed search says "Search Failed"
// instead of leaving "Searching..." up; a failed further page brings its "See More" back.
// Back leads to the catalogue's front page.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::iap_search {

inline constexpr const char* kSearchingText = "Searching...";
inline constexpr const char* kNoResultsText = "No Results Found";
inline constexpr const char* kFailedText = "Search Failed";

// Replaces the results by those of term (the search field shows the term).
void drawSearchPanes(const std::string& term);

// What the current results are made of (tests and tools).
struct Pane {
  std::string term;
  engine::ObjRef scroller, searching, artistsHeading, songsHeading;
  int artistPages = 0, songPages = 0;
  double nextY = 0;
  size_t artistBlocks = 0, songRows = 0;
  engine::ObjRef seeMoreArtists, seeMoreSongs;  // the latest of each (moved away once tapped)
};
Pane pane();
engine::ObjRef searchField();
engine::TableRef screen();

}  // namespace zv::iap_search
