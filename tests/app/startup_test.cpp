// App start-up: persisted defaults and resets, the master volume from soundEn, physics without
// gravity, the temporary purge at start and exit (and its refusals), the splash, and the token
// on the next frame only when the service is switched on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config.h"
#include "engine/platform/audio.h"
#include "engine/core/events.h"
#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/platform/http.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "engine/ui/scene.h"
#include "mirn2/extras/persist.h"
#include "scripts/common.h"
#include "scripts/main.h"
#include "scripts/presets.h"
#include "scripts/serverWorks.h"
#include "support/headless.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing listens on the base URL: a token request fails without reaching anything.
    ::setenv("ZORVEL_BASE_URL", "http://127.0.0.1:9/", 1);
    zv::config::reloadSettings();
    audio::init();
  }
  void TearDown() override { audio::shutdown(); }
  zv::BuildSwitches dev() {
    zv::BuildSwitches s;
    s.productionMode = false;  // keep the diagnostics
    return s;
  }
  std::string docs(const std::string& name) { return app.documentsDir() + "/" + name; }
  std::string temp(const std::string& name) { return app.temporaryDir() + "/" + name; }

  zvtest::HeadlessApp app{{.render = false}};
};

}  // namespace

TEST_F(Startup, FirstStartDefaultsPurgeAndSplash) {
  ASSERT_TRUE(writeFileAtomic(temp("old-song.mp3"), "x"));
  ASSERT_TRUE(writeFileAtomic(temp("old-photo.png"), "x"));
  ASSERT_TRUE(zv::appMain(dev()));
  EXPECT_FALSE(zv::appMain(dev()));  // once only

  EXPECT_FALSE(fileExists(temp("old-song.mp3")));
  EXPECT_FALSE(fileExists(temp("old-photo.png")));
  EXPECT_TRUE(isDirectory(app.temporaryDir()));

  namespace persist = mirn::persist;
  EXPECT_EQ(persist::get("settings.json", "rememberMe"), Value(true));
  EXPECT_EQ(persist::get("settings.json", "soundEn"), Value(true));
  EXPECT_EQ(persist::get("settings.json", "showedInstr"), Value(false));
  Value songs = persist::get("mySongs.json", "mySongs");
  ASSERT_TRUE(songs.isTable());
  EXPECT_EQ(songs.table()->count(), 0u);
  EXPECT_EQ(audio::getVolume(0), 1);

  ASSERT_TRUE(physics::isStarted());
  double gx = 1, gy = 1;
  physics::getGravity(gx, gy);
  EXPECT_EQ(gx, 0);
  EXPECT_EQ(gy, 0);
  EXPECT_EQ(zv::fontN, "pts55f.ttf");
  EXPECT_EQ(zv::fontB, "pts75f.ttf");
  EXPECT_TRUE(moduleLoaded("scripts/serverWorks"));
  EXPECT_TRUE(moduleLoaded("scripts/busy"));
  // The kit's behaviour registry is loaded and removes every object of the app from now on.
  EXPECT_TRUE(moduleLoaded("mirn2/extras/behaviors"));

  // The splash was asked for at once (the screen may not be built yet); the token request goes
  // out on the next frame, not inside start-up.
  EXPECT_EQ(http::pendingRequests(), 0u);
  if (scene::sceneKnown("scenes/splash")) { EXPECT_EQ(scene::getSceneName("current"), "scenes/splash"); }
  advance(50);
  EXPECT_EQ(http::pendingRequests(), 1u);

  // Files downloaded during the run go at exit.
  ASSERT_TRUE(writeFileAtomic(temp("song.mp3"), "x"));
  systemEvent("applicationExit");
  EXPECT_FALSE(fileExists(temp("song.mp3")));
}

TEST_F(Startup, EveryStartEmptiesSongInfoResetsShowedInstrAndHonoursMute) {
  ASSERT_TRUE(writeFileAtomic(docs("songInfo.json"), R"({"1":{"song_id":1},"defaults":{}})"));
  ASSERT_TRUE(writeFileAtomic(docs("settings.json"), R"({"soundEn":false,"showedInstr":true,"rememberMe":false,"defaults":{}})"));
  ASSERT_TRUE(zv::appMain(dev()));
  namespace persist = mirn::persist;
  EXPECT_TRUE(persist::get("songInfo.json", "1").isNil());
  EXPECT_EQ(persist::get("settings.json", "showedInstr"), Value(false));
  EXPECT_EQ(persist::get("settings.json", "soundEn"), Value(false));
  EXPECT_EQ(persist::get("settings.json", "rememberMe"), Value(false));
  EXPECT_EQ(audio::getVolume(0), 0);
}

