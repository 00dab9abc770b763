// The song list, instructions and catalogue screens in-process: the app's own start-up on the
// virtual clock against the stand-in service on loopback, with song lists and details written
// into the settings files where a case needs songs the service does not have.
#ifdef ZV_HAVE_SERVICE
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "config.h"
#include "engine/ui/alert.h"
#include "engine/platform/audio.h"
#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "engine/ui/input.h"
#include "engine/core/json.h"
#include "engine/core/loop.h"
#include "engine/ui/scene.h"
#include "engine/ui/textfield.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/persist.h"
#include "scenes/catalogue.h"
#include "scenes/iap_recent_top.h"
#include "scenes/iap_search.h"
#include "scenes/instructions.h"
#include "scenes/leaderboard.h"
#include "scenes/selectsong.h"
#include "scripts/common.h"
#include "scripts/main.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"
#include "support/headless.h"
#include "app/support/faultproxy.h"
#include "app/support/standin.h"

using namespace engine;
namespace fs = std::filesystem;
namespace ss = zv::selectsong;

namespace {

bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

class Screens2 : public ::testing::Test {
 protected:
  // With a proxy, the app reaches the stand-in through it.
  void start(zvtest::FaultProxy* proxy = nullptr) {
    std::string err;
    ASSERT_TRUE(standin.start(app.documentsDir() + "/../standin.db", err)) << err;
    if (proxy) { ASSERT_TRUE(proxy->start(standin.baseUrl())); }
    zvtest::useService(proxy ? proxy->baseUrl() : standin.baseUrl());
    audio::init();
    zv::common();
    ASSERT_TRUE(zv::appMain({.productionMode = false, .supplyCreds = false}));
    ASSERT_TRUE(untilScene("scenes/login"));
    advance(600);
  }
  void TearDown() override {
    audio::shutdown();
    standin.stop();
  }
  bool until(const std::function<bool()>& pred, double realMs = 20000) { return http::runUntil(pred, realMs); }
  bool untilScene(const std::string& name) {
    return until([&] { return scene::getSceneName("current") == name; });
  }
  std::string alertTitle() {
    auto a = alert::currentAlert();
    return a ? a->title : "";
  }
  static Bounds boundsOf(const ObjRef& o) { return o->contentBounds(); }
  static void tapOn(const ObjRef& o) {
    ASSERT_TRUE(o && o->isValid());
    Bounds b = boundsOf(o);
    input::tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  // A song list of the given records and details, shown.
  void showSongs(const std::vector<nlohmann::json>& songs, const std::vector<nlohmann::json>& infos) {
    auto list = Table::make();
    for (const auto& s : songs) list->push(json::decode(s.dump()));
    mirn::persist::set(zv::persisted::mySongsFile, zv::persisted::mySongs, Value(list));
    for (const auto& i : infos)
      mirn::persist::set(zv::persisted::songInfoFile, Value(std::to_string(i["song_id"].get<int>())),
                         json::decode(i.dump()));
    zv::screens::goForward("scenes/selectsong");
    ASSERT_TRUE(untilScene("scenes/selectsong"));
    advance(600);
  }
  void copyToTemp(const std::string& from, const std::string& name) {
    fs::copy_file(from, app.temporaryDir() + "/" + name, fs::copy_options::overwrite_existing);
  }

  zvtest::HeadlessApp app{{.render = false}};
  zvtest::StandIn standin;
};

const std::string kMedia = std::string(ZVSERVICE_SEED_DIR) + "/media";

}  // namespace

// A row without a photo shows the stand-in picture, loaded once: later polls change nothing
// until the photo is in the temporary directory, and then the chip shows it within 100 ms.
TEST_F(Screens2, PhotoPollLoadsTheStandInOnceAndThePhotoWhenItArrives) {
  start();
  showSongs({{{"id", 91}, {"song_title_tx", "No Photo Yet"}, {"artist_name", "Nobody"}}},
            {{{"song_id", 91}, {"song_filename", "x.mp3"}, {"photo_file_name", " later.png "}}});
  ASSERT_EQ(ss::rowCount(), 1u);
  ObjRef chip = ss::row(1).chip;
  ASSERT_TRUE(chip->fill().type == Paint::Type::Image);
  TextureRef standIn = chip->fill().image;
  auto rev = chip->revision();
  advance(1000);
  EXPECT_EQ(chip->revision(), rev) << "the stand-in picture was set again";
  copyToTemp(kMedia + "/artistphotos/luna_fernway.png", "later.png");
  advance(120);
  EXPECT_NE(chip->fill().image, standIn);
  // The poll has ended: nothing changes any more.
  rev = chip->revision();
  advance(500);
  EXPECT_EQ(chip->revision(), rev);
}

// A long list makes only the rows near the view, yet scrolls over all of them; rows are made
// as they come near, and a made row keeps its place in the order.
TEST_F(Screens2, ALongListMakesOnlyTheRowsNearTheView) {
  start();
  std::vector<nlohmann::json> songs;
  for (int i = 1; i <= 3000; ++i)
    songs.push_back({{"id", i}, {"song_title_tx", std::string(400, 'T') + std::to_string(i)}, {"artist_name", "A"}});
  showSongs(songs, {});
  ASSERT_EQ(ss::rowCount(), 3000u);
  size_t first = ss::builtRowCount();
  EXPECT_GE(first, 6u);
  EXPECT_LE(first, 20u);
  auto list = std::dynamic_pointer_cast<ScrollView>(ss::scroller());
  ASSERT_TRUE(list);
  EXPECT_LT(list->minContentY(), -3000 * 120.0);  // the whole list is within reach
  list->scrollToPosition(std::nullopt, list->minContentY(), 0);
  advance(500);
  EXPECT_GT(ss::builtRowCount(), first) << "the frames made the rows that came into view";
  EXPECT_LE(ss::builtRowCount(), 2 * first + 5);
  ss::Row last = ss::row(3000);
  ASSERT_TRUE(last.strip);
  EXPECT_EQ(last.id.asNumber(), 3000);
  Bounds b = boundsOf(last.strip);
  Bounds view = boundsOf(ss::scroller());
  EXPECT_LE(b.yMax, view.yMax + 1) << "the last row shows at the bottom of the view";
  EXPECT_GE(b.yMin, view.yMin);
}

// The songs of a long list have their numeric-text keys turned into numbers too: a row's song
// when its row is made, the others over the frames after the showing. A list as read back from
// its file (numeric-text keys of its own) shows every row.
TEST_F(Screens2, ALongListPutsItsSongsKeysRight) {
  start();
  constexpr int kSongs = 3000;
  auto list = Table::make();
  for (int i = 1; i <= kSongs; ++i)
    list->push(json::decode(
        nlohmann::json{{"id", i}, {"song_title_tx", "T" + std::to_string(i)}, {"artist_name", "A"}, {"7", "seven"}}
            .dump()));
  mirn::persist::set(zv::persisted::mySongsFile, zv::persisted::mySongs, Value(list));
  auto repaired = [&](int i) { return list->get(i).table()->get(7) == Value("seven"); };
  ASSERT_TRUE(zv::screens::goForward("scenes/selectsong"));
  ASSERT_EQ(scene::getSceneName("current"), "scenes/selectsong");
  ASSERT_EQ(ss::rowCount(), static_cast<size_t>(kSongs));
  EXPECT_TRUE(repaired(1)) << "a row made at the showing";
  ASSERT_TRUE(ss::row(2900).strip);
  EXPECT_TRUE(repaired(2900)) << "a row made later";
  ASSERT_TRUE(advanceUntil(
      [&] {
        for (int i = 1; i <= kSongs; ++i)
          if (!repaired(i)) return false;
        return true;
      },
      10000, 34));
  advance(34);
  EXPECT_TRUE(list->get(kSongs).table()->get("7").isNil()) << "the text key is gone";

  advance(600);
  zv::screens::goBack("scenes/login");
  advance(600);
  mirn::persist::set(zv::persisted::mySongsFile, zv::persisted::mySongs,
                     json::decode(R"({"1": {"id": 31, "song_title_tx": "One"}, "2": {"id": 32, "song_title_tx": "Two"},
                                      "_req_endpoint": "http://127.0.0.1/x"})"));
  ASSERT_TRUE(zv::screens::goForward("scenes/selectsong"));
  ASSERT_EQ(ss::rowCount(), 2u);
  EXPECT_EQ(ss::row(2).id, Value(32));
}

// A tap on a row whose file is here: the lyric from the word timings, the music armed (not
// started), no download, the instructions without a cover. A drag, or a touch that begins on the
// leaderboard icon, picks nothing; a row without details stays on the list.
TEST_F(Screens2, RowTapsDragsAndTheIcon) {
  start();
  copyToTemp(kMedia + "/songs/bicycle_bells.mp3", "bicycle_bells.mp3");
  showSongs({{{"id", 4}, {"song_title_tx", "Bicycle Bells"}, {"artist_name", "Ollie"}},
             {{"id", 77}, {"song_title_tx", "Unknown"}, {"artist_name", "Nobody"}}},
            {{{"song_id", 4},
              {"song_filename", "bicycle_bells.mp3"},
              {"photo_file_name", ""},
              {"advanced_info", {{"word_timing", {{{"word", "ring"}}, {{"word", "the"}}, {{"word", "bell"}}}}}}}});
  auto c = zv::common();
  ASSERT_EQ(ss::rowCount(), 2u);
  Bounds strip = boundsOf(ss::row(1).strip), icon = boundsOf(ss::row(1).icon);

  // A drag that starts on the row.
  double y = (strip.yMin + strip.yMax) / 2;
  input::touchBegin(300, y);
  advance(34);
  input::touchMove(300, y + 60);
  advance(34);
  input::touchEnd(300, y + 60);
  advance(600);
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
  EXPECT_TRUE(c->get("curSongID").isNil());

  // A touch that begins on the icon and is dragged off it: neither the row nor the icon acts.
  double iy = (icon.yMin + icon.yMax) / 2, ix = (icon.xMin + icon.xMax) / 2;
  input::touchBegin(ix, iy);
  input::touchMove(ix - 150, iy);
  input::touchEnd(ix - 150, iy);
  advance(600);
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
  EXPECT_TRUE(c->get("curSongID").isNil());

  // No details: nothing visible.
  tapOn(ss::row(2).strip);
  advance(600);
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
  EXPECT_EQ(c->get("currentSongFileName"), Value("none"));

  tapOn(ss::row(1).strip);
  EXPECT_EQ(c->get("currentLyrics"), Value("ring the bell"));
  EXPECT_EQ(c->get("curSong"), Value("Bicycle Bells"));
  EXPECT_TRUE(c->get("playMusicFunc").isFunction());
  EXPECT_FALSE(zv::zorvelAPI::isOutstanding("bicycle_bells.mp3"));
  ASSERT_TRUE(untilScene("scenes/instructions"));
  EXPECT_EQ(zv::instructions::cover(), nullptr);
}

// A song whose file the service does not have: the "Loading Song..." cover, then instead of
// waiting for ever, "Song Not Loaded" and a Try Again on the cover, with no alert over the
// screen: the close button and the play hotspot stay usable.
TEST_F(Screens2, FailedSongDownloadSaysSoAndKeepsCloseAndPlayUsable) {
  start();
  showSongs({{{"id", 5}, {"song_title_tx", "Gone"}, {"artist_name", "Nobody"}}},
            {{{"song_id", 5}, {"song_filename", "no_such_song.mp3"}, {"photo_file_name", ""}}});
  tapOn(ss::row(1).strip);
  ASSERT_TRUE(untilScene("scenes/instructions"));
  ASSERT_NE(zv::instructions::cover(), nullptr);
  ASSERT_TRUE(until([&] { return zv::instructions::retryButton() != nullptr; }));
  auto label = std::dynamic_pointer_cast<TextObject>(zv::instructions::coverLabel());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), zv::instructions::kFailedText);
  EXPECT_EQ(alert::pendingCount(), 0u);
  advance(600);  // the screen has slid in
  // The notice: its title above the message with a gap, the message wrapped inside the cover,
  // Try Again below it; all in the game's faces.
  ObjRef message = zv::instructions::coverMessage();
  ASSERT_TRUE(message);
  Bounds t = boundsOf(label), m = boundsOf(message), r = boundsOf(zv::instructions::retryButton()),
         cover = boundsOf(zv::instructions::cover());
  EXPECT_LE(t.yMax + 20, m.yMin);
  EXPECT_LE(m.yMax + 20, r.yMin);
  EXPECT_GE(m.xMin, cover.xMin + 40);
  EXPECT_LE(m.xMax, cover.xMax - 40);
  EXPECT_EQ(label->options().font, zv::screens::fontB());
  EXPECT_EQ(std::dynamic_pointer_cast<TextObject>(message)->options().font, zv::screens::fontN());
  // Try Again asks once more (the name is no longer held as outstanding) and fails again.
  int asks = 0;
  mirn::listen("onGetPreSignedURL", Value(engine::fn([&](const Args& a) {
                 if (!a.empty() && a[0].get("rParams").get("filename") == Value("no_such_song.mp3")) ++asks;
               })));
  tapOn(zv::instructions::retryButton());
  EXPECT_EQ(label->text(), zv::instructions::kLoadingText);
  EXPECT_EQ(label->options().font, kSystemFont);
  EXPECT_EQ(zv::instructions::retryButton(), nullptr);
  EXPECT_EQ(zv::instructions::coverMessage(), nullptr);
  ASSERT_TRUE(until([&] { return zv::instructions::retryButton() != nullptr; }));
  EXPECT_EQ(asks, 1);
  EXPECT_EQ(label->text(), zv::instructions::kFailedText);
  advance(600);
  tapOn(zv::instructions::playHotspot());
  ASSERT_TRUE(untilScene("scenes/play"));
}

