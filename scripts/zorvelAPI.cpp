// The service client: requests to the music service's REST interface, each completion posted
// as one named event on the event bus.
#include "scripts/zorvelAPI.h"

#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

#include "config.h"
#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/functions.h"
#include "scripts/common.h"
#include "scripts/responses.h"

namespace zv::zorvelAPI {

using engine::Args;
using engine::Table;
using engine::Value;

namespace {

constexpr const char* kPrefix = "api/public/v1/";

// ---- module state ----------------------------------------------------------------------------

struct State {
  bool enabled = false;
  std::string baseURL;
  TableRef curUser;
  TableRef outstandingPresignedReqs = Table::make();
  bool diagnostics = false;
  double timeoutSeconds = 30;
  // The credential of the last token request: a call refused with 401 (the token expired,
  // or the service restarted) fetches a new token with it once and is sent again once.
  std::string credential;
  // Calls waiting for the token being fetched now (empty: no renewal under way).
  std::vector<std::function<void(bool renewed)>> renewWaiters;
};

State& S() {
  static State s;
  return s;
}

TableRef freshUser(const std::string& token) { return Table::make({{"user", ""}, {"pass", ""}, {"authToken", token}}); }

// The module's state is set up by its loader; C++ callers reach it through this, which loads
// the module first when nobody has yet.
State& state() {
  engine::require("scripts/zorvelAPI");
  return S();
}

// ---- texts -----------------------------------------------------------------------------------

bool isSecretKey(const Value& k) {
  static const std::set<std::string> keys{"pass", "password", "repassword", "apiToken", "authToken", "token"};
  return k.isString() && keys.count(k.asString()) > 0;
}

// A table as one line for the diagnostic output, with passwords and tokens masked.
std::string maskedText(const TableRef& t) {
  if (!t) return "{}";
  std::string out = "{";
  bool first = true;
  t->each([&](const Value& k, const Value& v) {
    if (!first) out += ", ";
    first = false;
    out += k.toString() + "=" +
           (isSecretKey(k) ? std::string("<hidden>")
            : v.isTable()  ? std::string("{...}")
                           : v.toString());
  });
  return out + "}";
}

// A form value or path segment as text: numbers without ".0", texts as they are.
std::string text(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNil()) return "";
  return v.toString();
}

Value param(const TableRef& p, const char* key, Value def = Value()) {
  Value v = p ? p->get(key) : Value();
  return v.isNil() ? def : v;
}

// application/x-www-form-urlencoded serialisation as the URL standard gives it.
std::string formEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string formBody(const TableRef& fields) {
  std::string out;
  if (!fields) return out;
  fields->each([&](const Value& k, const Value& v) {
    if (v.isNil()) return;
    if (!out.empty()) out += '&';
    out += formEncode(text(k)) + "=" + formEncode(text(v));
  });
  return out;
}

Value gameID() {
  Value g = common()->get("gameID");
  return g.isNil() ? Value(1) : g;
}

Value userIDOrUnknown() {
  Value u = state().curUser->get("userID");
  return u.isNil() ? Value("UNKNOWN_USER") : u;
}

// ---- replies ---------------------------------------------------------------------------------

// A reply body as the client reads it: the decoded JSON object or array, or an empty table when
// there is no body or it is no JSON object or array. Runs on the transfer's decoding thread for
// a large body (so it builds only tables of its own and leaves its diagnostic to the caller).
Value decodeReply(const std::string& textBody, std::string& diagnostic) {
  if (textBody.find_first_not_of(" \t\r\n") == std::string::npos) return Table::make();
  Value v = engine::json::decode(textBody, &diagnostic);
  return v.isTable() ? v : Value(Table::make());
}

TableRef decodeBody(const Value& body) {
  std::string diagnostic;
  Value v = decodeReply(body.asString(), diagnostic);
  if (!diagnostic.empty()) engine::logLine(diagnostic);
  return v.table();
}

// The decoded reply of a completion: decoded with the transfer (off the loop when large), or
// here when the completion came without it.
TableRef replyOf(const TableRef& done) {
  Value decoded = done->get("decoded");
  return decoded.isTable() ? decoded.table() : decodeBody(done->get("response"));
}

void stripLyrics(const TableRef& t, std::unordered_set<const Table*>& seen) {
  if (!t || !seen.insert(t.get()).second) return;
  for (auto& [k, v] : t->pairs()) {
    if (k.isString() && k.asString().find("lyric") != std::string::npos)
      t->set(k, Value());
    else if (v.isTable())
      stripLyrics(v.table(), seen);
  }
}

void callListener(const TableRef& listeners, const char* which, const Args& args) {
  if (!listeners) return;
  Value f = listeners->get(which);
  if (f.isFunction()) f.call(args);
}

using ReplyCallback = std::function<void(const TableRef& reply)>;

TableRef completionEvent(const std::string& url, const TableRef& rParams, const TableRef& done,
                         const ReplyCallback& onReply) {
  auto check = responses::checkCode(done, false);
  auto event = Table::make();
  // Which request this is: replies and failures of requests alike can arrive late, and out of order.
  if (rParams) event->set("rParams", rParams);
  if (done->flag("isError")) {
    event->set("success", false);
  } else if (check.isError) {
    event->set("success", false);
    event->set("response", replyOf(done));
    event->set("errorCode", check.status);
  } else {
    TableRef reply = replyOf(done);
    reply->set("_req_endpoint", url);
    if (reply->has("errors")) {
      event->set("success", false);
    } else {
      if (onReply) onReply(reply);
      event->set("success", true);
    }
    event->set("response", reply);
  }
  return event;
}

void complete(const std::string& eventName, const std::string& url, const TableRef& rParams,
              const ReplyCallback& onReply, const TableRef& done) {
  mirn::post(eventName, completionEvent(url, rParams, done, onReply));
}

// ---- sending ---------------------------------------------------------------------------------

void banner(const char* name, const TableRef& rParams) {
  if (!S().diagnostics) return;
  engine::logLine(std::string("\n---- zorvelAPI.") + name + " " + maskedText(rParams) + " @ " +
                  engine::numberToText(engine::nowMs()) + " ms");
}

struct Send {
  std::string method = "GET";
  std::string path;           // after the prefix
  TableRef form;              // POST/PUT fields
  std::string authorization;  // set: the only header (token request)
  bool tokenRequest = false;
  // The caller's parameters, handed back in the event as rParams, for the requests whose callers
  // must tell their own replies and failures from late ones of earlier requests (searches,
  // signed URLs). Never set for requests that carry a password.
  TableRef rParams;
};

// Sends one request to the service; the completion goes to done.
void start(const Send& r, engine::http::Callback done) {
  State& s = state();
  std::string url = s.baseURL + kPrefix + r.path;
  engine::http::HttpParams p;
  if (r.tokenRequest) {
    p.headers.emplace_back("Authorization", r.authorization);
  } else {
    p.headers.emplace_back("Authorization", "Bearer " + s.curUser->str("authToken"));
    p.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  }
  p.body = formBody(r.form);
  p.timeout = s.timeoutSeconds;
  p.decode = decodeReply;
  if (s.diagnostics) {
    engine::logLine(r.method + " " + url);
    engine::logLine("  Authorization: <hidden>" +
                    std::string(r.tokenRequest ? "" : "\n  Content-Type: application/x-www-form-urlencoded"));
    if (r.form) engine::logLine("  body " + maskedText(r.form));
  }
  engine::http::request(url, r.method, std::move(p), std::move(done));
}

// Runs fn for a completion, reporting anything it throws instead of letting it out.
void guarded(const std::string& what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    engine::reportCallbackError("zorvelAPI " + what, e.what());
  } catch (...) {
    engine::reportCallbackError("zorvelAPI " + what, "unknown exception");
  }
}