TEST_F(Startup, ServiceSwitchedOffMakesNoRequest) {
  require("scripts/common");
  zv::common()->set("serverWorksEn", false);
  ASSERT_TRUE(zv::appMain(dev()));
  advance(3000);
  EXPECT_EQ(http::pendingRequests(), 0u);
  EXPECT_TRUE(zv::serverWorks::isFirstAuth());
}

// Production mode silences every diagnostic line.
TEST_F(Startup, ProductionModeSilencesDiagnostics) {
  ASSERT_TRUE(zv::appMain());
  EXPECT_TRUE(zv::productionMode);
  EXPECT_FALSE(zv::supplyCreds);
  EXPECT_FALSE(static_cast<bool>(printHandler()));
}

// The purge empties only the app's own temporary folder.
TEST_F(Startup, PurgeRefusesEveryFolderButTheAppsOwn) {
  ASSERT_TRUE(zv::appMain(dev()));
  fs::path foreign = fs::path(app.documentsDir()).parent_path() / "foreign";
  fs::create_directories(foreign);
  ASSERT_TRUE(writeFileAtomic((foreign / "keep.txt").string(), "mine"));
  EXPECT_FALSE(zv::emptyTemporary(foreign.string()));
  EXPECT_FALSE(zv::emptyTemporary(app.documentsDir()));
  EXPECT_FALSE(zv::emptyTemporary(""));
  EXPECT_TRUE(fileExists((foreign / "keep.txt").string()));

  // A link to the temporary folder is not the folder.
  fs::path link = foreign / "link";
  fs::create_directory_symlink(app.temporaryDir(), link);
  ASSERT_TRUE(writeFileAtomic(temp("a.png"), "x"));
  EXPECT_FALSE(zv::emptyTemporary(link.string()));
  EXPECT_TRUE(fileExists(temp("a.png")));

  // The own folder: its entries go, also with a trailing separator; a sub-folder is reported
  // and kept, the folder itself stays.
  fs::create_directories(temp("sub"));
  EXPECT_TRUE(zv::emptyTemporary(app.temporaryDir() + "/"));
  EXPECT_FALSE(fileExists(temp("a.png")));
  EXPECT_TRUE(isDirectory(app.temporaryDir()));
}

// When the app's temporary folder is set to a shared one (here the home folder), nothing in it
// is ever removed.
TEST(StartupPurge, RefusesWhenTheTemporaryFolderIsAShared) {
  zvtest::HeadlessApp app{{.render = false}};
  fs::path home = fs::path(app.documentsDir()).parent_path() / "home";
  fs::create_directories(home);
  ASSERT_TRUE(writeFileAtomic((home / ".profile").string(), "keep"));
  ::setenv("HOME", home.string().c_str(), 1);
  setDirectories("", "", home.string());
  EXPECT_FALSE(zv::emptyTemporary(home.string()));
  EXPECT_TRUE(fileExists((home / ".profile").string()));
}

// The presets reach the kit's button catalogue with their pictures.
TEST_F(Startup, PresetsAreRegisteredWithTheirArt) {
  auto table = zv::presets::table();
  ASSERT_EQ(table.size(), 15u);
  for (const auto& p : table) {
    EXPECT_TRUE(isRegularFile(std::string(ZV_RESOURCE_DIR) + "/" + p.unselImgSrc)) << p.name;
    EXPECT_TRUE(isRegularFile(std::string(ZV_RESOURCE_DIR) + "/" + p.selImgSrc)) << p.name;
  }
  if (!moduleKnown("mirn2/core/interfaces/buttons")) GTEST_SKIP() << "the kit's button library is not in this build";
  ASSERT_TRUE(zv::appMain(dev()));
  Value buttons = require("mirn2/core/interfaces/buttons");
  Value catalog = buttons.get("buttonPresetsCatalog");
  if (catalog.isFunction()) catalog = catalog(buttons);
  ASSERT_TRUE(catalog.isTable());
  for (const auto& p : table) {
    Value rec = catalog.get(p.name);
    ASSERT_TRUE(rec.isTable()) << p.name;
    EXPECT_EQ(rec.get("unselImgSrc"), Value(p.unselImgSrc));
    EXPECT_EQ(rec.get("selImgSrc"), Value(p.selImgSrc));
    EXPECT_EQ(rec.get("touchOffset").get(1), Value(p.offsetX));
  }
  EXPECT_EQ(catalog.get("zorvel_signup").get("labelFont"), Value("pts75f.ttf"));
  EXPECT_EQ(catalog.get("zorvel_signup").get("labelSize"), Value(32));
  EXPECT_EQ(catalog.get("zorvel_genre").get("labelFont"), Value("pts55f.ttf"));
}
