// Service event handling against the stand-in service on loopback (in-process), with the real
// kit, persistence, alerts, audio (dummy driver) and scene manager. Screens are stand-in scenes
// that record what they were shown with, so the chains are checked by scene names and params.
#ifdef ZV_HAVE_SERVICE
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "config.h"
#include "engine/ui/alert.h"
#include "engine/platform/audio.h"
#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/ui/scene.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/persist.h"
#include "mirn2/loadMIRN.h"
#include "scripts/common.h"
#include "scripts/serverWorks.h"
#include "scripts/zorvelAPI.h"
#include "app/support/faultproxy.h"
#include "app/support/standin.h"
#include "support/headless.h"

using namespace engine;
namespace api = zv::zorvelAPI;
namespace sw = zv::serverWorks;

namespace {

struct Shown {
  std::string name;
  Value params;
};
std::vector<Shown>& shown() {
  static std::vector<Shown> s;
  return s;
}

void stubScenes() {
  for (const char* n : {"scenes/splash", "scenes/login", "scenes/selectsong", "scenes/gameover", "scenes/leaderboard"}) {
    std::string name = n;
    scene::registerScene(name, [name] {
      auto s = scene::newScene();
      s->addEventListener("show", std::function<void(const TableRef&)>([name](const TableRef& e) {
        if (e->str("phase") == "will") shown().push_back({name, e->get("params")});
      }));
      return s;
    });
  }
}

// The app's side of a run: kit started, the handlers loaded, stand-in scenes, audio on.
class Chains : public ::testing::Test {
 protected:
  // baseUrl empty: the in-process stand-in.
  void start(std::string baseUrl = "") {
    if (baseUrl.empty()) {
      std::string err;
      ASSERT_TRUE(standin.start(app.documentsDir() + "/../standin.db", err)) << err;
      baseUrl = standin.baseUrl();
    }
    zvtest::useService(baseUrl);
    zv::productionMode = false;
    mirn::init(Table::make());
    audio::init();
    stubScenes();
    require("scripts/serverWorks");
    scene::gotoScene("scenes/splash");
    shown().clear();
  }
  void TearDown() override {
    audio::shutdown();
    standin.stop();
  }
  // Counts the events of a name posted from now on.
  std::shared_ptr<std::vector<TableRef>> record(const char* name) {
    auto got = std::make_shared<std::vector<TableRef>>();
    mirn::listen(name, Value(fn([got](const Args& a) { got->push_back(a[0].table()); })));
    return got;
  }
  bool until(const std::function<bool()>& pred, double realMs = 20000) { return http::runUntil(pred, realMs); }
  bool sceneShown(const std::string& name) {
    for (auto& s : shown())
      if (s.name == name) return true;
    return false;
  }
  std::string alertTitle() {
    auto a = alert::currentAlert();
    return a ? a->title : "";
  }
  void loggedIn() {
    sw::requestAuth();
    ASSERT_TRUE(until([] { return api::isLoggedIn(); }));
    auto songs = record("onMyPurchasedSongs");
    sw::login("demo@zorvel.test", "zorvel123");
    ASSERT_TRUE(until([&] { return !songs->empty(); }));
    until([] { return http::pendingRequests() == 0; });
  }

  zvtest::HeadlessApp app{{.render = false}};
  zvtest::StandIn standin;
};

}  // namespace

// Chains 1 and 7: the first token saves the help pages and opens the log-in screen once, 1500 ms
// after the token; a token after a resume changes no scene.
TEST_F(Chains, TokenSavesHelpPagesAndOpensLoginOnce) {
  start();
  auto tokens = record("onAuthToken");
  sw::requestAuth();
  ASSERT_TRUE(until([&] { return !tokens->empty(); }));
  EXPECT_TRUE(tokens->front()->flag("success"));
  EXPECT_FALSE(sw::isFirstAuth());
  ASSERT_TRUE(until([&] { return fileExists(pathFor("tnc.html")) && fileExists(pathFor("privacy.html")); }));
  EXPECT_NE(readFile(pathFor("tnc.html"))->find("<"), std::string::npos);
  ASSERT_TRUE(until([&] { return sceneShown("scenes/login"); }));
  EXPECT_EQ(scene::getSceneName("current"), "scenes/login");

  advance(600);  // the slide ends
  scene::gotoScene("scenes/selectsong", scene::ChangeOptions{});
  shown().clear();
  systemEvent("applicationResume");
  ASSERT_TRUE(until([&] { return tokens->size() == 2; }));
  advance(3000);
  EXPECT_TRUE(tokens->back()->flag("success"));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
}

