// Service event handling (module scripts/serverWorks): turns the service client's events into
// the app's behaviour. Loading the module registers its listeners for the whole run, in this
// order: the engine's system events, onAuthToken, onLoggedIn, onMyPurchasedSongs,
// onGetSongInfo, onGetPreSignedURL, onGetLeaderBoard, onDownloadedFile, onPostGameScore,
// onGetTNC, onGetPrivacy, onGetGenres.
//
// Chains: token -> help pages (100 ms, 200 ms) and the log-in screen (1500 ms, first token
// only); log-in -> owned songs -> song infos and photos, list saved, song list; signed URL ->
// download into the temporary directory -> onDownloadedFile -> music started or armed;
// score -> leaderboard -> game-over or leaderboard screen. Failures show native alerts.
//
// Events posted: onRetryLogin {}, onDownloadedFile {filename, success}, onSongComplete {}.
#pragma once
#include <optional>
#include <string>

#include "engine/core/value.h"

namespace zv::serverWorks {

// Asks for an access token with "Basic " followed by apiToken, or by the client credential
// setting when none is given.
void requestAuth(const std::optional<std::string>& apiToken = std::nullopt);
// With both values given (empty texts count), the client's login; with either absent, the
// credential-supply account in use when that mode is on, otherwise nothing.
void login(const engine::Value& user = engine::Value(), const engine::Value& pass = engine::Value());
// A fresh member record, keeping the token.
void resetUser();

// True until the first successful token event.
bool isFirstAuth();

// Starts a song's audio file from the temporary directory as a stream on the first free
// channel from 1, posting onSongComplete at its natural end while the play screen shows.
// False (with a diagnostic) when it cannot be loaded or no channel is free.
bool startMusic(const std::string& filename);
// Stops all audio on the app's own behalf: `ignoreOnSongComplete` is set for the moment of the
// stop, and music started before this call can no longer end a game, even when its end notice
// is delivered after this returns.
void stopAllMusic();

// The file name a signed URL downloads to: the last piece of the URL before any "?", when it
// names an .mp3, .jpg, .jpeg or .png; empty when the URL is of another kind or the name could
// leave the temporary directory ("", ".", "..", a separator).
std::string downloadName(const std::string& signedUrl);
// True for a name that is one file of the temporary directory: not empty, ".", "..", and
// without a separator or a NUL.
bool plainFileName(const std::string& name);

// The module table: requestAuth(apiToken), login(user, pass), resetUser().
engine::TableRef moduleTable();

// The alert texts, as shown.
namespace texts {
inline constexpr const char* serverProblemTitle = "Server Problem";
inline constexpr const char* serverProblem =
    "Sorry, there is a problem with the server.\n\nPlease try again in a little while.";
inline constexpr const char* noInternetTitle = "Connected To Internet?";
inline constexpr const char* noInternet =
    "I am having trouble reaching the server...\nPlease check your internet connection and try again.\n\n"
    "Thanks and sorry for the hassle.";
inline constexpr const char* loginErrorTitle = "Login Error";
inline constexpr const char* loginError = " Unable to log in.\n\nPlease check your Zorvel ID/Password and try again";
inline constexpr const char* noSongsTitle = "No Songs?";
inline constexpr const char* noSongs =
    "Sorry, but I didn't find any songs under your account.\n\nPlease go to our website, add some songs, then "
    "try again.";
inline constexpr const char* noLeadersTitle = "No Leaders";
inline constexpr const char* noLeaders = "There are currently no leaders for this game.\n\nYou are the first!";
// A leaderboard request that failed (no answer, an HTTP error): the same change of scene follows.
inline constexpr const char* leadersNotLoadedTitle = "Leaderboard Not Loaded";
inline constexpr const char* leadersNotLoaded =
    "Sorry, the leaderboard could not be loaded.\n\nPlease check your internet connection and try again.";
}  // namespace texts

}  // namespace zv::serverWorks
