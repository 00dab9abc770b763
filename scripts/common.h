// The shared app state (module scripts/common): one table, `common`, of switches, service
// settings, game tuning, layout values, colours and run state that every app module reads and
// writes. Built once, at its first load, and kept for the whole run.
//
// Fields set at load (a run-state field not listed here is absent until a writer sets it):
//   switches      serverWorksEn true, zorvelAPIEn true, enableResumeLogic true,
//                 enableSkipButton (true on iOS), allowSplashTouch false, useAddPointAPI false,
//                 debug_onBackFakesOnGameOver false, noAccountMode false
//   service       endpointURL (the production base URL when productionMode is true at load,
//                 else the sandbox one; see config.h), gameID 7, leaderboardCount 20
//   game tuning   rocketSpeed 500, autoRemoveRule true, removeDuration 10000,
//                 maxRows (8 on an iPhone X, else 5), minLen 2, sfxChannelStart 5, currentLyrics
//   look          backBInset 20, lineStrokeWidth 2, colors {red1, red2, yellow, blue,
//                 lightblue, grey1, grey2}
//   run state     score 0, gameIsRunning false, ignoreOnSongComplete false; later set by their
//                 writers: gameIsPaused, inPlay, playMusicFunc, curSongID, curSong,
//                 currentSongFileName, leaderBoardResponseMode, genres_details, sign_up, readTNC
//   credential-supply mode only: supplyCreds true, account (list of {user, pass} from the
//                 "testAccounts" setting), curAccount 1
// Load it after the kit's init (it reads oniPhoneX, oniOS and hexcolor) and after the build
// switches below are set.
#pragma once
#include "engine/core/value.h"

namespace zv {

// Build switches, set by start-up before anything else (scripts/common reads them at its load).
inline bool productionMode = true;
inline bool supplyCreds = false;

// The shared state table (loads scripts/common on first use).
engine::TableRef common();

// The persisted settings files and their keys (all in the documents directory).
namespace persisted {
inline constexpr const char* settingsFile = "settings.json";  // rememberMe, soundEn, lastUser, showedInstr
inline constexpr const char* rememberMe = "rememberMe";
inline constexpr const char* soundEn = "soundEn";
inline constexpr const char* lastUser = "lastUser";
inline constexpr const char* showedInstr = "showedInstr";
inline constexpr const char* mySongsFile = "mySongs.json";  // mySongs: the owned-songs reply
inline constexpr const char* mySongs = "mySongs";
inline constexpr const char* songInfoFile = "songInfo.json";  // song id as decimal text -> info record
inline constexpr const char* tncFile = "tnc.html";
inline constexpr const char* privacyFile = "privacy.html";
}  // namespace persisted

}  // namespace zv