// Chain 2: log-in -> owned songs -> infos cached, photos downloaded, list saved, song list.
// Chain 6: after a catalogue add only the new song's info is asked for.
TEST_F(Chains, LoginFetchesSongsInfosAndPhotosThenCatalogueAddFetchesOnlyTheNewOne) {
  start();
  auto infos = record("onGetSongInfo");
  auto downloads = record("onDownloadedFile");
  loggedIn();
  ASSERT_TRUE(until([&] { return sceneShown("scenes/selectsong") && infos->size() == 3; }));
  Value saved = mirn::persist::get("mySongs.json", "mySongs");
  ASSERT_TRUE(saved.isTable());
  EXPECT_EQ(saved.table()->length(), 3u);
  EXPECT_FALSE(saved.table()->str("_req_endpoint").empty());
  for (const char* id : {"1", "2", "3"}) {
    Value info = mirn::persist::get("songInfo.json", id);
    ASSERT_TRUE(info.isTable()) << id;
    EXPECT_FALSE(info.table()->str("song_filename").empty());
  }
  // Two songs share an artist, so two photos: each downloaded once into the temporary folder.
  ASSERT_TRUE(until([&] { return downloads->size() >= 2 && http::pendingRequests() == 0; }));
  for (auto& d : *downloads) {
    EXPECT_TRUE(d->flag("success"));
    EXPECT_TRUE(isRegularFile(pathFor(d->str("filename"), Dir::Temporary))) << d->str("filename");
    EXPECT_FALSE(api::isOutstanding(d->str("filename")));
  }

  // The catalogue adds from a screen of its own.
  advance(600);
  scene::gotoScene("scenes/login", scene::ChangeOptions{});
  infos->clear();
  shown().clear();
  bool added = false, refused = false;
  api::markSongAsOwned(Table::make({{"songID", 4}}), api::callbacks(
                                                         [&](const Args&) {
                                                           added = true;
                                                           api::getMyPurchasedSongs();
                                                         },
                                                         [&](const Args&) { refused = true; }));
  ASSERT_TRUE(until([&] { return refused || (added && sceneShown("scenes/selectsong") && infos->size() == 1); }));
  ASSERT_FALSE(refused);
  until([] { return http::pendingRequests() == 0; });
  EXPECT_EQ(infos->size(), 1u);
  EXPECT_EQ(infos->front()->sub("response")->get(1).get("song_id").asNumber(), 4);
  EXPECT_EQ(mirn::persist::get("mySongs.json", "mySongs").table()->length(), 4u);
}

// Chain 3: a song's download arms the music while the play screen is not showing (a later
// download replaces the armed start) and starts it at once while it is.
TEST_F(Chains, SongDownloadArmsOrStartsTheMusic) {
  start();
  loggedIn();
  auto downloads = record("onDownloadedFile");
  auto fetch = [&](const char* songId) {
    ASSERT_TRUE(until([&] { return mirn::persist::get("songInfo.json", songId).isTable(); }));
    std::string file = mirn::persist::get("songInfo.json", songId).get("song_filename").asString();
    size_t before = downloads->size();
    api::getPreSignedURL(Table::make({{"filename", file}, {"fileType", "song"}}));
    ASSERT_TRUE(until([&] { return downloads->size() > before; }));
    EXPECT_TRUE(downloads->back()->flag("success"));
    EXPECT_EQ(downloads->back()->str("filename"), file);
  };
  zv::common()->set("inPlay", false);
  fetch("1");
  Value armed1 = zv::common()->get("playMusicFunc");
  ASSERT_TRUE(armed1.isFunction());
  EXPECT_EQ(audio::findFreeChannel(1), 1);
  fetch("2");
  Value armed2 = zv::common()->get("playMusicFunc");
  ASSERT_TRUE(armed2.isFunction());
  EXPECT_NE(armed1, armed2);
  EXPECT_FALSE(audio::isChannelActive(1));

  zv::common()->set("inPlay", true);
  armed2.call();
  EXPECT_TRUE(audio::isChannelActive(1));

  zv::common()->set("playMusicFunc", Value());
  fetch("3");
  EXPECT_TRUE(zv::common()->get("playMusicFunc").isNil());
  EXPECT_TRUE(audio::isChannelActive(1));  // the earlier song was stopped, the new one plays on 1
}