// Fetches a new token with the kept credential (no onAuthToken event: the member sees
// nothing of it), then tells every waiting call whether it worked. Calls refused while one
// renewal is under way wait for that one.
void renewToken(std::function<void(bool)> then) {
  State& s = S();
  s.renewWaiters.push_back(std::move(then));
  if (s.renewWaiters.size() > 1) return;
  Send r;
  r.method = "POST";
  r.path = "token";
  r.tokenRequest = true;
  r.authorization = s.credential;
  start(r, [](const TableRef& done) {
    guarded("token renewal", [&] {
      bool ok = false;
      if (!done->flag("isError") && !responses::checkCode(done, false).isError) {
        TableRef reply = replyOf(done);
        Value token = reply->get("token");
        if (reply->get("status") == Value("ok") && token.isString() && !token.asString().empty()) {
          S().curUser->set("authToken", token.asString());
          ok = true;
        }
      }
      if (!ok) engine::logLine("zorvelAPI: the token could not be renewed");
      auto waiters = std::move(S().renewWaiters);
      S().renewWaiters.clear();
      for (auto& w : waiters) w(ok);
    });
  });
}

void send(const std::string& eventName, const Send& r, ReplyCallback onReply, bool retried = false) {
  std::string url = state().baseURL + kPrefix + r.path;
  std::string sentToken = S().curUser->str("authToken");
  start(r, [eventName, url, r, retried, sentToken, onReply = std::move(onReply)](const TableRef& done) {
    guarded(eventName, [&] {
      // A refused token is renewed once and the call repeated once; a second 401 stands.
      bool refused = !done->flag("isError") && done->num("status") == 401;
      if (refused && !r.tokenRequest && !retried && !S().credential.empty()) {
        // Renewed since this call went out (by another refused call): only repeat it.
        if (S().curUser->str("authToken") != sentToken && S().renewWaiters.empty()) {
          send(eventName, r, onReply, true);
          return;
        }
        renewToken([eventName, url, r, onReply, done](bool renewed) {
          if (renewed) send(eventName, r, onReply, true);
          else guarded(eventName, [&] { complete(eventName, url, r.rParams, onReply, done); });
        });
        return;
      }
      complete(eventName, url, r.rParams, onReply, done);
    });
  });
}