// A signed URL whose last piece is not the name asked for (the file's key holds an escaped "/")
// is saved under the name asked for: the "Loading Song..." cover goes once it has arrived.
TEST_F(Screens2, SignedUrlWithAnEscapedSlashIsSavedUnderTheNameAskedFor) {
  zvtest::FaultProxy proxy;
  start(&proxy);
  std::string via = proxy.baseUrl() + "files/song/songs%2F", direct = standin.baseUrl() + "files/song/";
  proxy.setRewrite(
      [](const std::string& path) {
        std::string p = path;
        if (size_t at = p.find("songs%2F"); at != std::string::npos) p.erase(at, 8);
        return p;
      },
      [via, direct](const std::string& path, const std::string& body) {
        std::string b = body;
        if (path.find("signed_url") != std::string::npos)
          if (size_t at = b.find(direct); at != std::string::npos) b.replace(at, direct.size(), via);
        return b;
      });
  showSongs({{{"id", 4}, {"song_title_tx", "Bicycle Bells"}, {"artist_name", "Ollie"}}},
            {{{"song_id", 4}, {"song_filename", "bicycle_bells.mp3"}, {"photo_file_name", ""}}});
  std::vector<std::string> urls;
  mirn::listen("onGetPreSignedURL", Value(engine::fn([&](const Args& a) {
                 if (!a.empty()) urls.push_back(a[0].get("response").get("cf_signed_url").toString());
               })));
  tapOn(ss::row(1).strip);
  ASSERT_TRUE(untilScene("scenes/instructions"));
  ASSERT_NE(zv::instructions::cover(), nullptr);
  ASSERT_TRUE(until([&] { return !urls.empty(); }));
  EXPECT_NE(urls[0].find("songs%2Fbicycle_bells.mp3"), std::string::npos) << urls[0];
  EXPECT_TRUE(until([&] { return zv::instructions::cover() == nullptr; }, 10000)) << "still loading";
  EXPECT_TRUE(ss::inTemporary("bicycle_bells.mp3"));
  EXPECT_FALSE(fs::exists(app.temporaryDir() + "/songs%2Fbicycle_bells.mp3"));
  EXPECT_FALSE(zv::zorvelAPI::isOutstanding("bicycle_bells.mp3"));
  until([] { return http::pendingRequests() == 0; });
  proxy.stop();
}

