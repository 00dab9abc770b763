// The service client against a recording HTTP server on loopback: what the service receives
// for each request function, and the event each kind of completion turns into.
#include "scripts/zorvelAPI.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "mirn2/core/functions.h"
#include "scripts/common.h"
#include "support/headless.h"
#include "support/loopback.h"

using namespace engine;
namespace api = zv::zorvelAPI;

namespace {

struct Seen {
  std::string method, path, target, authorization, contentType, body;
  std::multimap<std::string, std::string> form;  // body fields, decoded
  std::string query(const std::string& k) const {
    auto it = queryParams.find(k);
    return it == queryParams.end() ? std::string("<absent>") : it->second;
  }
  std::multimap<std::string, std::string> queryParams;
  std::string field(const std::string& k) const {
    auto it = form.find(k);
    return it == form.end() ? std::string("<absent>") : it->second;
  }
};

struct Reply {
  int status = 200;
  std::string body = R"({"status":"success"})";
  int delayMs = 0;
};

// A server that records every request and answers what the test scripted for its path
// (after the "api/public/v1/" prefix), 200 {"status":"success"} otherwise.
class Recorder {
 public:
  Recorder() {
    auto handler = [this](const httplib::Request& q, httplib::Response& s) {
      Seen r;
      r.method = q.method;
      r.path = q.path;
      r.target = q.target;
      r.authorization = q.has_header("Authorization") ? q.get_header_value("Authorization") : "<absent>";
      r.contentType = q.has_header("Content-Type") ? q.get_header_value("Content-Type") : "<absent>";
      r.body = q.body;
      httplib::Params p;
      httplib::detail::parse_query_text(q.body, p);
      for (auto& kv : p) r.form.emplace(kv.first, kv.second);
      for (auto& kv : q.params) r.queryParams.emplace(kv.first, kv.second);
      Reply reply;
      {
        std::lock_guard<std::mutex> lock(mu);
        seen.push_back(r);
        std::string key = q.path.rfind("/api/public/v1/", 0) == 0 ? q.path.substr(15) : q.path;
        if (auto it = replies.find(key); it != replies.end()) reply = it->second;
      }
      if (reply.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
      s.status = reply.status;
      if (!reply.body.empty()) s.set_content(reply.body, "application/json");
    };
    svr.Get(".*", handler);
    svr.Post(".*", handler);
    svr.Put(".*", handler);
    port = svr.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Recorder() {
    svr.stop();
    thread.join();
  }
  void script(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> lock(mu);
    replies[path] = std::move(r);
  }
  std::vector<Seen> requests() {
    std::lock_guard<std::mutex> lock(mu);
    return seen;
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

  httplib::Server svr;
  int port = 0;
  std::thread thread;
  std::mutex mu;
  std::vector<Seen> seen;
  std::map<std::string, Reply> replies;
};

using zvtest::unusedPort;

// Every event of the client's names, in arrival order.
// The listener goes with the collector, so no later test's events reach a finished one.
struct Events {
  std::vector<TableRef> all;
  std::vector<std::string> names;
  Value fn_;
  explicit Events(std::initializer_list<const char*> ns) {
    fn_ = Value(fn([this](const Args& a) {
      if (!a.empty() && a[0].isTable()) all.push_back(a[0].table());
    }));
    for (auto n : ns) {
      names.emplace_back(n);
      mirn::listen(n, fn_);
    }
  }
  ~Events() {
    for (auto& n : names) mirn::ignore(n, fn_);
  }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (auto& e : all) n += e->str("name") == name;
    return n;
  }
  TableRef last() const { return all.empty() ? nullptr : all.back(); }
};

const std::initializer_list<const char*> kEvents = {
    "onAuthToken",        "onLoggedIn",       "onMyPurchasedSongs", "onGetSongInfo",    "onTopSongsAndRecentlySold",
    "onIAPArtistsSearch", "onAIPSongsSearch", "onMarkSongAsOwned",  "onGetLeaderBoard", "onGetPreSignedURL",
    "onPostGameScore",    "onGetTNC",         "onGetPrivacy",       "onGetGenres",      "onRegisteredUser",
    "onAddedPointsToGame"};

class Client : public ::testing::Test {
 protected:
  void SetUp() override { start(server.base()); }
  // Points the shared state at base and loads the client (which reads it once).
  void start(const std::string& base) {
    zv::common()->set("endpointURL", base);
    api::moduleTable();
    api::curUser();
  }
  // Waits (the loop on the virtual clock, real time for the sockets) for n events in all.
  bool waitEvents(size_t n, double maxRealMs = 10000) {
    return http::runUntil([&] { return events.all.size() >= n; }, maxRealMs);
  }
  TableRef one(const std::function<void()>& call) {
    size_t before = events.all.size();
    call();
    EXPECT_TRUE(waitEvents(before + 1));
    return events.all.size() > before ? events.all[before] : Table::make();
  }

  zvtest::HeadlessApp app{{.render = false}};
  Recorder server;
  Events events{kEvents};
};

TableRef T(std::initializer_list<std::pair<Value, Value>> kv) { return Table::make(kv); }

}  // namespace

// Method, path, headers and form fields of every request function as the service sees them.
TEST_F(Client, EveryRequestAsTheServiceReceivesIt) {
  const std::string tricky = "a&b=c+d e";
  zv::common()->set("curSongID", 9);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string method, target;
    std::map<std::string, std::string> form;  // "<absent>" for a field that must not be sent
  };
  std::vector<Case> cases = {
      {"login",
       [&] {
         api::login(T({{"user", "me@x.org"}, {"pass", tricky}}));
       },
       "POST",
       "/api/public/v1/authen/user/login",
       {{"user", "me@x.org"}, {"pass", tricky}}},
      {"getMyPurchasedSongs",
       [] { api::getMyPurchasedSongs(); },
       "GET",
       "/api/public/v1/games/purchasedsongs/7/UNKNOWN_USER",
       {}},
      {"getSongInfo",
       [] {
         api::getSongInfo(T({{"songID", 12}}));
       },
       "GET",
       "/api/public/v1/games/songs/12",
       {}},
      {"getSongInfo default", [] { api::getSongInfo(); }, "GET", "/api/public/v1/games/songs/0", {}},
      {"getTopSongsAndRecentlySold",
       [] { api::getTopSongsAndRecentlySold(); },
       "GET",
       "/api/public/v1/iap/listing/basic/7/UNKNOWN_USER",
       {}},
      {"doIAPArtistsSearch",
       [] {
         api::doIAPArtistsSearch(T({{"searchString", "Rock & Roll!"}, {"page", 2}}));
       },
       "GET",
       "/api/public/v1/iap/listing/user_search_artists/7/UNKNOWN_USER/Rock+%26+Roll%21/1000/2",
       {}},
      {"doIAPSongsSearch",
       [] { api::doIAPSongsSearch(); },
       "GET",
       "/api/public/v1/iap/listing/user_search_songs/7/UNKNOWN_USER/zorvel/3/1",
       {}},
      {"markSongAsOwned",
       [] {
         api::markSongAsOwned(T({{"songID", 5}}));
       },
       "PUT",
       "/api/public/v1/iap/transaction/add",
       {{"app_id", "7"}, {"song_id", "5"}, {"user_id", "<absent>"}}},
      {"getLeaderBoard",
       [] {
         api::getLeaderBoard(T({{"songID", 12}, {"gameID", 7}, {"count", 20}}));
       },
       "GET",
       "/api/public/v1/games/leaderboard/topinsong/7/12/20",
       {}},
      {"getLeaderBoard defaults",
       [] { api::getLeaderBoard(); },
       "GET",
       "/api/public/v1/games/leaderboard/topinsong/1/0/20",
       {}},
      {"getPreSignedURL",
       [] {
         api::getPreSignedURL(T({{"filename", "song-1.mp3"}, {"fileType", "song"}}));
       },
       "GET",
       "/api/public/v1/utilities/aws/cloudfront/signed_url/song-1.mp3?filetype=song",
       {}},
      {"postGameScore",
       [] {
         api::postGameScore(T({{"songID", 3}, {"gameID", 7}, {"score", 120}}));
       },
       "POST",
       "/api/public/v1/games/scores",
       {{"app_id", "7"}, {"score", "120"}, {"song_id", "3"}, {"user_id", "<absent>"}}},
      {"postGameScore defaults",
       [] { api::postGameScore(); },
       "POST",
       "/api/public/v1/games/scores",
       {{"app_id", "1"}, {"score", "0"}, {"song_id", "0"}}},
      {"getTNC", [] { api::getTNC(); }, "GET", "/api/public/v1/help/tnc_mobile", {}},
      {"getPrivacy", [] { api::getPrivacy(); }, "GET", "/api/public/v1/help/privacy_policy_mobile", {}},
      {"getGenres", [] { api::getGenres(); }, "GET", "/api/public/v1/core/genres", {}},
      {"registerNewUser",
       [&] {
         api::registerNewUser(T({{"email", "new@x.org"},
                                 {"password", tricky},
                                 {"artist", true},
                                 {"name", "Ann Lee"},
                                 {"genre1", 2},
                                 {"genre3", 4},
                                 {"city", "Oslo"},
                                 {"state", "NO"}}));
       },
       "POST",
       "/api/public/v1/core/registration",
       {{"email", "new@x.org"},
        {"password", tricky},
        {"repassword", tricky},
        {"type", "A"},
        {"agreement", "1"},
        {"genres1", "2"},
        {"genres2", "<absent>"},
        {"genres3", "4"},
        {"firstname", "Ann Lee"},
        {"city", "<absent>"},
        {"state", "<absent>"}}},
      {"registerNewUser fan",
       [] {
         api::registerNewUser(T({{"email", "f@x.org"}, {"password", "p"}}));
       },
       "POST",
       "/api/public/v1/core/registration",
       {{"type", "F"}, {"genres1", "<absent>"}}},
      {"addPointsToGame",
       [] { api::addPointsToGame(); },
       "POST",
       "/api/public/v1/core/pointssystem/addpoints/regular",
       {{"song_id", "9"}, {"user_id", "<absent>"}}},
      {"getMyPurchasedSongs_old",
       [] { api::getMyPurchasedSongs_old(); },
       "GET",
       "/api/public/v1/core/users/UNKNOWN_USER/mypurchasedsongs",
       {}},
      {"doIAPArtistsSearch_old_200707",
       [] {
         api::doIAPArtistsSearch_old_200707(T({{"searchString", "a b"}}));
       },
       "GET",
       "/api/public/v1/iap/listing/search_artists/7/a+b/3/1",
       {}},
      {"doIAPSongsSearch_old_200707",
       [] { api::doIAPSongsSearch_old_200707(); },
       "GET",
       "/api/public/v1/iap/listing/search_songs/7/zorvel/3/1",
       {}},
  };
  for (auto& c : cases) {
    size_t before = server.requests().size();
    one(c.call);
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), before + 1) << c.what;
    const Seen& r = reqs.back();
    EXPECT_EQ(r.method, c.method) << c.what;
    if (std::string(c.what) == "getPreSignedURL") {
      EXPECT_EQ(r.path, "/api/public/v1/utilities/aws/cloudfront/signed_url/song-1.mp3") << c.what;
      EXPECT_EQ(r.query("filetype"), "song");
    } else {
      EXPECT_EQ(r.target, c.target) << c.what;
    }
    EXPECT_EQ(r.authorization, "Bearer") << c.what;  // no token yet (the server trims the blank; see below)
    EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded") << c.what;
    for (auto& [k, v] : c.form) EXPECT_EQ(r.field(k), v) << c.what << " field " << k;
    if (c.method == "GET") { EXPECT_EQ(r.body, "") << c.what; }
  }
}

