// The preset generator against a golden file, its data-only reader, refused folders, and the
// button row layout.
#include "mirn2/core/interfaces/button_utils.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include "engine/core/modules.h"
#include "engine/platform/files.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/load.h"
#include "mirn2/core/variables.h"
#include "support/headless.h"
#include "support/log_capture.h"
#include "../../extras/extras_test_util.h"

using namespace mirn::ifc;
using engine::Table;

namespace {
// Writes a w by h picture of one flat colour. The tests look at sizes and file names, so the
// colour has no meaning; on a little-endian machine 0xff00ff00 is opaque green, because RGBA32
// then keeps alpha in the top byte.
void png(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, 0xff00ff00);
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

// The images cover three naming patterns: a single picture, a _sel/_unsel pair and an
// _on/_off/_toggled trio. Widths differ between the patterns (100, 80, 60), so a preset that took
// another button's size would show.
struct Generator : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  extrastest::ScratchDirs dirs;
  void SetUp() override {
    easyIFC();
    std::string f = dirs.res + "/images/buttons/";
    engine::makeDirectory(dirs.res + "/images");
    engine::makeDirectory(f);
    engine::makeDirectory(f + "sub.png");  // a folder, however named, is skipped
    png(f + "ok.png", 100, 50);
    png(f + "go_sel.png", 80, 40);
    png(f + "go_unsel.png", 80, 40);
    png(f + "mute_on.png", 60, 64);
    png(f + "mute_off.png", 60, 64);
    png(f + "mute_toggled.png", 60, 64);
    engine::writeFileAtomic(f + "readme.txt", "not an image");
    // The content is plain text, yet the first test expects a preset block for this file: a .png
    // name is enough to get it listed.
    engine::writeFileAtomic(f + "it's.png", "named with a quote");
  }
};
}  // namespace

TEST_F(Generator, WritesTheGoldenFileAndTheReaderRegistersItsPresets) {
  // Values picked for the writer's edge cases: a string with both kinds of quote, a list mixing
  // integers, a fraction and a numeric string, a key whose space rules out the form params.key,
  // and a function, which cannot be written as data.
  auto base = Table::make({{"labelSize", 20}, {"emboss", true}, {"font", "it's \"bold\""},
                           {"labelColor", Value(Table::list({1, 0.5, "0", 1}))},
                           {"bad key", 1}, {"onPress", Value(engine::fn([] {}))}});
  zvtest::LogCapture log;
  ASSERT_TRUE(generateButtonPresets(Table::make({{"prefix", "ui"}, {"base", Value(base)}})));
  // The quote-named image lands somewhere in the listing; the golden file is the run without it.
  std::string written = extrastest::slurp(dirs.res + "/scripts/presets_gen");
  std::string golden = extrastest::slurp(std::string(ZV_RESOURCE_DIR) + "/tests/mirn2/core/interfaces/data/presets_gen.golden");
  // The block is cut out from the rule line above its title to the blank lines that close it.
  // Searching back from start - 2 begins before the title's own line, and the + 3 takes the three
  // newlines along, so what remains can match the golden file byte for byte.
  auto start = written.find("-- UI__IT'S Button");
  ASSERT_NE(start, std::string::npos) << written;
  auto blockStart = written.rfind("-- =====", start - 2);
  auto blockEnd = written.find("\n\n\n", start) + 3;
  std::string quoteBlock = written.substr(blockStart, blockEnd - blockStart);
  EXPECT_NE(quoteBlock.find("\"ui_it's\""), std::string::npos);
  written.erase(blockStart, blockEnd - blockStart);
  EXPECT_EQ(written, golden);
  EXPECT_TRUE(log.has("base key 'bad key'"));

  ASSERT_TRUE(loadButtonPresets("scripts/presets_gen"));
  auto cat = buttonPresetsCatalog();
  // The prefix is joined to the image name with an underscore and the state suffix is dropped, so
  // go_sel.png and go_unsel.png together make the one preset ui_go.
  auto ok = cat->sub("ui_ok"), go = cat->sub("ui_go"), mute = cat->sub("ui_mute");
  ASSERT_TRUE(ok && go && mute);
  EXPECT_EQ(ok->num("w"), 100);
  EXPECT_EQ(ok->str("unselImgSrc"), "images/buttons/ok.png");
  EXPECT_EQ(ok->str("font"), "it's \"bold\"");
  // List positions count from 1, so get(2) is the 0.5 of the base record's colour.
  EXPECT_EQ(ok->sub("labelColor")->get(2), Value(0.5));
  EXPECT_EQ(go->str("unselImgSrc"), "images/buttons/go_unsel.png");
  EXPECT_EQ(mute->str("selImgSrc"), "images/buttons/mute_on.png");
  EXPECT_EQ(mute->str("toggledImgSrc"), "images/buttons/mute_toggled.png");
  EXPECT_TRUE(mute->get("lockedImgSrc").isNil());
  EXPECT_TRUE(cat->sub("ui_it's")) << "escaped quotes read back";
}

