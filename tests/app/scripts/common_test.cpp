// The shared state's fields at load, the settings behind the service URL, and the platform
// collision calculator.
#include "scripts/common.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "config.h"
#include "engine/platform/files.h"
#include "engine/core/modules.h"
#include "mirn2/core/cc.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/variables.h"
#include "scripts/myCC.h"
#include "scripts/responses.h"
#include "engine/core/log.h"
#include "support/headless.h"

using namespace engine;

namespace {
engine::DeviceProfile profile(const std::string& name) {
  engine::DeviceProfile p;
  EXPECT_TRUE(engine::findDeviceProfile(name, p)) << name;
  return p;
}
}  // namespace

TEST(Common, FieldsAtLoad) {
  zvtest::HeadlessApp app{{.render = false}};
  mirn::computeVariables();
  TableRef c = zv::common();
  std::vector<std::pair<const char*, Value>> expected = {
      {"serverWorksEn", true},
      {"zorvelAPIEn", true},
      {"enableResumeLogic", true},
      {"enableSkipButton", false},  // the desktop is not iOS
      {"allowSplashTouch", false},
      {"useAddPointAPI", false},
      {"debug_onBackFakesOnGameOver", false},
      {"noAccountMode", false},
      {"gameID", 7},
      {"leaderboardCount", 20},
      {"rocketSpeed", 500},
      {"autoRemoveRule", true},
      {"removeDuration", 10000},
      {"maxRows", 5},
      {"minLen", 2},
      {"sfxChannelStart", 5},
      {"currentLyrics", "Support your favorite artists register with Zorvel today"},
      {"backBInset", 20},
      {"lineStrokeWidth", 2},
      {"score", 0},
      {"gameIsRunning", false},
      {"ignoreOnSongComplete", false},
  };
  for (auto& [k, v] : expected) EXPECT_EQ(c->get(k), v) << k;
  for (const char* unset :
       {"gameIsPaused", "inPlay", "playMusicFunc", "curSongID", "curSong", "currentSongFileName",
        "leaderBoardResponseMode", "genres_details", "sign_up", "readTNC", "supplyCreds", "account", "curAccount"})
    EXPECT_TRUE(c->get(unset).isNil()) << unset;

  TableRef colors = c->sub("colors");
  ASSERT_TRUE(colors);
  EXPECT_EQ(colors->count(), 7u);
  auto red1 = mirn::rgba(colors->get("red1"));
  EXPECT_NEAR(red1[0], 0xee / 255.0, 1e-9);
  EXPECT_NEAR(red1[1], 0x52 / 255.0, 1e-9);
  EXPECT_NEAR(red1[2], 0x3d / 255.0, 1e-9);
  EXPECT_EQ(red1[3], 1);
  auto grey2 = mirn::rgba(colors->get("grey2"));
  EXPECT_NEAR(grey2[0], 0x51 / 255.0, 1e-9);
  // One table for the whole run.
  EXPECT_EQ(zv::common(), c);
}

TEST(Common, EightRowsOnAnIPhoneX) {
  zvtest::HeadlessApp app{{.device = profile("notch-phone"), .render = false}};
  mirn::computeVariables();
  ASSERT_TRUE(mirn::oniPhoneX);
  EXPECT_EQ(zv::common()->num("maxRows"), 8);
}

// The base URL follows productionMode at the shared state's load and not afterwards.
TEST(Common, EndpointChosenOnceAtLoad) {
  zvtest::HeadlessApp app{{.render = false}};
  ::unsetenv("ZORVEL_BASE_URL");
  ::setenv("ZORVEL_PRODUCTION_URL", "https://live.example.org/", 1);
  ::setenv("ZORVEL_SANDBOX_URL", "https://sandbox.example.org", 1);
  zv::config::reloadSettings();
  zv::productionMode = true;
  EXPECT_EQ(zv::common()->str("endpointURL"), "https://live.example.org/");
  zv::productionMode = false;
  EXPECT_EQ(zv::common()->str("endpointURL"), "https://live.example.org/");
  engine::unrequire("scripts/common");
  EXPECT_EQ(zv::common()->str("endpointURL"), "https://sandbox.example.org/");  // the slash is added
}

// Credential-supply mode takes its test accounts from the settings; production mode has none.
TEST(Common, CredentialSupplyMode) {
  zvtest::HeadlessApp app{{.render = false}};
  ::setenv("ZORVEL_TEST_ACCOUNTS", R"([{"user":"t1@x.org","pass":"p1"},{"user":"t2@x.org","pass":"p2"}])", 1);
  zv::config::reloadSettings();
  zv::supplyCreds = true;
  zv::productionMode = true;
  EXPECT_TRUE(zv::common()->get("account").isNil());
  engine::unrequire("scripts/common");
  zv::productionMode = false;
  TableRef c = zv::common();
  EXPECT_EQ(c->get("supplyCreds"), Value(true));
  EXPECT_EQ(c->num("curAccount"), 1);
  ASSERT_TRUE(c->sub("account"));
  EXPECT_EQ(c->sub("account")->get(2).get("user").asString(), "t2@x.org");
}