// The token request carries only the caller's Authorization; its reply sets the bearer token,
// and a log-in's reply sets the identity the later paths and fields use.
TEST_F(Client, TokenAndLoginShapeLaterRequests) {
  server.script("token", {200, R"({"status":"ok","token":"T-1"})"});
  TableRef okArgs;
  one([&] {
    api::authEn(T({{"apiToken", "Basic Y2xpZW50OnNlY3JldA=="}}), api::callbacks([&](const Args& a) {
                  okArgs = a.size() == 2 && a[1].isTable() ? a[1].table() : nullptr;
                }));
  });
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/api/public/v1/token");
  EXPECT_EQ(reqs[0].authorization, "Basic Y2xpZW50OnNlY3JldA==");
  ASSERT_TRUE(okArgs);
  EXPECT_EQ(okArgs->str("token"), "T-1");
  EXPECT_TRUE(events.last()->flag("success"));
  EXPECT_TRUE(api::isLoggedIn());

  server.script("authen/user/login",
                {200, R"({"status":"success","message":{"user_id":42,"firstname":"Ann","lastname":"Lee",)"
                      R"("user_full_name":"Ann Lee","user_type_name":"Fan"}})"});
  TableRef user;
  one([&] {
    api::login(T({{"user", "ann@x.org"}, {"pass", "pw"}}),
               api::callbacks([&](const Args& a) { user = a.size() == 2 && a[0].isTable() ? a[0].table() : nullptr; }));
  });
  ASSERT_TRUE(user);
  EXPECT_EQ(user->num("userID"), 42);
  EXPECT_EQ(user->str("fullName"), "Ann Lee");
  EXPECT_EQ(user->str("userType"), "Fan");
  EXPECT_EQ(user->str("user"), "ann@x.org");
  EXPECT_EQ(server.requests().back().authorization, "Bearer T-1");

  one([] { api::getMyPurchasedSongs(); });
  EXPECT_EQ(server.requests().back().target, "/api/public/v1/games/purchasedsongs/7/42");
  one([] { api::markSongAsOwned(T({{"songID", 5}})); });
  EXPECT_EQ(server.requests().back().field("user_id"), "42");

  // "ok" without a token: the header shows NONE; without "ok": the held token stays.
  server.script("token", {200, R"({"status":"ok"})"});
  one([] { api::authEn(T({{"apiToken", "Basic x"}})); });
  one([] { api::getTNC(); });
  EXPECT_EQ(server.requests().back().authorization, "Bearer NONE");
  server.script("token", {200, R"({"status":"denied","token":"T-2"})"});
  bool failed = false;
  auto ev = one([&] {
    api::authEn(T({{"apiToken", "Basic x"}}), api::callbacks({}, [&](const Args&) { failed = true; }));
  });
  EXPECT_TRUE(failed);
  EXPECT_TRUE(ev->flag("success"));  // the transfer succeeded; the callback judged the token
  one([] { api::getTNC(); });
  EXPECT_EQ(server.requests().back().authorization, "Bearer NONE");

  api::resetUser(true);
  EXPECT_TRUE(api::isLoggedIn());
  EXPECT_TRUE(api::curUser()->get("userID").isNil());
  api::resetUser(false);
  EXPECT_FALSE(api::isLoggedIn());
}

