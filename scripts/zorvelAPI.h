// The service client (module scripts/zorvelAPI): the only code that talks to the music service.
// Each request function sends one asynchronous request and turns its completion into exactly one
// named event on the kit's event bus:
//   success   true only for a status of 300 or less whose decoded body has no member "errors"
//   response  the decoded JSON body (an empty table when there is none or it is no object or
//             array); with `_req_endpoint`, the request URL, when the status is 300 or less
//   errorCode the HTTP status, when above 300
// A network-level failure posts `success` false and nothing else. Listeners run inside the post.
//
// Every request function takes two optional tables (rParams, listeners); listeners may hold
// `onSuccess` and `onFailure` functions. A reply callback runs only for a completion with
// `success` true, before the event is posted.
//
// The base URL and the request switch are read from the shared state (`endpointURL`,
// `zorvelAPIEn`) once, when the module first loads; while the switch is off nothing is sent.
#pragma once
#include <functional>
#include <string>

#include "engine/core/value.h"

namespace zv::zorvelAPI {

using engine::TableRef;

// A listeners table from C++ callables (either may be empty: it then does nothing).
TableRef callbacks(std::function<void(const engine::Args&)> onSuccess,
                   std::function<void(const engine::Args&)> onFailure = {});

// rParams fields and defaults are given beside each; gameID below means the shared state's
// `gameID` (1 when absent) and "user id" `userID` of the member record ("UNKNOWN_USER" when absent).

// POST token; rParams.apiToken (default "NOT_SUPPLIED") is sent unchanged as "Authorization".
// Event onAuthToken. Status "ok": the reply's token (or "NONE") is kept, onSuccess(curUser, reply);
// otherwise onFailure(reply).
void authEn(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// POST authen/user/login with every field of rParams (user, pass). Event onLoggedIn. Status
// "success" with a message: identity stored, onSuccess(curUser, reply); otherwise onFailure(reply).
void login(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// GET games/purchasedsongs/<gameID>/<user id>. Event onMyPurchasedSongs; onSuccess().
void getMyPurchasedSongs(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// GET games/songs/<songID = 0>. Event onGetSongInfo.
bool getSongInfo(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);  // false: nothing sent
// GET iap/listing/basic/<gameID>/<user id>. Event onTopSongsAndRecentlySold.
void getTopSongsAndRecentlySold(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// GET iap/listing/user_search_artists/<gameID>/<user id>/<url_encode(searchString = "zorvel")>/
// <recordLimits = 1000>/<page = 1>. Event onIAPArtistsSearch; members named like "lyric" are
// stripped from the reply at every depth, then onSuccess(reply).
void doIAPArtistsSearch(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// As above on iap/listing/user_search_songs/ (recordLimits = 3). Event onAIPSongsSearch.
// The events of both searches carry rParams, the caller's parameter table, so that a caller can
// tell the reply or failure of its own search from a late one of an earlier search.
void doIAPSongsSearch(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// PUT iap/transaction/add: app_id, user_id (left out before a log-in), song_id.
// Event onMarkSongAsOwned. Status "success": onSuccess(); otherwise onFailure().
void markSongAsOwned(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// GET games/leaderboard/topinsong/<gameID = 1>/<songID = 0>/<count = 20>. Event onGetLeaderBoard.
void getLeaderBoard(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
// GET utilities/aws/cloudfront/signed_url/<filename>?filetype=<fileType>. Event onGetPreSignedURL.
// Sends nothing (and no event follows) without a file name, while one for the same name is
// outstanding (until clearDL), or when the file exists in the documents or temporary directory.
// A name that would reach outside those directories is refused with a diagnostic. The event
// carries rParams, the caller's parameter table (with the file name), success or not.
bool getPreSignedURL(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);  // false: nothing sent
// POST games/scores: app_id (gameID = 1), user_id (left out without one), score (0), song_id (0).
// Event onPostGameScore.
void postGameScore(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
void getTNC(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);      // onGetTNC
void getPrivacy(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);  // onGetPrivacy
void getGenres(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);   // onGetGenres
// POST core/registration from the sign-up record (email, password, artist, name, genre1..3).
// Event onRegisteredUser. Status "success": onSuccess(reply); otherwise onFailure(reply).
void registerNewUser(const TableRef& record = nullptr, const TableRef& listeners = nullptr);
// POST core/pointssystem/addpoints/regular: user_id (left out before a log-in), song_id (the
// shared state's curSongID).
// Event onAddedPointsToGame.
void addPointsToGame(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);

// Older forms of three requests, kept for callers of the earlier service paths.
void getMyPurchasedSongs_old(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
void doIAPArtistsSearch_old_200707(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);
void doIAPSongsSearch_old_200707(const TableRef& rParams = nullptr, const TableRef& listeners = nullptr);

// Forgets filename among the outstanding signed-URL requests (after its download).
void clearDL(const std::string& filename);
bool isOutstanding(const std::string& filename);
// A fresh member record, keeping the bearer token only when keepAuth.
void resetUser(bool keepAuth);
// True when a bearer token is held.
bool isLoggedIn();
// Writes the member record to the diagnostic output, without the password and the token.
void dumpUser();
// The member record: user, pass, authToken, and after a log-in userID, firstName, lastName,
// fullName, userType.
TableRef curUser();

// The diagnostic switch (off): request banners and request lines, passwords and tokens masked.
void setDiagnostics(bool on);

// The module table: every function above by name, called with (rParams, listeners).
TableRef moduleTable();

namespace detail {
// The per-request timeout is 30 seconds; tests shorten it to see a timeout quickly.
void setTimeoutSeconds(double seconds);
// The event a completion (status, response, isError) of a request to url turns into, as posted;
// search: the reply loses its lyrics as the search requests' do.
TableRef replyEvent(const std::string& url, const TableRef& completion, bool search = false);
}  // namespace detail

}  // namespace zv::zorvelAPI