// Every request function begins here: false while the request switch is off.
bool begin(const char* name, const TableRef& rParams) {
  if (!state().enabled) return false;
  banner(name, rParams);
  return true;
}

void searchRequest(const char* name, const char* event, const std::string& pathStart, bool withUser,
                   double defaultLimit, const TableRef& rParams, const TableRef& listeners) {
  if (!begin(name, rParams)) return;
  std::string term = mirn::str::url_encode(std::string_view(text(param(rParams, "searchString", "zorvel"))));
  Send r;
  r.rParams = rParams ? rParams : Table::make();
  r.path = pathStart + text(gameID()) + "/";
  if (withUser) r.path += text(userIDOrUnknown()) + "/";
  r.path += term + "/" + text(param(rParams, "recordLimits", defaultLimit)) + "/" + text(param(rParams, "page", 1));
  send(event, r, [listeners](const TableRef& reply) {
    std::unordered_set<const Table*> seen;
    stripLyrics(reply, seen);
    callListener(listeners, "onSuccess", {reply});
  });
}

}  // namespace

// ---- request functions -------------------------------------------------------------------------

TableRef callbacks(std::function<void(const Args&)> onSuccess, std::function<void(const Args&)> onFailure) {
  auto t = Table::make();
  if (onSuccess) t->set("onSuccess", engine::fn(std::move(onSuccess)));
  if (onFailure) t->set("onFailure", engine::fn(std::move(onFailure)));
  return t;
}

void authEn(const TableRef& rParams, const TableRef& listeners) {
  if (!begin("authEn", rParams)) return;
  Send r;
  r.method = "POST";
  r.path = "token";
  r.tokenRequest = true;
  r.authorization = text(param(rParams, "apiToken", "NOT_SUPPLIED"));
  S().credential = r.authorization;
  send("onAuthToken", r, [listeners](const TableRef& reply) {
    if (reply->get("status") == Value("ok")) {
      Value token = reply->get("token");
      S().curUser->set("authToken", token.isNil() ? std::string("NONE") : text(token));
      callListener(listeners, "onSuccess", {S().curUser, reply});
    } else {
      callListener(listeners, "onFailure", {reply});
    }
  });
}