// A 401 (the token expired, or the service restarted) fetches one new token with the kept
// credential and repeats the call once: a call still refused then reports its 401, never loops,
// and calls refused together share one renewal. The member hears no onAuthToken for it.
TEST_F(Client, ARefusedTokenIsRenewedOnceAndTheCallRepeatedOnce) {
  server.script("token", {200, R"({"status":"ok","token":"T-1"})"});
  one([] { api::authEn(T({{"apiToken", "Basic Y3JlZA=="}})); });
  server.script("token", {200, R"({"status":"ok","token":"T-2"})"});
  server.script("games/scores", {401, R"({"status":"error","errors":["invalid token"]})"});
  server.script("core/genres", {401, R"({"status":"error","errors":["invalid token"]})"});
  size_t before = events.all.size();
  api::postGameScore(T({{"songID", 3}, {"score", 10}}));
  api::getGenres();
  ASSERT_TRUE(waitEvents(before + 2));
  app.advance(200);  // nothing more follows
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 6u);
  std::vector<std::string> seen;
  for (size_t i = 1; i < reqs.size(); i++) seen.push_back(reqs[i].path.substr(15) + " " + reqs[i].authorization);
  // The two calls race each other; the renewal comes between their two rounds.
  std::sort(seen.begin(), seen.begin() + 2);
  std::sort(seen.begin() + 3, seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"core/genres Bearer T-1", "games/scores Bearer T-1", "token Basic Y3JlZA==",
                                            "core/genres Bearer T-2", "games/scores Bearer T-2"}))
      << ::testing::PrintToString(seen);
  EXPECT_EQ(events.all.size(), before + 2);
  EXPECT_EQ(events.count("onAuthToken"), 1u);
  for (size_t i = before; i < events.all.size(); i++) {
    EXPECT_FALSE(events.all[i]->flag("success"));
    EXPECT_EQ(events.all[i]->num("errorCode"), 401);
  }

  // With a renewal that fails the call reports its first 401.
  server.script("token", {500, ""});
  auto ev = one([] { api::getGenres(); });
  EXPECT_EQ(ev->num("errorCode"), 401);
  EXPECT_EQ(server.requests().size(), 8u);
}