// Chains 4 and 5: a score post leads to the game-over screen with the leaders (mode 2); the
// leaderboard icon's request to the leaderboard screen (mode 1).
TEST_F(Chains, ScoreLeadsToGameOverAndLeaderboardIconToLeaderboard) {
  start();
  loggedIn();
  auto c = zv::common();
  c->set("curSongID", 1);
  c->set("leaderBoardResponseMode", 2);
  api::postGameScore(Table::make({{"songID", 1}, {"gameID", c->get("gameID")}, {"score", 4321}}));
  ASSERT_TRUE(until([&] { return sceneShown("scenes/gameover"); }));
  Value leaders;
  for (auto& s : shown())
    if (s.name == "scenes/gameover") leaders = s.params.get("leaders");
  ASSERT_TRUE(leaders.isTable());
  ASSERT_GE(leaders.table()->length(), 1u);
  EXPECT_EQ(leaders.get(1).get("max_score").asNumber(), 4321);
  EXPECT_FALSE(alert::currentAlert().has_value());

  c->set("leaderBoardResponseMode", 1);
  api::getLeaderBoard(Table::make({{"songID", 2}, {"gameID", c->get("gameID")}, {"count", 20}}));
  ASSERT_TRUE(until([&] { return sceneShown("scenes/leaderboard"); }));
  EXPECT_GE(shown().back().params.get("leaders").table()->length(), 1u);
}

// A failed log-in and an empty song list both end in an alert whose OK posts onRetryLogin.
TEST_F(Chains, LoginErrorAndNoSongsAlertsPostRetryLogin) {
  start();
  auto retries = record("onRetryLogin");
  sw::requestAuth();
  ASSERT_TRUE(until([] { return api::isLoggedIn(); }));
  sw::login("demo@zorvel.test", "not-the-password");
  ASSERT_TRUE(until([&] { return alertTitle() == "Login Error"; }));
  EXPECT_EQ(alert::currentAlert()->message, sw::texts::loginError);
  EXPECT_EQ(alert::currentAlert()->buttons, std::vector<std::string>{"OK"});
  ASSERT_TRUE(alert::pressAlertButton(1));
  ASSERT_TRUE(until([&] { return retries->size() == 1; }));

  // A new member owns nothing.
  bool registered = false;
  api::registerNewUser(Table::make({{"email", "new@zorvel.test"}, {"password", "longenough1"}, {"name", "New"},
                                    {"genre1", 1}}),
                       api::callbacks([&](const Args&) { registered = true; }));
  ASSERT_TRUE(until([&] { return registered; }));
  sw::login("new@zorvel.test", "longenough1");
  ASSERT_TRUE(until([&] { return alertTitle() == "No Songs?"; }));
  EXPECT_EQ(alert::currentAlert()->message, sw::texts::noSongs);
  EXPECT_FALSE(sceneShown("scenes/selectsong"));
  EXPECT_TRUE(mirn::persist::get("mySongs.json", "mySongs").isNil());
  ASSERT_TRUE(alert::pressAlertButton(1));
  ASSERT_TRUE(until([&] { return retries->size() == 2; }));
}

// An empty leaderboard shows "No Leaders" over the screen of the mode, with an empty list.
TEST_F(Chains, EmptyLeaderboardShowsNoLeaders) {
  start();
  loggedIn();
  auto c = zv::common();
  for (double mode : {2.0, 1.0}) {
    shown().clear();
    c->set("leaderBoardResponseMode", mode);
    api::getLeaderBoard(Table::make({{"songID", 5}, {"gameID", c->get("gameID")}, {"count", 20}}));
    const char* target = mode == 2 ? "scenes/gameover" : "scenes/leaderboard";
    ASSERT_TRUE(until([&] { return sceneShown(target) && alertTitle() == "No Leaders"; })) << target;
    EXPECT_EQ(alert::currentAlert()->message, sw::texts::noLeaders);
    Value leaders = shown().back().params.get("leaders");
    ASSERT_TRUE(leaders.isTable());
    EXPECT_EQ(leaders.table()->count(), 0u);
    auto retries = record("onRetryLogin");
    ASSERT_TRUE(alert::pressAlertButton(1));
    advance(100);
    EXPECT_FALSE(alert::currentAlert().has_value());
    EXPECT_TRUE(retries->empty());
  }
}