// Details that name no song file: the instructions screen says at once that the song cannot be
// loaded (no Try Again, nothing asked of the service), instead of taking it for no-account
// mode; close and play stay usable.
TEST_F(Screens2, SongWithoutAFileNameSaysItCannotBeLoaded) {
  start();
  showSongs({{{"id", 5}, {"song_title_tx", "Nameless"}, {"artist_name", "Nobody"}}},
            {{{"song_id", 5}, {"photo_file_name", ""}}});
  int asks = 0;
  mirn::listen("onGetPreSignedURL", Value(engine::fn([&] { ++asks; })));
  tapOn(ss::row(1).strip);
  ASSERT_TRUE(untilScene("scenes/instructions"));
  advance(600);
  ASSERT_NE(zv::instructions::cover(), nullptr);
  auto label = std::dynamic_pointer_cast<TextObject>(zv::instructions::coverLabel());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), zv::instructions::kFailedText);
  auto message = std::dynamic_pointer_cast<TextObject>(zv::instructions::coverMessage());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text(), zv::instructions::kNoFileMessage);
  EXPECT_EQ(zv::instructions::retryButton(), nullptr);
  EXPECT_EQ(asks, 0);
  tapOn(zv::instructions::closeButton());
  ASSERT_TRUE(untilScene("scenes/selectsong"));
}