// How each kind of completion becomes the event: statuses around 300, bodies that are empty,
// lists, not JSON or carrying "errors".
TEST_F(Client, CompletionsBecomeOneEventEach) {
  struct Case {
    const char* what;
    Reply reply;
    bool success;
    double errorCode;  // 0: absent
    bool endpoint;
    size_t responseCount;  // entries of response, _req_endpoint included
    bool callback;
  };
  std::vector<Case> cases = {
      {"300 is no error", {300, R"({"status":"success","x":1})"}, true, 0, true, 3, true},
      {"301 is an error", {301, R"({"status":"moved"})"}, false, 301, false, 1, false},
      {"204 without a body", {204, ""}, true, 0, true, 1, true},
      {"errors in the body", {200, R"({"status":"success","errors":["bad"]})"}, false, 0, true, 3, false},
      {"not JSON", {200, "<html>oops</html>"}, true, 0, true, 1, true},
      {"JSON scalar", {200, "42"}, true, 0, true, 1, true},
      {"500 not JSON", {500, "Internal error"}, false, 500, false, 0, false},
      {"404 with JSON", {404, R"({"message":"no such"})"}, false, 404, false, 1, false},
      // Large replies are decoded off the loop, to the same results.
      {"large reply", {200, R"({"status":"success","pad":")" + std::string(100000, 'p') + "\"}"}, true, 0, true, 3, true},
      {"large not JSON", {200, std::string(100000, '<')}, true, 0, true, 1, true},
      {"large errors", {200, R"({"errors":["bad"],"pad":")" + std::string(100000, 'p') + "\"}"}, false, 0, true, 3, false},
      {"large 500 not JSON", {500, std::string(100000, 'e')}, false, 500, false, 0, false},
  };
  for (auto& c : cases) {
    server.script("core/registration", c.reply);
    int calls = 0;
    auto ev = one([&] {
      api::registerNewUser(T({{"email", "e@x.org"}, {"password", "p"}}),
                           api::callbacks([&](const Args&) { ++calls; }, [&](const Args&) { ++calls; }));
    });
    EXPECT_EQ(ev->str("name"), "onRegisteredUser") << c.what;
    EXPECT_EQ(ev->get("success"), Value(c.success)) << c.what;
    if (c.errorCode)
      EXPECT_EQ(ev->num("errorCode"), c.errorCode) << c.what;
    else
      EXPECT_TRUE(ev->get("errorCode").isNil()) << c.what;
    TableRef r = ev->sub("response");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->count(), c.responseCount) << c.what;
    if (c.endpoint)
      EXPECT_EQ(r->str("_req_endpoint"), server.base() + "api/public/v1/core/registration") << c.what;
    else
      EXPECT_TRUE(r->get("_req_endpoint").isNil()) << c.what;
    EXPECT_EQ(calls, c.callback ? 1 : 0) << c.what;
  }
  EXPECT_EQ(events.all.size(), cases.size());
}