void login(const TableRef& rParams, const TableRef& listeners) {
  if (!begin("login", rParams)) return;
  TableRef u = S().curUser;
  u->set("user", text(param(rParams, "user", "")));
  u->set("pass", text(param(rParams, "pass", "")));
  Send r;
  r.method = "POST";
  r.path = "authen/user/login";
  r.form = rParams ? rParams : Table::make();
  send("onLoggedIn", r, [listeners](const TableRef& reply) {
    TableRef msg = reply->sub("message");
    if (reply->get("status") == Value("success") && msg) {
      TableRef u = S().curUser;
      u->set("userID", msg->get("user_id"));
      u->set("firstName", msg->get("firstname"));
      u->set("lastName", msg->get("lastname"));
      u->set("fullName", msg->get("user_full_name"));
      u->set("userType", msg->get("user_type_name"));
      callListener(listeners, "onSuccess", {u, reply});
    } else {
      callListener(listeners, "onFailure", {reply});
    }
  });
}

void getMyPurchasedSongs(const TableRef& rParams, const TableRef& listeners) {
  if (!begin("getMyPurchasedSongs", rParams)) return;
  Send r;
  r.path = "games/purchasedsongs/" + text(gameID()) + "/" + text(userIDOrUnknown());
  send("onMyPurchasedSongs", r, [listeners](const TableRef&) { callListener(listeners, "onSuccess", {}); });
}

bool getSongInfo(const TableRef& rParams, const TableRef&) {
  if (!begin("getSongInfo", rParams)) return false;
  Send r;
  r.path = "games/songs/" + text(param(rParams, "songID", 0));
  send("onGetSongInfo", r, nullptr);
  return true;
}

void getTopSongsAndRecentlySold(const TableRef& rParams, const TableRef&) {
  if (!begin("getTopSongsAndRecentlySold", rParams)) return;
  Send r;
  // The catalogue opens only after a log-in; without one the segment reads as for the others.
  r.path = "iap/listing/basic/" + text(gameID()) + "/" + text(userIDOrUnknown());
  send("onTopSongsAndRecentlySold", r, nullptr);
}

void doIAPArtistsSearch(const TableRef& rParams, const TableRef& listeners) {
  searchRequest("doIAPArtistsSearch", "onIAPArtistsSearch", "iap/listing/user_search_artists/", true, 1000, rParams,
                listeners);
}

void doIAPSongsSearch(const TableRef& rParams, const TableRef& listeners) {
  searchRequest("doIAPSongsSearch", "onAIPSongsSearch", "iap/listing/user_search_songs/", true, 3, rParams, listeners);
}

void doIAPArtistsSearch_old_200707(const TableRef& rParams, const TableRef& listeners) {
  searchRequest("doIAPArtistsSearch_old_200707", "onIAPArtistsSearch", "iap/listing/search_artists/", false, 3, rParams,
                listeners);
}

void doIAPSongsSearch_old_200707(const TableRef& rParams, const TableRef& listeners) {
  searchRequest("doIAPSongsSearch_old_200707", "onAIPSongsSearch", "iap/listing/search_songs/", false, 3, rParams,
                listeners);
}

void markSongAsOwned(const TableRef& rParams, const TableRef& listeners) {
  if (!begin("markSongAsOwned", rParams)) return;
  Send r;
  r.method = "PUT";
  r.path = "iap/transaction/add";
  r.form = Table::make();
  r.form->set("app_id", text(gameID()));
  Value user = S().curUser->get("userID");
  if (!user.isNil()) r.form->set("user_id", text(user));
  Value song = param(rParams, "songID");
  if (!song.isNil()) r.form->set("song_id", text(song));
  send("onMarkSongAsOwned", r, [listeners](const TableRef& reply) {
    callListener(listeners, reply->get("status") == Value("success") ? "onSuccess" : "onFailure", {});
  });
}

void getLeaderBoard(const TableRef& rParams, const TableRef&) {
  if (!begin("getLeaderBoard", rParams)) return;
  Send r;
  r.path = "games/leaderboard/topinsong/" + text(param(rParams, "gameID", 1)) + "/" +
           text(param(rParams, "songID", 0)) + "/" + text(param(rParams, "count", 20));
  send("onGetLeaderBoard", r, nullptr);
}