// A failed signed-URL request of another file (an artist photo) while the song's own request is
// under way is not the song's failure: the song downloads once and the cover goes.
TEST_F(Screens2, AnotherFilesFailureLeavesTheSongsDownloadAlone) {
  start();
  showSongs({{{"id", 4}, {"song_title_tx", "Bicycle Bells"}, {"artist_name", "Ollie"}}},
            {{{"song_id", 4}, {"song_filename", "bicycle_bells.mp3"}, {"photo_file_name", ""}}});
  int songDownloads = 0;
  mirn::listen("onDownloadedFile", Value(engine::fn([&](const Args& a) {
                 if (!a.empty() && a[0].get("filename") == Value("bicycle_bells.mp3")) ++songDownloads;
               })));
  tapOn(ss::row(1).strip);
  ASSERT_NE(zv::instructions::cover(), nullptr);
  ASSERT_TRUE(zv::zorvelAPI::isOutstanding("bicycle_bells.mp3"));
  // The refusal of a photo's signed URL, as the client posts it, while the song's is under way.
  mirn::post("onGetPreSignedURL",
             Table::make({{"success", false}, {"errorCode", 404},
                          {"rParams", Table::make({{"filename", "no_such_photo.png"}, {"fileType", "artistphotos"}})}}));
  ASSERT_TRUE(untilScene("scenes/instructions"));
  bool notice = zv::instructions::retryButton() != nullptr;
  ASSERT_TRUE(until([&] {
    notice = notice || zv::instructions::retryButton() != nullptr;
    return ss::inTemporary("bicycle_bells.mp3") && zv::instructions::cover() == nullptr;
  }));
  EXPECT_FALSE(notice) << "the photo's failure was taken for the song's";
  advance(2000);
  EXPECT_EQ(songDownloads, 1);
}