TEST_F(Client, ListReplyCarriesTheEndpoint) {
  server.script("games/purchasedsongs/7/UNKNOWN_USER", {200, R"([{"id":1,"song_title_tx":"A"},{"id":2}])"});
  bool called = false;
  auto ev = one([&] { api::getMyPurchasedSongs(nullptr, api::callbacks([&](const Args& a) { called = a.empty(); })); });
  EXPECT_TRUE(ev->flag("success"));
  EXPECT_TRUE(called);
  TableRef list = ev->sub("response");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->length(), 2u);
  EXPECT_EQ(list->get(1).get("song_title_tx").asString(), "A");
  EXPECT_EQ(list->str("_req_endpoint"), server.base() + "api/public/v1/games/purchasedsongs/7/UNKNOWN_USER");
}

TEST_F(Client, SearchRepliesLoseLyricsAtEveryDepth) {
  server.script("iap/listing/user_search_songs/7/UNKNOWN_USER/zorvel/3/1",
                {200, R"({"lyrics":"x","items":[{"id":1,"song_lyric_tx":"la","info":{"lyric":1,"k":2}}]})"});
  TableRef got;
  auto ev = one([&] {
    api::doIAPSongsSearch(nullptr, api::callbacks([&](const Args& a) {
                            got = a.size() == 1 && a[0].isTable() ? a[0].table() : nullptr;
                          }));
  });
  EXPECT_EQ(ev->str("name"), "onAIPSongsSearch");
  ASSERT_TRUE(got);
  EXPECT_EQ(got, ev->sub("response"));
  EXPECT_TRUE(got->get("lyrics").isNil());
  TableRef item = got->sub("items")->get(1).table();
  EXPECT_TRUE(item->get("song_lyric_tx").isNil());
  EXPECT_EQ(item->num("id"), 1);
  EXPECT_TRUE(item->sub("info")->get("lyric").isNil());
  EXPECT_EQ(item->sub("info")->num("k"), 2);
}

