// The song list (scene "scenes/selectsong"): one row per song the member owns ("mySongs" of
// "mySongs.json"), each with the artist's photo, title, artist and a leaderboard icon, between a
// "SONGS" header band and a "Get more songs here!" footer that opens the song catalogue.
//
// A tap on a row (a touch on its strip that ends without being a drag) prepares the game and
// the music: the lyric text from the song's word timings, the song file's download (or a
// deferred start of the music when the file is already here), and goes on to the instructions.
// A touch that begins on the leaderboard icon belongs to the icon alone.
//
// Each row's photo chip polls every 100 ms until the artist's photo is in the temporary
// directory; the chip shows "images/game/nophoto.png" meanwhile (set once, not re-loaded on
// every poll).
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::selectsong {

// Decimal text of a song id, the key under which "songInfo.json" keeps the song's details.
std::string idText(const engine::Value& id);
// The song's details from "songInfo.json" (nullptr when there are none yet).
engine::TableRef songInfo(const engine::Value& id);
// True when name is a plain file name present in the temporary directory.
bool inTemporary(const std::string& name);
// The words of a word_timing list joined by single spaces ("" for an empty or absent list).
std::string lyricsOf(const engine::Value& wordTiming);

// What the current showing is made of (tests and tools).
struct Row {
  engine::ObjRef strip;  // the middle piece: takes the row's taps
  engine::ObjRef chip, title, artist, icon;
  engine::Value id;
  bool built = false;  // rows are made as they near the view
};
size_t rowCount();      // every song of the list
Row row(size_t index);  // 1-based, made now when it was not yet; an empty Row when out of range
size_t builtRowCount();  // the rows made so far
engine::ObjRef footer();
engine::ObjRef scroller();

engine::TableRef screen();

}  // namespace zv::selectsong