// The footer opens the catalogue for a touch that began on it, not for one that began on the
// header band and ended on the footer.
TEST_F(Screens2, FooterOpensTheCatalogueOnlyForATouchThatBeganOnIt) {
  start();
  showSongs({}, {});
  Bounds f = boundsOf(ss::footer());
  double fy = (f.yMin + f.yMax) / 2;
  input::touchBegin(320, 60);
  advance(34);
  input::touchMove(320, fy);
  advance(34);
  input::touchEnd(320, fy);
  EXPECT_FALSE(until([] { return scene::getSceneName("current") == "scenes/iap_recent_top"; }, 1500));
  advance(1000);
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
  tapOn(ss::footer());
  ASSERT_TRUE(untilScene("scenes/iap_recent_top"));
}

// The footer's blocker has no time limit: while the catalogue listing is on its way (here it
// stalls) a tap on a row does nothing; when the listing fails, the blocker goes and the member
// stays on the song list, where a row tap works again.
TEST_F(Screens2, FooterBlockerHoldsUntilTheListingAnswers) {
  zvtest::FaultProxy proxy;
  proxy.setRule([](const std::string& path) {
    return path.find("iap/listing/basic") != std::string::npos ? zvtest::Fault::Stall : zvtest::Fault::None;
  });
  start(&proxy);
  zv::zorvelAPI::detail::setTimeoutSeconds(3);
  copyToTemp(kMedia + "/songs/bicycle_bells.mp3", "bicycle_bells.mp3");
  showSongs({{{"id", 4}, {"song_title_tx", "Bicycle Bells"}, {"artist_name", "Ollie"}}},
            {{{"song_id", 4}, {"song_filename", "bicycle_bells.mp3"}, {"photo_file_name", ""}}});
  bool answered = false;
  mirn::listen("onTopSongsAndRecentlySold", Value(engine::fn([&] { answered = true; })));
  tapOn(ss::footer());
  advance(10000);
  ASSERT_FALSE(answered) << "the stalled listing was answered";
  tapOn(ss::row(1).strip);
  advance(600);
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
  EXPECT_TRUE(zv::common()->get("curSongID").isNil()) << "a row took a tap through the blocker";

  ASSERT_TRUE(until([&] { return answered; }));  // the client gives up on the stall
  advance(300);                                    // the blocker fades out
  EXPECT_EQ(scene::getSceneName("current"), "scenes/selectsong");
  tapOn(ss::row(1).strip);
  ASSERT_TRUE(untilScene("scenes/instructions"));
  proxy.stop();
}