// A failed log-in or registration calls neither listener; a status other than "success" calls
// onFailure with the reply.
TEST_F(Client, ListenersOnlyForSuccessfulTransfers) {
  int ok = 0, bad = 0;
  auto cb = api::callbacks([&](const Args&) { ++ok; }, [&](const Args&) { ++bad; });
  server.script("authen/user/login", {401, R"({"status":"fail"})"});
  one([&] { api::login(T({{"user", "a"}, {"pass", "b"}}), cb); });
  server.script("authen/user/login", {200, R"({"status":"fail","message":"wrong"})"});
  auto ev = one([&] { api::login(T({{"user", "a"}, {"pass", "b"}}), cb); });
  EXPECT_TRUE(ev->flag("success"));
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(bad, 1);
  server.script("iap/transaction/add", {200, R"({"status":"success"})"});
  one([&] { api::markSongAsOwned(T({{"songID", 1}}), cb); });
  EXPECT_EQ(ok, 1);
}

TEST(ClientNetwork, NothingListening) {
  zvtest::HeadlessApp app{{.render = false}};
  Events events{kEvents};
  zv::common()->set("endpointURL", "http://127.0.0.1:" + std::to_string(unusedPort()) + "/");
  int calls = 0;
  api::getGenres();
  api::login(T({{"user", "a"}, {"pass", "b"}}),
             api::callbacks([&](const Args&) { ++calls; }, [&](const Args&) { ++calls; }));
  ASSERT_TRUE(http::runUntil([&] { return events.all.size() == 2; }, 10000));
  for (auto& ev : events.all) {
    EXPECT_EQ(ev->get("success"), Value(false));
    EXPECT_TRUE(ev->get("response").isNil());
    EXPECT_TRUE(ev->get("errorCode").isNil());
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(Client, TimeoutIsANetworkError) {
  api::detail::setTimeoutSeconds(1);
  server.script("core/genres", {200, "[]", 2500});
  auto ev = one([] { api::getGenres(); });
  EXPECT_EQ(ev->str("name"), "onGetGenres");
  EXPECT_EQ(ev->get("success"), Value(false));
  EXPECT_TRUE(ev->get("response").isNil());
  EXPECT_TRUE(ev->get("errorCode").isNil());
}

TEST_F(Client, SignedURLSkipRules) {
  server.script("utilities/aws/cloudfront/signed_url/missing.mp3",
                {200, R"({"cf_signed_url":"http://x/missing.mp3"})"});
  auto ask = [](const char* name) { api::getPreSignedURL(T({{"filename", name}, {"fileType", "song"}})); };
  ask("missing.mp3");
  ask("missing.mp3");
  ASSERT_TRUE(waitEvents(1));
  http::runUntil([] { return false; }, 200);  // a second request would have arrived by now
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(events.count("onGetPreSignedURL"), 1u);
  EXPECT_TRUE(api::isOutstanding("missing.mp3"));  // until its download clears it

  // Present in the temporary or documents directory: nothing is sent. No name, or one that
  // leaves the app's folders: nothing either.
  ASSERT_TRUE(writeFileAtomic(pathFor("here.jpg", Dir::Temporary), "x"));
  ASSERT_TRUE(writeFileAtomic(pathFor("doc.jpg", Dir::Documents), "x"));
  std::vector<std::string> lines;
  auto old = setPrintHandler([&](const std::string& l) { lines.push_back(l); });
  ask("here.jpg");
  ask("doc.jpg");
  api::getPreSignedURL(T({{"fileType", "song"}}));
  ask("");
  ask("../../etc/passwd");
  setPrintHandler(old);
  http::runUntil([] { return false; }, 200);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(events.all.size(), 1u);
  bool refused = false;
  for (auto& l : lines)
    refused |= l.find("refused") != std::string::npos && l.find("../../etc/passwd") != std::string::npos;
  EXPECT_TRUE(refused);

  api::clearDL("missing.mp3");
  EXPECT_FALSE(api::isOutstanding("missing.mp3"));
  one([&] { ask("missing.mp3"); });
  EXPECT_EQ(server.requests().size(), 2u);
}

// With the diagnostic switch on, the client still never writes a password or a token.
TEST_F(Client, DiagnosticsHidePasswordsAndTokens) {
  std::vector<std::string> lines;
  auto old = setPrintHandler([&](const std::string& l) { lines.push_back(l); });
  server.script("token", {200, R"({"status":"ok","token":"TOKEN-SECRET-9"})"});
  one([] { api::authEn(T({{"apiToken", "Basic Q1JFREVOVElBTA=="}})); });
  api::setDiagnostics(true);
  one([] { api::login(T({{"user", "ann@x.org"}, {"pass", "Pa55-login"}})); });
  one([] { api::registerNewUser(T({{"email", "ann@x.org"}, {"password", "Pa55-signup"}, {"name", "Ann"}})); });
  api::dumpUser();
  api::setDiagnostics(false);
  one([] { api::registerNewUser(T({{"email", "bob@x.org"}, {"password", "Pa55-quiet"}})); });
  setPrintHandler(old);
  std::string all;
  for (auto& l : lines) all += l + "\n";
  for (const char* secret : {"TOKEN-SECRET-9", "Pa55-login", "Pa55-signup", "Pa55-quiet", "Q1JFREVOVElBTA=="})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in:\n" << all;
  EXPECT_NE(all.find("POST " + server.base() + "api/public/v1/authen/user/login"), std::string::npos) << all;
  EXPECT_NE(all.find("bob@x.org"), std::string::npos) << all;  // the sign-up record, password left out
}

// Before any token the header is "Bearer " and nothing after the blank, as it goes on the wire.
TEST(ClientWire, BearerWithoutToken) {
  zvtest::HeadlessApp app{{.render = false}};
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::string head;
  std::thread peer([&] {
    int c = ::accept(fd, nullptr, nullptr);
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      head.append(buf, static_cast<size_t>(n));
    }
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n[]";
    (void)!::write(c, reply, sizeof reply - 1);
    ::close(c);
  });
  Events events{kEvents};
  zv::common()->set("endpointURL", "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/");
  api::getGenres();
  EXPECT_TRUE(http::runUntil([&] { return !events.all.empty(); }, 10000));
  ::shutdown(fd, SHUT_RDWR);  // a request that never came would leave the peer in accept
  peer.join();
  ::close(fd);
  EXPECT_NE(head.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << head;
  ASSERT_FALSE(events.all.empty());
  EXPECT_TRUE(events.all[0]->flag("success"));
}

TEST(ClientSwitch, OffSendsNothing) {
  zvtest::HeadlessApp app{{.render = false}};
  Recorder server;
  Events events{kEvents};
  zv::common()->set("endpointURL", server.base());
  zv::common()->set("zorvelAPIEn", false);
  api::getGenres();
  api::getPreSignedURL(T({{"filename", "a.mp3"}, {"fileType", "song"}}));
  api::authEn(T({{"apiToken", "Basic x"}}));
  // The switch is read once, at the client's load.
  zv::common()->set("zorvelAPIEn", true);
  api::getTNC();
  http::runUntil([] { return false; }, 300);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(events.all.empty());
  EXPECT_FALSE(api::isOutstanding("a.mp3"));
}