// Owned songs that never arrive whole (an HTTP error, a reply cut short, no answer at all) are
// no news about the account: a connection alert, whose OK brings the form back as "No Songs?"
// does; nothing is saved and the song list does not show.
TEST_F(Chains, FailedOwnedSongsShowAConnectionAlertNotNoSongs) {
  std::string err;
  ASSERT_TRUE(standin.start(app.documentsDir() + "/../standin.db", err)) << err;
  zvtest::FaultProxy proxy;
  ASSERT_TRUE(proxy.start(standin.baseUrl()));
  start(proxy.baseUrl());
  api::detail::setTimeoutSeconds(1);  // a stalled reply gives up after a second
  auto retries = record("onRetryLogin");
  sw::requestAuth();
  ASSERT_TRUE(until([] { return api::isLoggedIn(); }));
  for (zvtest::Fault f : {zvtest::Fault::Status500, zvtest::Fault::Truncate, zvtest::Fault::Stall}) {
    SCOPED_TRACE(static_cast<int>(f));
    proxy.setRule([f](const std::string& path) {
      return path.find("purchasedsongs") != std::string::npos ? f : zvtest::Fault::None;
    });
    size_t before = retries->size();
    int faults = proxy.faults();
    sw::login("demo@zorvel.test", "zorvel123");
    ASSERT_TRUE(until([&] { return alert::currentAlert().has_value(); }));
    EXPECT_EQ(proxy.faults(), faults + 1);
    EXPECT_EQ(alertTitle(), sw::texts::noInternetTitle);
    EXPECT_EQ(alert::currentAlert()->message, sw::texts::noInternet);
    EXPECT_EQ(alert::currentAlert()->buttons, std::vector<std::string>{"OK"});
    ASSERT_TRUE(alert::pressAlertButton(1));
    ASSERT_TRUE(until([&] { return retries->size() == before + 1; }));
    EXPECT_FALSE(sceneShown("scenes/selectsong"));
    EXPECT_TRUE(mirn::persist::get("mySongs.json", "mySongs").isNil());
  }
  // The same road answered in full reaches the song list.
  proxy.setRule({});
  sw::login("demo@zorvel.test", "zorvel123");
  ASSERT_TRUE(until([&] { return sceneShown("scenes/selectsong"); }));
  EXPECT_FALSE(alert::currentAlert().has_value());
  until([] { return http::pendingRequests() == 0; });
  proxy.stop();
}

// A leaderboard that could not be loaded (the score post and the leaderboard failing, as with
// the service down; a reply cut short) says so, and the screen of the mode still follows with
// an empty list; "No Leaders" is kept for a list that is empty.
TEST_F(Chains, FailedLeaderboardSaysItCouldNotBeLoaded) {
  std::string err;
  ASSERT_TRUE(standin.start(app.documentsDir() + "/../standin.db", err)) << err;
  zvtest::FaultProxy proxy;
  ASSERT_TRUE(proxy.start(standin.baseUrl()));
  start(proxy.baseUrl());
  loggedIn();
  auto c = zv::common();
  c->set("curSongID", 1);
  struct Case {
    double mode;
    zvtest::Fault fault;
    const char* target;
  } cases[] = {{2, zvtest::Fault::Status500, "scenes/gameover"}, {1, zvtest::Fault::Truncate, "scenes/leaderboard"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.target);
    shown().clear();
    proxy.setRule([f = k.fault](const std::string& path) {
      bool hit = path.find("leaderboard") != std::string::npos || path.find("games/scores") != std::string::npos;
      return hit ? f : zvtest::Fault::None;
    });
    c->set("leaderBoardResponseMode", k.mode);
    if (k.mode == 2) api::postGameScore(Table::make({{"songID", 1}, {"gameID", c->get("gameID")}, {"score", 10}}));
    else api::getLeaderBoard(Table::make({{"songID", 1}, {"gameID", c->get("gameID")}, {"count", 20}}));
    ASSERT_TRUE(until([&] { return sceneShown(k.target) && alert::currentAlert().has_value(); }));
    EXPECT_EQ(alertTitle(), sw::texts::leadersNotLoadedTitle);
    EXPECT_EQ(alert::currentAlert()->message, sw::texts::leadersNotLoaded);
    Value leaders = shown().back().params.get("leaders");
    ASSERT_TRUE(leaders.isTable());
    EXPECT_EQ(leaders.table()->count(), 0u);
    ASSERT_TRUE(alert::pressAlertButton(1));
    advance(100);
    EXPECT_FALSE(alert::currentAlert().has_value());
  }
  proxy.stop();
}