// Long names end before the leaderboard icon on the song list and before the back button in
// the leaderboard's header, cut between characters.
TEST_F(Screens2, LongTitlesEndBeforeTheIconAndTheBackButton) {
  start();
  std::string longTitle;
  while (longTitle.size() < 300) longTitle += "Endless 夜の歌 ";
  showSongs({{{"id", 8}, {"song_title_tx", longTitle}, {"artist_name", longTitle}}}, {});
  auto title = std::dynamic_pointer_cast<TextObject>(ss::row(1).title);
  ASSERT_TRUE(title);
  EXPECT_TRUE(validUtf8(title->text()));
  EXPECT_EQ(title->text().substr(title->text().size() - 3), "...");
  EXPECT_LT(boundsOf(ss::row(1).title).xMax, boundsOf(ss::row(1).icon).xMin);
  EXPECT_LT(boundsOf(ss::row(1).artist).xMax, boundsOf(ss::row(1).icon).xMin);

  zv::common()->set("curSong", longTitle);
  zv::screens::goForward("scenes/leaderboard");
  ASSERT_TRUE(untilScene("scenes/leaderboard"));
  advance(600);
  ObjRef header = zv::leaderboard::title();
  ASSERT_TRUE(header);
  double backRight = zv::screens::cornerX() + zv::screens::kCornerButtonSize / 2;
  EXPECT_GT(boundsOf(header).xMin, backRight);
}

namespace {
void textsUnder(const ObjRef& o, std::vector<std::shared_ptr<TextObject>>& out) {
  if (auto t = std::dynamic_pointer_cast<TextObject>(o)) out.push_back(t);
  if (o && o->isGroup())
    for (const ObjRef& c : std::static_pointer_cast<Group>(o)->children()) textsUnder(c, out);
}
}  // namespace

// Leader names are fitted as the other screens fit theirs: a long one ends, in "...", more than
// 20 before its score; a short one is shown whole.
TEST_F(Screens2, LongLeaderNamesEndBeforeTheScore) {
  start();
  std::string longName;
  while (longName.size() < 200) longName += "Maximiliana 夜 ";
  auto leaders = Table::list({Value(Table::make({{"player_name", longName}, {"max_score", 987654321}})),
                              Value(Table::make({{"player_name", "Ada"}, {"max_score", 12}}))});
  for (const char* screen : {"scenes/leaderboard", "scenes/gameover"}) {
    SCOPED_TRACE(screen);
    zv::screens::crossFadeTo(screen, Value(Table::make({{"leaders", leaders}})));
    ASSERT_TRUE(untilScene(screen));
    advance(600);
    std::vector<std::shared_ptr<TextObject>> texts;
    textsUnder(zv::screens::viewOf(zv::screens::screenOf(screen)), texts);
    std::shared_ptr<TextObject> name, score, shortName;
    for (auto& t : texts) {
      if (t->text().rfind("Maximiliana", 0) == 0) name = t;
      if (t->text() == "987654321") score = t;
      if (t->text() == "Ada") shortName = t;
    }
    ASSERT_TRUE(name && score && shortName);
    EXPECT_TRUE(validUtf8(name->text()));
    EXPECT_EQ(name->text().substr(name->text().size() - 3), "...");
    EXPECT_LT(boundsOf(name).xMax + zv::screens::kTitleClearance, boundsOf(score).xMin);
  }
}

