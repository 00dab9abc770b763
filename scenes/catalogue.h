// What the two song-catalogue pages (scenes/iap_recent_top, scenes/iap_search) share: the
// header block with the logo, the search field and the red frame; song rows and artist blocks
// with their thumbnails; the row button that adds a song to the member's collection.
//
// Layout of a song row (y is its top edge; 88 high, the next one 10 below): on a band 70% of
// fullw wide, the 72 x 72 thumbnail chip centred on the band's left end, title and artist 20
// right of it, 17 above and below the row's centre line, the row button 36 in from the band's
// right end ("Free", "Owned", or the price for a song to buy), and a separator along the lower
// edge. Titles that come within 20 of the button are shortened, a character at a time, to end
// in "..." (never inside a UTF-8 character).
//
// Adding: a confirmation, then a 3000 ms touch blocker and `markSongAsOwned`; on success the
// owned songs are fetched again and the service event handling moves to the song list. A
// refusal shows "Song Not Added" and goes back to the song list; a failed request shows the
// same alert and stays on the page.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"
#include "mirn2/extras/vScroller.h"

namespace zv::catalogue {

using ScrollerRef = std::shared_ptr<mirn::vScroller::Scroller>;

inline constexpr double kHeaderH = 265;
inline constexpr double kLogoAreaH = 205;
inline constexpr double kFieldH = 40;          // the search field, centred on the search line
inline constexpr double kLogoClearance = 12;   // kept between the logo and a notch or the field
inline constexpr double kRowH = 88;
inline constexpr double kRowGap = 10;
inline constexpr double kButtonW = 105.5, kButtonH = 32;
inline constexpr const char* kRowButtonImage = "images/harness/rowbutton.png";
inline constexpr const char* kNoPhoto = "images/game/nophoto.png";

inline constexpr const char* kNotAddedTitle = "Song Not Added";
inline constexpr const char* kRefusedMessage =
    "Sorry, the song could not be added to your collection.\n\nPlease try again later.";
inline constexpr const char* kFailedMessage =
    "Sorry, the song could not be added to your collection.\n\nPlease check your internet connection and try again.";

// The header block, logo, frame, back button and search field of a page, in the page's layers.
struct Header {
  engine::ObjRef block, logo, back, field;
};
// onSubmit gets the field's text when the keyboard's Return is pressed on it.
Header buildHeader(const engine::GroupRef& background, const engine::GroupRef& content,
                   const engine::GroupRef& overlay, std::function<bool()> onBack,
                   std::function<void(const std::string& text)> onSubmit);

// The logo of the page built last (nullptr once it is gone). With a top safe-area inset it is
// anchored by its bottom edge kLogoClearance above the search field, and scaled down when it
// would otherwise reach within kLogoClearance of the inset.
engine::ObjRef logo();

// The band of the rows: its width (70% of fullw, whole units) and left and right ends in the
// scroller's coordinates.
double bandWidth();
double bandLeft();
double bandRight();

// Shortens a left-aligned label's text (one character at a time, ending in "...") while its
// right end comes within 20 of limit (both in the label's parent's coordinates). Returns the
// text shown.
std::string fitTitle(const engine::ObjRef& label, double limit);

// "Free", "Owned", or the price for a song that is neither free nor owned.
std::string buttonLabel(const engine::TableRef& song);
bool isOwned(const engine::TableRef& song);
bool isFree(const engine::TableRef& song);

// The chip shows the song's or artist's thumbnail: now when it is in the temporary directory,
// otherwise after its download ("onDownloadedFile"), "images/game/nophoto.png" without one.
// whileWaiting is shown meanwhile (white for song rows, the no-photo picture for artists).
void showThumbnail(const engine::ObjRef& chip, const engine::Value& photoThumbnail, bool noPhotoWhileWaiting);

// A song row at top y of the scroller; returns the row's button picture.
struct SongRow {
  engine::ObjRef chip, title, artist, button, buttonLabel, separator;
};
SongRow addSongRow(const ScrollerRef& list, const engine::TableRef& song, double y);
// A song line inside an artist block: title at x, button in the row-button column.
SongRow addSongLine(const ScrollerRef& list, const engine::TableRef& song, double x, double y);
// The row button with its label, centred at x, y; a song that is not owned gets the add touch.
SongRow addButton(const ScrollerRef& list, const engine::TableRef& song, double x, double y);

// The add flow for one song (what the row button's tap runs).
void askToAdd(const engine::TableRef& song);
// True from "Yes" until the service has answered (or the 3000 ms blocker has ended).
bool addPending();

}  // namespace zv::catalogue
