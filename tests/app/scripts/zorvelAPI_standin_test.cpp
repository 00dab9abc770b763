// The service client against the stand-in service, run in-process on a free loopback port:
// the member's road from the token to a signed URL, with the credential from the settings.
#ifdef ZV_HAVE_SERVICE
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "config.h"
#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "mirn2/core/functions.h"
#include "scripts/common.h"
#include "scripts/zorvelAPI.h"
#include "support/headless.h"
#include "app/support/standin.h"

using namespace engine;
namespace api = zv::zorvelAPI;

namespace {

class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(standin.start(app.temporaryDir() + "/../standin.db", err)) << err;
    zvtest::useService(standin.baseUrl());
    zv::productionMode = false;
  }
  void TearDown() override {
    standin.stop();
  }
  TableRef await(const char* name, const std::function<void()>& call) {
    TableRef got;
    auto l = Value(fn([&](const Args& a) { got = a[0].table(); }));
    mirn::listen(name, l);
    call();
    EXPECT_TRUE(http::runUntil([&] { return got != nullptr; }, 15000)) << name;
    mirn::ignore(name, l);
    return got ? got : Table::make();
  }

  zvtest::HeadlessApp app{{.render = false}};
  zvtest::StandIn standin;
};

}  // namespace

TEST_F(StandIn, TokenLoginSongsAndSignedURL) {
  const auto& settings = zv::config::settings();
  EXPECT_EQ(settings.clientCredential.size(), 36u);
  EXPECT_EQ(zv::common()->str("endpointURL"), standin.baseUrl());

  auto tok = await("onAuthToken", [&] {
    api::authEn(Table::make({{"apiToken", "Basic " + settings.clientCredential}}));
  });
  ASSERT_TRUE(tok->flag("success"));
  EXPECT_EQ(tok->sub("response")->str("status"), "ok");
  ASSERT_TRUE(api::isLoggedIn());

  auto bad = await("onLoggedIn", [] { api::login(Table::make({{"user", "demo@zorvel.test"}, {"pass", "wrong"}})); });
  EXPECT_NE(bad->sub("response")->str("status"), "success");

  auto in = await("onLoggedIn", [] { api::login(Table::make({{"user", "demo@zorvel.test"}, {"pass", "zorvel123"}})); });
  ASSERT_TRUE(in->flag("success"));
  EXPECT_EQ(in->sub("response")->str("status"), "success");
  EXPECT_FALSE(api::curUser()->get("userID").isNil());

  auto songs = await("onMyPurchasedSongs", [] { api::getMyPurchasedSongs(); });
  ASSERT_TRUE(songs->flag("success"));
  TableRef list = songs->sub("response");
  ASSERT_GE(list->length(), 1u);
  EXPECT_FALSE(list->str("_req_endpoint").empty());
  Value id = list->get(1).get("id");

  auto info = await("onGetSongInfo", [&] { api::getSongInfo(Table::make({{"songID", id}})); });
  ASSERT_TRUE(info->flag("success"));
  std::string file = info->sub("response")->get(1).get("song_filename").asString();
  ASSERT_FALSE(file.empty());

  auto url = await("onGetPreSignedURL", [&] {
    api::getPreSignedURL(Table::make({{"filename", file}, {"fileType", "song"}}));
  });
  ASSERT_TRUE(url->flag("success"));
  EXPECT_NE(url->sub("response")->str("cf_signed_url").find(file), std::string::npos);

  auto score = await("onPostGameScore", [&] {
    api::postGameScore(Table::make({{"songID", id}, {"gameID", zv::common()->get("gameID")}, {"score", 123}}));
  });
  EXPECT_TRUE(score->flag("success"));
  auto leaders = await("onGetLeaderBoard", [&] {
    api::getLeaderBoard(Table::make({{"songID", id}, {"gameID", zv::common()->get("gameID")}, {"count", 20}}));
  });
  ASSERT_TRUE(leaders->flag("success"));
  EXPECT_GE(leaders->sub("response")->length(), 1u);

  auto genres = await("onGetGenres", [] { api::getGenres(); });
  EXPECT_TRUE(genres->flag("success"));
}

// A token the service no longer knows (its lifetime ended, or the service restarted): the
// score is still posted, under a fresh token.
TEST_F(StandIn, AScorePostedWithALostTokenStillArrives) {
  const auto& settings = zv::config::settings();
  await("onAuthToken", [&] { api::authEn(Table::make({{"apiToken", "Basic " + settings.clientCredential}})); });
  auto in = await("onLoggedIn", [] { api::login(Table::make({{"user", "demo@zorvel.test"}, {"pass", "zorvel123"}})); });
  ASSERT_TRUE(in->flag("success"));
  api::curUser()->set("authToken", "0123456789abcdef-forgotten-by-the-service");
  auto score = await("onPostGameScore", [&] {
    api::postGameScore(Table::make({{"songID", 1}, {"gameID", zv::common()->get("gameID")}, {"score", 987654}}));
  });
  EXPECT_TRUE(score->flag("success"));
  EXPECT_NE(api::curUser()->str("authToken"), "0123456789abcdef-forgotten-by-the-service");
  auto leaders = await("onGetLeaderBoard", [&] {
    api::getLeaderBoard(Table::make({{"songID", 1}, {"gameID", zv::common()->get("gameID")}, {"count", 20}}));
  });
  ASSERT_TRUE(leaders->flag("success"));
  bool found = false;
  for (const Value& row : leaders->sub("response")->listPart()) found = found || row.get("max_score").asNumber() == 987654;
  EXPECT_TRUE(found);
}

// Without a valid token the stand-in answers with an error status, which the event reports.
TEST_F(StandIn, RejectedTokenReportsTheStatus) {
  auto tok = await("onAuthToken", [] { api::authEn(Table::make({{"apiToken", "Basic bm8tc3VjaDpjbGllbnQ="}})); });
  EXPECT_FALSE(tok->flag("success"));
  EXPECT_GT(tok->num("errorCode"), 300);
  auto songs = await("onGetGenres", [] { api::getGenres(); });
  EXPECT_FALSE(songs->flag("success"));
  EXPECT_GT(songs->num("errorCode"), 300);
}
#endif