// Token failures: status 500 -> "Server Problem"; a refused connection -> "Connected To Internet?".
TEST_F(Chains, TokenFailureWithStatus500ShowsServerProblem) {
  httplib::Server server;
  server.Post("/api/public/v1/token", [](const httplib::Request&, httplib::Response& r) {
    r.status = 500;
    r.set_content("{\"status\":\"error\",\"errors\":[\"down\"]}", "application/json");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  start("http://127.0.0.1:" + std::to_string(port) + "/");
  sw::requestAuth();
  EXPECT_TRUE(until([&] { return alertTitle() == "Server Problem"; }));
  if (alert::currentAlert()) { EXPECT_EQ(alert::currentAlert()->message, sw::texts::serverProblem); }
  EXPECT_TRUE(alert::pressAlertButton(1));
  advance(2000);
  EXPECT_FALSE(alert::currentAlert().has_value());
  EXPECT_TRUE(shown().empty());  // the splash stays
  EXPECT_TRUE(sw::isFirstAuth());
  server.stop();
  t.join();
}

TEST_F(Chains, TokenNetworkErrorShowsConnectedToInternet) {
  // A port that was free a moment ago: nothing listens there.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  ::close(fd);
  start("http://127.0.0.1:" + std::to_string(port) + "/");
  auto tokens = record("onAuthToken");
  sw::requestAuth();
  ASSERT_TRUE(until([&] { return alertTitle() == "Connected To Internet?"; }));
  EXPECT_EQ(alert::currentAlert()->message, sw::texts::noInternet);
  // Each regained focus asks for a token again; while the service stays away, one alert says so.
  sw::requestAuth();
  sw::requestAuth();
  ASSERT_TRUE(until([&] { return tokens->size() == 3; }));
  advance(100);
  EXPECT_EQ(alert::pendingCount(), 1u);
  EXPECT_TRUE(alert::pressAlertButton(1));
  advance(2000);
  EXPECT_TRUE(shown().empty());
  // Once it is answered, the next failure is news again.
  sw::requestAuth();
  ASSERT_TRUE(until([&] { return alertTitle() == "Connected To Internet?"; }));
}

// The file name of a signed URL: the path's last piece without the query, only for the media
// kinds, and never one that could leave the temporary folder.
TEST(ServerWorksNames, DownloadNameFromSignedUrl) {
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://h/files/song/sunny.mp3?expires=1&signature=ab", "sunny.mp3"},
      {"http://h/files/artistphotos/kites.png", "kites.png"},
      {"http://h/files/artistphotos/k.jpeg?x=.mp3", "k.jpeg"},
      {"http://h/files/song/sunny.wav?x=a.mp3", ""},  // another kind; the query does not count
      {"http://h/files/song.mp3/..", ""},
      {"http://h/files/song.mp3/.", ""},
      {"http://h/files/song/..\\..\\evil.mp3", ""},
      {"http://h/files/a.mp3/%2e%2e", "%2e%2e"},  // a literal name, harmless inside the folder
  };
  for (const auto& c : cases) EXPECT_EQ(sw::downloadName(c.url), c.name) << c.url;
}

// Thousands of owned songs still send one detail request each, but only a few at a time.
TEST_F(Chains, OwnedSongsAskForTheirDetailsAFewAtATime) {
  start();
  auto infos = record("onGetSongInfo");
  auto list = Table::make();
  for (int i = 0; i < 40; ++i) list->push(Table::make({{"id", 5000 + i}}));  // unknown: each answered 404
  mirn::post("onMyPurchasedSongs", Table::make({{"success", true}, {"response", list}}));
  size_t most = 0;
  ASSERT_TRUE(until([&] {
    most = std::max(most, http::pendingRequests());
    return infos->size() == 40;
  }));
  EXPECT_GE(most, 2u);
  EXPECT_LE(most, 4u);
  for (auto& e : *infos) EXPECT_FALSE(e->flag("success"));
}

// A long owned-songs list asks in list order, as the record stood when the reply came: details
// for songs without them (a song listed twice asks twice, though the first answer is in by the
// time the second entry is reached), photos for songs with them, and the photos that answers bring
// only after the whole list.
TEST_F(Chains, ALongListAsksInListOrderAsTheRecordStoodAtTheReply) {
  start();
  loggedIn();  // songs 1-3: details kept, two photos downloaded
  std::string photoOf2 = mirn::persist::get("songInfo.json", "2").table()->str("photo_file_name");
  std::string photoOf1 = mirn::persist::get("songInfo.json", "1").table()->str("photo_file_name");
  ASSERT_NE(photoOf1, photoOf2);
  ASSERT_TRUE(std::filesystem::remove(pathFor(photoOf2, Dir::Temporary)));

  constexpr int kFillers = 2500;  // unknown songs, each answered 404
  auto list = Table::make();
  for (int id : {4, 2, 1}) list->push(Table::make({{"id", id}}));
  for (int i = 0; i < kFillers; ++i) list->push(Table::make({{"id", 9000 + i}}));
  for (int id : {4, 6}) list->push(Table::make({{"id", id}}));

  std::vector<std::string> sent;
  auto old = setPrintHandler([&](const std::string& l) {
    for (const char* path : {"games/songs/", "signed_url/"})
      if (l.rfind("GET ", 0) == 0 && l.find(path) != std::string::npos) sent.push_back(l.substr(l.find(path)));
  });
  api::setDiagnostics(true);
  auto infos = record("onGetSongInfo");
  mirn::post("onMyPurchasedSongs", Table::make({{"success", true}, {"response", list}}));
  // Nothing in flight means nothing left to send: each answer sends the next.
  bool done = until([&] { return infos->size() >= kFillers + 2u && http::pendingRequests() == 0; }, 120000);
  api::setDiagnostics(false);
  setPrintHandler(old);
  ASSERT_TRUE(done) << infos->size() << " details answered";

  auto photo = [](const std::string& file) { return "signed_url/" + file + "?filetype=artistphotos"; };
  std::vector<std::string> expected{"games/songs/4", photo(photoOf2)};  // song 1's photo is here
  for (int i = 0; i < kFillers; ++i) expected.push_back("games/songs/" + std::to_string(9000 + i));
  expected.push_back("games/songs/4");
  expected.push_back("games/songs/6");
  for (const char* id : {"4", "6"}) {
    Value info = mirn::persist::get("songInfo.json", id);
    ASSERT_TRUE(info.isTable()) << id;
    expected.push_back(photo(info.table()->str("photo_file_name")));
  }
  for (size_t i = 0; i < std::min(sent.size(), expected.size()); ++i) ASSERT_EQ(sent[i], expected[i]) << "request " << i;
  EXPECT_EQ(sent.size(), expected.size());
}

// A signed URL whose name would climb out downloads nothing, and ends like a failed download of
// the file asked for: the waiting screen hears of it and asking again sends a new request.
TEST_F(Chains, SignedUrlThatClimbsOutDownloadsNothing) {
  start();
  auto downloads = record("onDownloadedFile");
  api::getPreSignedURL(Table::make({{"filename", "x.mp3"}, {"fileType", "song"}}));
  ASSERT_TRUE(api::isOutstanding("x.mp3"));
  ASSERT_TRUE(until([] { return http::pendingRequests() == 0; }));
  for (const char* bad : {"files/song/x.mp3/..", "files/song/x.mp3/."}) {
    downloads->clear();
    mirn::post("onGetPreSignedURL",
               Table::make({{"success", true},
                            {"rParams", Table::make({{"filename", "x.mp3"}, {"fileType", "song"}})},
                            {"response", Table::make({{"cf_signed_url", standin.baseUrl() + bad}})}}));
    EXPECT_EQ(http::pendingRequests(), 0u);
    until([] { return false; }, 300);
    ASSERT_EQ(downloads->size(), 1u) << bad;
    EXPECT_EQ(downloads->front()->str("filename"), "x.mp3");
    EXPECT_FALSE(downloads->front()->flag("success"));
    EXPECT_FALSE(api::isOutstanding("x.mp3"));
    EXPECT_FALSE(fileExists(dirPath(Dir::Temporary) + "/.."  "/x.mp3"));
  }
  api::getPreSignedURL(Table::make({{"filename", "x.mp3"}, {"fileType", "song"}}));
  EXPECT_EQ(http::pendingRequests(), 1u);
}

namespace {
// A short mono 16-bit WAV of silence.
void writeWav(const std::string& path, double seconds) {
  const int rate = 22050;
  const uint32_t samples = static_cast<uint32_t>(rate * seconds);
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + samples * 2);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(samples * 2);
  std::vector<char> zero(samples * 2, 0);
  f.write(zero.data(), zero.size());
}
}  // namespace