// Defaults, then the settings file, then the environment.
TEST(Config, SettingsLayers) {
  zvtest::HeadlessApp app{{.render = false}};
  for (const char* v : {"ZORVEL_BASE_URL", "ZORVEL_SANDBOX_URL", "ZORVEL_PRODUCTION_URL", "ZORVEL_CLIENT_ID",
                        "ZORVEL_CLIENT_SECRET", "ZORVEL_CLIENT_CREDENTIAL", "ZORVEL_CA_FILE", "ZORVEL_SETTINGS"})
    ::unsetenv(v);
  auto s = zv::config::reloadSettings();
  EXPECT_TRUE(s.clientCredential.empty());  // no credential is built in
  EXPECT_TRUE(s.caFile.empty());
  EXPECT_EQ(zv::config::baseURL(true).back(), '/');

  std::string file = pathFor("zorvelia-settings.json", Dir::Documents);
  ASSERT_TRUE(
      writeFileAtomic(file, R"({"productionURL":"https://p.example.org/api","clientId":"zorvel-demo",)"
                            R"("clientSecret":"Kp4vX9mQ2tR7wLz","caFile":"/etc/zv-ca.pem","packageId":"org.x.game"})"));
  s = zv::config::reloadSettings();
  EXPECT_EQ(zv::config::baseURL(true), "https://p.example.org/api/");
  EXPECT_EQ(s.clientCredential, "em9ydmVsLWRlbW86S3A0dlg5bVEydFI3d0x6");  // Base64 of id ":" secret
  EXPECT_EQ(s.clientCredential.size(), 36u);
  EXPECT_EQ(s.caFile, "/etc/zv-ca.pem");
  EXPECT_EQ(zv::config::metadata().packageId, "org.x.game");

  ::setenv("ZORVEL_BASE_URL", "http://127.0.0.1:9/", 1);
  ::setenv("ZORVEL_CLIENT_CREDENTIAL", "QUJD", 1);
  s = zv::config::reloadSettings();
  EXPECT_EQ(zv::config::baseURL(true), "http://127.0.0.1:9/");
  EXPECT_EQ(zv::config::baseURL(false), "http://127.0.0.1:9/");
  EXPECT_EQ(s.clientCredential, "QUJD");

  // A settings file that is not a JSON object is reported and ignored.
  ::unsetenv("ZORVEL_BASE_URL");
  ASSERT_TRUE(writeFileAtomic(file, "[1,2"));
  std::vector<std::string> lines;
  auto old = setPrintHandler([&](const std::string& l) { lines.push_back(l); });
  s = zv::config::reloadSettings();
  setPrintHandler(old);
  EXPECT_EQ(s.productionURL, zv::config::Settings{}.productionURL);
  EXPECT_FALSE(lines.empty());
}

TEST(Config, EngineConfigurationAndMetadata) {
  auto c = zv::config::content();
  EXPECT_EQ(c.width, 640);
  EXPECT_EQ(c.height, 960);
  EXPECT_EQ(c.scale, "letterbox");
  EXPECT_EQ(c.fps, 30);
  EXPECT_EQ(c.imageSuffix, "@2x");
  EXPECT_EQ(c.imageSuffixScale, 2);
  auto m = zv::config::metadata();
  EXPECT_EQ(m.appName, "Zorvelia");
  EXPECT_EQ(m.version, "1.24");
  EXPECT_EQ(m.mode, "release");
}

TEST(MyCC, PlayerCollidesWithTheOthersOnly) {
  mirn::cc::Calculator calc(zv::myCC::calculator());
  EXPECT_EQ(calc.knownCount(), 6);
  int player = *calc.getCategoryBits("player");
  for (const char* other : {"wall", "trigger", "coin", "gate", "platform"}) {
    EXPECT_TRUE(*calc.getMaskBits("player") & *calc.getCategoryBits(other)) << other;
    EXPECT_EQ(*calc.getMaskBits(other), player) << other;
  }
}

TEST(Responses, CheckCode) {
  struct Case {
    double status;
    bool error;
  } cases[] = {{200, false}, {204, false}, {300, false}, {301, true}, {404, true}, {500, true}, {-1, false}};
  for (auto& c : cases) {
    auto r = zv::responses::checkCode(Table::make({{"status", c.status}, {"url", "http://h/p"}}));
    EXPECT_EQ(r.isError, c.error) << c.status;
    EXPECT_EQ(r.status, c.status);
  }
  std::vector<std::string> lines;
  auto old = setPrintHandler([&](const std::string& l) { lines.push_back(l); });
  zv::responses::checkCode(Table::make({{"status", 200}, {"url", "http://h/ok"}}), true);
  EXPECT_TRUE(lines.empty());
  zv::responses::checkCode(
      Table::make({{"status", 404}, {"url", "http://h/f.mp3?signature=abc"}, {"response", "not here"}}), true);
  setPrintHandler(old);
  std::string all;
  for (auto& l : lines) all += l + "|";
  EXPECT_NE(all.find("\n\nERROR! - Error Code: 404"), std::string::npos) << all;
  EXPECT_NE(all.find("http://h/f.mp3"), std::string::npos) << all;
  EXPECT_EQ(all.find("signature=abc"), std::string::npos) << all;
  EXPECT_NE(all.find("not here"), std::string::npos) << all;
}