// A late failure of an earlier search is not news about the current one.
TEST_F(Screens2, ALateFailureOfAnEarlierSearchLeavesTheCurrentOneAlone) {
  start();
  zv::screens::goForward("scenes/iap_search", Value(Table::make({{"searchTerm", "first"}})));
  ASSERT_TRUE(untilScene("scenes/iap_search"));
  zv::iap_search::drawSearchPanes("p");
  // The first term's artist search fails now, after the second one has been asked.
  mirn::post("onIAPArtistsSearch",
             Table::make({{"success", false}, {"rParams", Table::make({{"searchString", "first"}, {"page", 1}})}}));
  auto searching = std::dynamic_pointer_cast<TextObject>(zv::iap_search::pane().searching);
  ASSERT_TRUE(searching);
  EXPECT_EQ(searching->text(), zv::iap_search::kSearchingText);
  ASSERT_TRUE(until([] { return zv::iap_search::pane().songRows == 3; }));
  EXPECT_EQ(zv::iap_search::pane().term, "p");
}

// A search that fails on its way (the service has gone) says so instead of "Searching...".
TEST_F(Screens2, FailedSearchSaysSo) {
  start();
  standin.stop();
  zv::screens::goForward("scenes/iap_search", Value(Table::make({{"searchTerm", "p"}})));
  ASSERT_TRUE(untilScene("scenes/iap_search"));
  ASSERT_TRUE(until([] {
    auto p = zv::iap_search::pane();
    auto t = std::dynamic_pointer_cast<TextObject>(p.searching);
    return t && t->text() == zv::iap_search::kFailedText;
  }));
  // No song search follows a failed artist search.
  advance(500);
  EXPECT_EQ(zv::iap_search::pane().songPages, 0);
}

// The search page against the service: no artist for "p", songs three to a page; See More
// vanishes and the next page follows the rows; an owned song's button takes no touch, a failed
// add shows "Song Not Added" and stays.
TEST_F(Screens2, SearchPagesSeeMoreAndAFailedAdd) {
  start();
  zv::screens::goForward("scenes/iap_search", Value(Table::make({{"searchTerm", "p"}})));
  ASSERT_TRUE(untilScene("scenes/iap_search"));
  ASSERT_TRUE(until([] { return zv::iap_search::pane().songRows == 3; }));
  auto p = zv::iap_search::pane();
  EXPECT_EQ(p.artistsHeading, nullptr);
  ASSERT_NE(p.songsHeading, nullptr);
  EXPECT_EQ(p.searching, nullptr);
  ASSERT_NE(p.seeMoreSongs, nullptr);
  advance(600);
  tapOn(p.seeMoreSongs);
  EXPECT_GE(p.seeMoreSongs->x(), 10000);
  ASSERT_TRUE(until([] { return zv::iap_search::pane().songRows == 4; }));
  EXPECT_EQ(zv::iap_search::pane().songPages, 2);

  // Adding a song the service does not know: the request fails, the member is told.
  zv::catalogue::askToAdd(
      json::decode(R"({"song_id": 999, "song_title_tx": "Nowhere", "price": 0, "purchased_ind": "N"})").table());
  ASSERT_EQ(alertTitle(), "Get Song?");
  EXPECT_EQ(alert::currentAlert()->message, "Do you want to add the free song 'Nowhere' to your collection? ?");
  ASSERT_TRUE(alert::pressAlertButton(1));
  ASSERT_TRUE(until([&] { return alertTitle() == zv::catalogue::kNotAddedTitle; }));
  EXPECT_FALSE(zv::catalogue::addPending());
  EXPECT_EQ(scene::getSceneName("current"), "scenes/iap_search");
}

// Row rules: labels and how many listing rows show.
TEST(Catalogue, ButtonLabelsAndRowsShown) {
  auto song = [](const char* j) { return json::decode(j).table(); };
  EXPECT_EQ(zv::catalogue::buttonLabel(song(R"({"price": 0})")), "Free");
  EXPECT_EQ(zv::catalogue::buttonLabel(song(R"({"price": "0.00"})")), "Free");
  EXPECT_EQ(zv::catalogue::buttonLabel(song(R"({"price": 0, "purchased_ind": "Y"})")), "Owned");
  EXPECT_EQ(zv::catalogue::buttonLabel(song(R"({"price": 0.99})")), "$0.99");
  EXPECT_EQ(zv::catalogue::buttonLabel(song(R"({"price": "1.29", "purchased_ind": "Y"})")), "Owned");
  auto listing = [](int n) {
    auto data = Table::make();
    for (int i = 0; i < n; ++i) data->push(Value(Table::make()));
    return Value(Table::make({{"data", Value(data)}}));
  };
  EXPECT_EQ(zv::iap_recent_top::rowsShown(listing(5)), 3u);
  EXPECT_EQ(zv::iap_recent_top::rowsShown(listing(3)), 3u);
  EXPECT_EQ(zv::iap_recent_top::rowsShown(listing(2)), 2u);
  EXPECT_EQ(zv::iap_recent_top::rowsShown(Value()), 0u);
}