TEST_F(Generator, RefusesClimbingPathsAndFilesItDidNotWrite) {
  zvtest::LogCapture log;
  // Three ways out of the resource folder: a leading "..", a ".." hidden behind a valid folder,
  // and an absolute path. The second would end up as x in the scratch root, which is why that file
  // is looked for afterwards.
  for (auto bad : {Table::make({{"images", "../images/"}}), Table::make({{"saveFile", "scripts/../../x"}}),
                   Table::make({{"images", "/etc/"}})}) {
    EXPECT_FALSE(generateButtonPresets(bad));
  }
  EXPECT_FALSE(engine::isRegularFile(dirs.root + "/x"));

  ASSERT_TRUE(generateButtonPresets(Table::make({{"saveFile", "scripts/gen"}})));
  std::string text = extrastest::slurp(dirs.res + "/scripts/gen");
  // One line for each thing a data-only reader must refuse: a call, arithmetic, a call used as a
  // value, a preset name built by concatenation, and a string that is not closed.
  const char* tampered[] = {"os.execute('rm -rf /')\n", "params.w = 1 + 1\n", "params.w = loadstring('x')()\n",
                            "mgr:addButtonPreset( \"evil\" .. x, params )\n", "params.labelText = 'open\n"};
  for (const char* line : tampered) {
    SCOPED_TRACE(line);
    auto at = text.find("params.w");
    // The line goes in before the first params.w, so valid statements surround it. The unchanged
    // catalogue count then shows that one bad line rejects the whole file, including the presets
    // that are well formed.
    engine::writeFileAtomic(dirs.res + "/scripts/bad", text.substr(0, at) + line + text.substr(at));
    size_t before = buttonPresetsCatalog()->count();
    EXPECT_FALSE(loadButtonPresets("scripts/bad"));
    EXPECT_EQ(buttonPresetsCatalog()->count(), before) << "nothing registered";
  }
  EXPECT_TRUE(log.has("is not a statement the generator writes"));
}

// On a screen that draws the "@2x" files the presets still take the images' content size, as an
// image made from the file has it, not the pixels of the file drawn.
TEST(GeneratorSizes, ContentSizeOnTheTabletWhereTheDoubleImagesAreDrawn) {
  engine::DeviceProfile tablet;
  ASSERT_TRUE(engine::findDeviceProfile("tablet", tablet));
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.device = tablet, .render = false}};
  extrastest::ScratchDirs dirs;
  engine::makeDirectories(dirs.res + "/images/buttons");
  png(dirs.res + "/images/buttons/ok.png", 58, 30);
  png(dirs.res + "/images/buttons/ok@2x.png", 116, 60);
  easyIFC();
  ASSERT_TRUE(engine::screen().scaleFactor >= 2) << "the tablet draws the @2x files";
  Value gen = easyIFC()->get("generateButtonPresets");
  ASSERT_TRUE(gen.isFunction());
  // Called as a plain function with the options as first argument, no library table before them.
  // Without a prefix the preset is named after the image alone, "ok".
  gen(Value(Table::make({{"saveFile", "scripts/tablet_gen"}})));
  std::string text = extrastest::slurp(dirs.res + "/scripts/tablet_gen");
  EXPECT_NE(text.find("params.w = 58\nparams.h = 30\n"), std::string::npos) << text;
  ASSERT_TRUE(loadButtonPresets("scripts/tablet_gen"));
  EXPECT_EQ(buttonPresetsCatalog()->sub("ok")->num("w"), 58);
}

TEST(PositionButtons, EvenGapsCentredOnTheScreen) {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  easyIFC();
  mirn::computeVariables();
  std::vector<GroupRef> bs;
  // Three buttons 100 wide on a 640 wide screen leave 340, shared by four gaps of 85, so
  // neighbouring centres lie 100 + 85 = 185 apart.
  for (int i = 0; i < 3; ++i) bs.push_back(presetPush(nullptr, "default", 0, 100, 100, 40, "b"));
  positionButtons(bs);
  EXPECT_DOUBLE_EQ(bs[0]->x(), mirn::centerX - 185);
  EXPECT_DOUBLE_EQ(bs[1]->x(), mirn::centerX);
  EXPECT_DOUBLE_EQ(bs[2]->x(), mirn::centerX + 185);
  EXPECT_DOUBLE_EQ(bs[2]->get("x0").asNumber(), mirn::centerX + 185) << "start position reset";

  // With a params record the button travels instead of jumping. The record starts empty and
  // afterwards holds time = 500, so the default is written into the caller's table; 600 ms is
  // enough to pass the end of the move.
  std::vector<GroupRef> one = {bs[0]};
  auto params = Table::make();
  positionButtons(one, -1, params);
  app.advance(600);
  EXPECT_NEAR(bs[0]->x(), mirn::centerX, 1e-9);
  EXPECT_EQ(params->num("time"), 500) << "the caller's record keeps the keys";
  positionButtons({});

  // By name: a list of buttons, and a spacing taken only as a number.
  Value byName = engine::require("mirn2/core/interfaces/button_utils").get("positionButtons");
  auto list = Table::list({Value(bs[0]), Value(bs[1]), Value(bs[2])});
  // A spacing of 20 puts the centres 100 + 20 = 120 apart.
  byName(Value(list), 20);
  EXPECT_DOUBLE_EQ(bs[0]->x(), mirn::centerX - 120);
  byName(Value(list), "20");
  EXPECT_DOUBLE_EQ(bs[0]->x(), mirn::centerX - 185) << "a spacing in text is none";
}