bool getPreSignedURL(const TableRef& rParams, const TableRef&) {
  if (!begin("getPreSignedURL", rParams)) return false;
  Value nameValue = param(rParams, "filename");
  std::string name = text(nameValue);
  if (nameValue.isNil() || name.empty()) return false;
  // The names come from the service's song records: one that climbs out of the app's folders
  // must not make us probe, or later download, outside them.
  if (!engine::nameStaysInside(name)) {
    engine::logLine("zorvelAPI: refused signed-URL request for '" + name + "': the name leaves the app's folders");
    return false;
  }
  State& s = S();
  if (s.outstandingPresignedReqs->has(name)) return false;
  if (engine::fileExists(engine::pathFor(name, engine::Dir::Documents)) ||
      engine::fileExists(engine::pathFor(name, engine::Dir::Temporary)))
    return false;
  s.outstandingPresignedReqs->set(name, name);
  Send r;
  r.rParams = rParams;
  r.path = "utilities/aws/cloudfront/signed_url/" + name + "?filetype=" + text(param(rParams, "fileType"));
  send("onGetPreSignedURL", r, nullptr);
  return true;
}

void postGameScore(const TableRef& rParams, const TableRef&) {
  if (!begin("postGameScore", rParams)) return;
  Send r;
  r.method = "POST";
  r.path = "games/scores";
  r.form = Table::make();
  r.form->set("app_id", text(param(rParams, "gameID", 1)));
  Value user = S().curUser->get("userID");
  if (!user.isNil()) r.form->set("user_id", text(user));
  r.form->set("score", text(param(rParams, "score", 0)));
  r.form->set("song_id", text(param(rParams, "songID", 0)));
  send("onPostGameScore", r, nullptr);
}

namespace {
void simpleGet(const char* name, const char* path, const char* event, const TableRef& rParams) {
  if (!begin(name, rParams)) return;
  Send r;
  r.path = path;
  send(event, r, nullptr);
}
}  // namespace

void getTNC(const TableRef& rParams, const TableRef&) { simpleGet("getTNC", "help/tnc_mobile", "onGetTNC", rParams); }
void getPrivacy(const TableRef& rParams, const TableRef&) {
  simpleGet("getPrivacy", "help/privacy_policy_mobile", "onGetPrivacy", rParams);
}
void getGenres(const TableRef& rParams, const TableRef&) {
  simpleGet("getGenres", "core/genres", "onGetGenres", rParams);
}

void registerNewUser(const TableRef& record, const TableRef& listeners) {
  if (!begin("registerNewUser", record)) return;
  TableRef rec = record ? record : Table::make();
  // The sign-up record goes to the diagnostic output for support, never its password.
  engine::logLine("registerNewUser: " + maskedText(rec));
  Send r;
  r.method = "POST";
  r.path = "core/registration";
  r.form = Table::make();
  auto put = [&](const char* key, const Value& v) {
    if (!v.isNil()) r.form->set(key, text(v));
  };
  put("email", rec->get("email"));
  put("password", rec->get("password"));
  put("repassword", rec->get("password"));
  r.form->set("type", rec->get("artist").truthy() ? "A" : "F");
  r.form->set("agreement", "1");
  put("genres1", rec->get("genre1"));
  put("genres2", rec->get("genre2"));
  put("genres3", rec->get("genre3"));
  put("firstname", rec->get("name"));
  send("onRegisteredUser", r, [listeners](const TableRef& reply) {
    callListener(listeners, reply->get("status") == Value("success") ? "onSuccess" : "onFailure", {reply});
  });
}

void addPointsToGame(const TableRef& rParams, const TableRef&) {
  if (!begin("addPointsToGame", rParams)) return;
  Send r;
  r.method = "POST";
  r.path = "core/pointssystem/addpoints/regular";
  r.form = Table::make();
  Value user = S().curUser->get("userID");
  if (!user.isNil()) r.form->set("user_id", text(user));
  Value song = common()->get("curSongID");
  if (!song.isNil()) r.form->set("song_id", text(song));
  send("onAddedPointsToGame", r, nullptr);
}