// Title fitting keeps whole UTF-8 characters, ends in "..." more than 20 before the button, and
// leaves a title that already fits alone.
TEST(Catalogue, TitleFittingNeverSplitsACharacter) {
  zvtest::HeadlessApp app;
  for (std::string title : {std::string("A very long song title that will never fit in its row"),
                            std::string("Ünïcödé Çharàctèrs éverywhere ïn thïs lông tïtle"),
                            std::string("日本語のとても長い曲のタイトルです日本語のとても長い"),
                            std::string("🎵🎶🎵🎶🎵🎶🎵🎶🎵🎶🎵🎶🎵🎶🎵🎶🎵🎶🎵🎶🎵🎶"), std::string("Short")}) {
    TextOptions o;
    o.text = title;
    o.font = "pts75f.ttf";
    o.fontSize = 20;
    auto t = newText(nullptr, o);
    t->setAnchorX(0);
    t->setX(100);
    double limit = 400;
    std::string shown = zv::catalogue::fitTitle(t, limit);
    EXPECT_TRUE(validUtf8(shown)) << title;
    if (title == "Short") {
      EXPECT_EQ(shown, "Short");
      continue;
    }
    EXPECT_TRUE(shown.size() >= 3 && shown.substr(shown.size() - 3) == "...") << shown;
    EXPECT_EQ(title.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
    EXPECT_GT(limit - (t->x() + t->width()), 20) << shown;
    removeObject(t);
  }
}
#endif

#ifdef ZV_HAVE_SERVICE
namespace {
DeviceProfile deviceNamed(const char* name) {
  DeviceProfile p;
  findDeviceProfile(name, p);
  return p;
}

// The catalogue pages on a device of their own (phone, notch-phone, tablet).
class CatalogueHeader : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(standin.start(app.documentsDir() + "/../standin.db", err)) << err;
    zvtest::useService(standin.baseUrl());
    audio::init();
    zv::common();
    ASSERT_TRUE(zv::appMain({.productionMode = false, .supplyCreds = false}));
    ASSERT_TRUE(http::runUntil([] { return scene::getSceneName("current") == "scenes/login"; }, 20000));
    advance(600);
  }
  void TearDown() override {
    audio::shutdown();
    standin.stop();
  }
  zvtest::HeadlessApp app{{.device = deviceNamed(GetParam()), .render = false}};
  zvtest::StandIn standin;
};
}  // namespace

// The "Zorvelia" logo stays clear of a notch and of the search field, on both pages.
TEST_P(CatalogueHeader, LogoClearOfTheNotchAndTheSearchField) {
  for (const char* page : {"scenes/iap_recent_top", "scenes/iap_search"}) {
    SCOPED_TRACE(page);
    zv::screens::goForward(page, Value(Table::make({{"searchTerm", "sun"}})));
    ASSERT_TRUE(http::runUntil([&] { return scene::getSceneName("current") == page; }, 20000));
    advance(600);
    ObjRef logo = zv::catalogue::logo();
    ObjRef field = std::string(page) == "scenes/iap_search" ? zv::iap_search::searchField()
                                                             : zv::iap_recent_top::searchField();
    ASSERT_TRUE(logo && field);
    Bounds l = logo->contentBounds(), f = field->contentBounds();
    EXPECT_LE(l.yMax + 8, f.yMin) << "the logo reaches the search field";
    EXPECT_GE(l.yMin, mirn::top + zv::screens::topInset()) << "the logo reaches into the notch";
    EXPECT_GT(l.yMax - l.yMin, 100) << "the logo has shrunk to nothing";
  }
}
INSTANTIATE_TEST_SUITE_P(Devices, CatalogueHeader, ::testing::Values("phone", "notch-phone", "tablet"),
                         [](const auto& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });
#endif
