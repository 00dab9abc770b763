// The files panel on scratch folders: the rows each system shows, and its make, move and
// remove buttons pressed by taps on the real file system.
#include "mirn2/extras/files/QXFiles_tests.h"

#include <gtest/gtest.h>

#include "engine/ui/input.h"
#include "engine/core/modules.h"
#include "mirn2/core/interfaces/load.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files/QXFiles_util.h"
#include "support/headless.h"
#include "../extras_test_util.h"

namespace tests = mirn::files::tests;
namespace util = mirn::files::util;
namespace input = engine::input;

namespace {
// Drives the files panel by simulated taps and checks the outcome on disk. SetUp computes the
// screen values, then loads the files module again so that its roots point into this test's
// scratch folders. The tests draw rows into a group, and press turns a row's top edge and a button
// index into a tap. foldersTest returns the bottom edge of what it drew, from which the file rows
// are then placed.
struct Panel : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  extrastest::ScratchDirs dirs;
  void SetUp() override {
    mirn::computeVariables();
    mirn::ifc::easyIFC();
    engine::unrequire("mirn2/extras/files");  // its roots are computed at load: these folders'
    engine::require("mirn2/extras/files");
  }
  // The wide row buttons in a group, top to bottom.
  static int rows(const engine::GroupRef& g) {
    // A row is known by its width alone, so other children of the group are not counted.
    int n = 0;
    for (auto& c : g->children())
      if (c->get("w").asNumber(0) == mirn::fullw - 10) ++n;
    return n;
  }
  // The small action buttons of the row at rowY: make, remove, move, copy.
  static void press(double rowY, int which) {
    // The buttons stand 100 apart, measured from the row's right edge: which 0 (make) is tapped
    // 350 left of it, which 3 (copy) 50 left of it.
    double right = mirn::centerX + (mirn::fullw - 10) / 2;
    input::tap(right - 350 + 100 * which, rowY + 15);
  }
};
}  // namespace

TEST_F(Panel, RowsShownPerSystemAndTheLastBottomEdge) {
  auto g = engine::newGroup();
  double bottom = tests::folderRoots(g, 10);
  EXPECT_EQ(rows(g), 4) << "documents, resource, My Documents, Desktop on the simulator";
  // Rows follow each other every 65 and the last is 60 high: starting at 10, the fourth begins at
  // 205 and ends at 265.
  EXPECT_DOUBLE_EQ(bottom, 10 + 3 * 65 + 60);

  engine::DeviceProfile d;
  ASSERT_TRUE(engine::findDeviceProfile("android", d));
  d.environment = "device";
  engine::setSystem(engine::ContentConfig{}, d);
  mirn::computeVariables();
  auto a = engine::newGroup();
  EXPECT_DOUBLE_EQ(tests::foldersTest(a, 0), 60);
  EXPECT_EQ(rows(a), 1) << "on an Android device only the documents row";
}

TEST_F(Panel, FolderThenFileRowsWorkOnTheSameFolderAndMoveComesBack) {
  auto g = engine::newGroup();
  double y = tests::foldersTest(g, 0);
  const std::string folder = dirs.docs + "/pinkUnicorns_1";
  press(0, 0);  // make
  EXPECT_TRUE(util::isFolder(folder));
  app.frame();
  press(0, 1);  // remove
  EXPECT_FALSE(util::isFolder(folder));
  press(0, 0);
  press(0, 2);  // move: _1 -> _2
  EXPECT_TRUE(util::isFolder(dirs.docs + "/pinkUnicorns_2"));
  press(0, 2);  // and back
  EXPECT_TRUE(util::isFolder(folder));
  press(0, 3);  // copy
  EXPECT_TRUE(util::isFolder(folder + "_COPY"));

  // The file rows work inside pinkUnicorns_1, so the folder has to be back under that name before
  // they are pressed.
  double filesY = y + 20;
  tests::filesTest(g, filesY);
  press(filesY, 0);
  EXPECT_EQ(extrastest::slurp(folder + "/super1337Coders_1.txt"), "hello");
  press(filesY, 2);
  EXPECT_TRUE(util::isFile(folder + "/super1337Coders_2.txt"));
  press(filesY, 2);
  EXPECT_TRUE(util::isFile(folder + "/super1337Coders_1.txt"));
  press(filesY, 1);
  EXPECT_FALSE(util::exists(folder + "/super1337Coders_1.txt"));
}

TEST_F(Panel, MakeOnTheDesktopRowsWorksInTheUsersFoldersNotAtTheRoot) {
  const std::string home = dirs.root + "/home";
  const char* oldHome = std::getenv("HOME");
  // Copied at once, because the pointer from getenv may not stay valid after setenv.
  std::string keep = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  std::string keepConfig = oldConfig ? oldConfig : "";
  unsetenv("XDG_CONFIG_HOME");
  engine::makeDirectory(home);
  engine::makeDirectory(home + "/Desktop");
  engine::makeDirectory(home + "/Documents");
  engine::unrequire("mirn2/extras/files");
  engine::require("mirn2/extras/files");
  auto g = engine::newGroup();
  tests::foldersTest(g, 0);
  // Rows count from 0, so these two begin at 130 and 195.
  press(2 * 65, 0);  // My Documents: make
  press(3 * 65, 0);  // Desktop: make
  EXPECT_TRUE(util::isFolder(home + "/Documents/pinkUnicorns_1"));
  EXPECT_TRUE(util::isFolder(home + "/Desktop/pinkUnicorns_1"));
  EXPECT_FALSE(util::exists("/pinkUnicorns_1"));
  if (oldHome) setenv("HOME", keep.c_str(), 1);
  else unsetenv("HOME");
  if (oldConfig) setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
  // Loaded once more after the environment is back, so the module's roots no longer name the
  // scratch home.
  engine::unrequire("mirn2/extras/files");
  engine::require("mirn2/extras/files");
}