void getMyPurchasedSongs_old(const TableRef& rParams, const TableRef&) {
  if (!begin("getMyPurchasedSongs_old", rParams)) return;
  Send r;
  r.path = "core/users/" + text(userIDOrUnknown()) + "/mypurchasedsongs";
  send("onMyPurchasedSongs", r, nullptr);
}

// ---- further operations -----------------------------------------------------------------------

void clearDL(const std::string& filename) {
  if (!filename.empty()) state().outstandingPresignedReqs->set(filename, Value());
}

bool isOutstanding(const std::string& filename) {
  return !filename.empty() && state().outstandingPresignedReqs->has(filename);
}

void resetUser(bool keepAuth) {
  State& s = state();
  s.curUser = freshUser(keepAuth ? s.curUser->str("authToken") : std::string());
}

bool isLoggedIn() { return !state().curUser->str("authToken").empty(); }

void dumpUser() { engine::logLine("curUser " + maskedText(state().curUser)); }

TableRef curUser() { return state().curUser; }

void setDiagnostics(bool on) { state().diagnostics = on; }

void detail::setTimeoutSeconds(double seconds) { state().timeoutSeconds = seconds; }

TableRef detail::replyEvent(const std::string& url, const TableRef& completion, bool search) {
  return completionEvent(url, nullptr, completion, [search](const TableRef& reply) {
    if (!search) return;
    std::unordered_set<const Table*> seen;
    stripLyrics(reply, seen);
  });
}

// ---- module ----------------------------------------------------------------------------------

TableRef moduleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    using Fn = void (*)(const TableRef&, const TableRef&);
    auto def = [&](const char* name, Fn f) {
      m->set(name, engine::fn([f](const Args& a) {
               auto tab = [&](size_t i) -> TableRef { return a.size() > i && a[i].isTable() ? a[i].table() : nullptr; };
               f(tab(0), tab(1));
             }));
    };
    def("authEn", authEn);
    def("login", login);
    def("getMyPurchasedSongs", getMyPurchasedSongs);
    def("getSongInfo", [](const TableRef& p, const TableRef& l) { getSongInfo(p, l); });
    def("getTopSongsAndRecentlySold", getTopSongsAndRecentlySold);
    def("doIAPArtistsSearch", doIAPArtistsSearch);
    def("doIAPSongsSearch", doIAPSongsSearch);
    def("markSongAsOwned", markSongAsOwned);
    def("getLeaderBoard", getLeaderBoard);
    def("getPreSignedURL", [](const TableRef& p, const TableRef& l) { getPreSignedURL(p, l); });
    def("postGameScore", postGameScore);
    def("getTNC", getTNC);
    def("getPrivacy", getPrivacy);
    def("getGenres", getGenres);
    def("registerNewUser", registerNewUser);
    def("addPointsToGame", addPointsToGame);
    def("getMyPurchasedSongs_old", getMyPurchasedSongs_old);
    def("doIAPArtistsSearch_old_200707", doIAPArtistsSearch_old_200707);
    def("doIAPSongsSearch_old_200707", doIAPSongsSearch_old_200707);
    m->set("clearDL", engine::fn([](const Args& a) {
             if (!a.empty() && !a[0].isNil()) clearDL(text(a[0]));
           }));
    m->set("resetUser", engine::fn([](const Args& a) { resetUser(!a.empty() && a[0].truthy()); }));
    m->set("isLoggedIn", engine::fn([](const Args&) { return isLoggedIn(); }));
    m->set("dumpUser", engine::fn([](const Args&) { dumpUser(); }));
    return m;
  }();
  return t;
}

namespace {
const bool registered = engine::registerModule("scripts/zorvelAPI", [] {
  State& s = S();
  TableRef c = common();
  s.enabled = c->get("zorvelAPIEn").truthy();
  s.baseURL = c->str("endpointURL");
  s.curUser = freshUser("");
  const std::string& ca = config::settings().caFile;
  if (!ca.empty()) engine::http::setCaFile(ca);
  return Value(moduleTable());
});
}  // namespace

}  // namespace zv::zorvelAPI