// Music that ends by itself ends the game while the play screen shows; music the app stops
// ends none, also when a natural end was already on its way to the loop at the stop.
TEST_F(Chains, OnlyANaturalEndOfTheCurrentMusicPostsSongComplete) {
  start();
  ASSERT_TRUE(audio::isOpen());
  writeWav(pathFor("short.wav", Dir::Temporary), 0.2);
  auto ends = record("onSongComplete");
  auto c = zv::common();
  c->set("inPlay", true);

  ASSERT_TRUE(sw::startMusic("short.wav"));
  ASSERT_TRUE(until([&] { return !ends->empty(); }, 10000));
  EXPECT_EQ(ends->size(), 1u);

  ends->clear();
  ASSERT_TRUE(sw::startMusic("short.wav"));
  sw::stopAllMusic();
  EXPECT_FALSE(c->flag("ignoreOnSongComplete"));
  until([] { return audio::activePlaybacks() == 0; }, 3000);
  EXPECT_TRUE(ends->empty());

  // Another module's own stop (completed=false) ends no game either.
  ASSERT_TRUE(sw::startMusic("short.wav"));
  audio::stop(0);
  until([] { return audio::activePlaybacks() == 0; }, 3000);
  EXPECT_TRUE(ends->empty());

  // The natural end reaches the audio thread while the loop is not running; the app then
  // stops everything before that end is delivered. Only on the real clock does the mixer end a
  // sound by itself (on the virtual one the loop ends it), so the wait for that end runs there.
  engine::initLoop({engine::loopConfig().fps, false});
  ASSERT_TRUE(sw::startMusic("short.wav"));
  int channel = 0;
  for (int ch = 1; ch <= audio::kChannels && !channel; ++ch)
    if (audio::isChannelActive(ch)) channel = ch;
  ASSERT_NE(channel, 0);
  for (int i = 0; i < 1000 && audio::isChannelActive(channel); ++i)  // the mixer's end: 5 s at most
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(audio::isChannelActive(channel));
  sw::stopAllMusic();
  until([] { return audio::activePlaybacks() == 0; }, 3000);
  EXPECT_TRUE(ends->empty());

  // Off the play screen a natural end posts nothing.
  c->set("inPlay", false);
  ASSERT_TRUE(sw::startMusic("short.wav"));
  until([] { return audio::activePlaybacks() == 0; }, 5000);
  EXPECT_TRUE(ends->empty());
}

// Genres: each reply appends its active entries; the list is never cleared.
TEST_F(Chains, GenresAppendActiveEntriesOnEveryReply) {
  start();
  sw::requestAuth();
  ASSERT_TRUE(until([] { return api::isLoggedIn(); }));
  auto replies = record("onGetGenres");
  api::getGenres();
  ASSERT_TRUE(until([&] { return replies->size() == 1; }));
  TableRef list = zv::common()->sub("genres_details");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->length(), 7u);  // Polka is not active
  EXPECT_EQ(list->get(1).get("id"), Value(1));
  EXPECT_EQ(list->get(1).get("name"), Value("Pop"));
  api::getGenres();
  ASSERT_TRUE(until([&] { return replies->size() == 2; }));
  EXPECT_EQ(zv::common()->sub("genres_details")->length(), 14u);
}

// login: absent values send nothing outside credential-supply mode; empty texts are sent.
TEST_F(Chains, LoginSendsEmptyTextsButNotAbsentValues) {
  start();
  sw::requestAuth();
  ASSERT_TRUE(until([] { return api::isLoggedIn(); }));
  auto logins = record("onLoggedIn");
  sw::login();
  sw::login("someone@zorvel.test");
  EXPECT_EQ(http::pendingRequests(), 0u);
  sw::login("", "");
  ASSERT_TRUE(until([&] { return logins->size() == 1; }));
  EXPECT_FALSE(logins->front()->flag("success"));  // the stand-in refuses empty fields
  EXPECT_TRUE(until([&] { return alertTitle() == "Login Error"; }));
}
#endif
