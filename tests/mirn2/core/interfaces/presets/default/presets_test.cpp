// The preset catalogue: the default presets and their image files, completed records, builders'
// sizes and overrides, re-registration, and a rendered screen of preset buttons in each state.
#include "mirn2/core/interfaces/presets/default/presets.h"

#include <gtest/gtest.h>

#include "engine/platform/files.h"
#include "engine/ui/input.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/labels.h"
#include "mirn2/core/interfaces/load.h"
#include "support/headless.h"

using namespace mirn::ifc;
using engine::Table;
using engine::Value;
namespace input = engine::input;

namespace {
struct Presets : ::testing::Test {
  zvtest::HeadlessApp app;
  void SetUp() override { easyIFC(); }
};
bool shown(const GroupRef& b, const char* look) {
  Value v = b->get(look);
  return v.isObject() && v.obj()->isVisible();
}
}  // namespace

TEST_F(Presets, EveryDefaultPresetIsRegisteredAndItsImagesExist) {
  auto cat = buttonPresetsCatalog();
  ASSERT_EQ(defaultPresetNames().size(), 26u);
  std::vector<std::string> missing;
  for (auto& name : defaultPresetNames()) {
    auto rec = cat->sub(name);
    ASSERT_TRUE(rec) << name;
    EXPECT_TRUE(rec->sub("embossColor")) << name;
    for (const char* key : {"unselImgSrc", "selImgSrc", "unselKnobImg", "selKnobImg"}) {
      Value src = rec->get(key);
      if (!src.isString()) continue;
      EXPECT_EQ(src.asString().rfind(kDefaultPresetImages, 0), 0u) << name;
      if (!engine::fileExists(engine::pathFor(src.asString(), engine::Dir::Resource))) missing.push_back(src.asString());
    }
  }
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_EQ(cat->sub("default_pause")->num("w"), 128);
  EXPECT_EQ(cat->sub("default_sound")->str("selImgSrc"), std::string(kDefaultPresetImages) + "soundOff.png");
  EXPECT_EQ(cat->sub("default_slider")->num("kw"), 29);
  EXPECT_TRUE(cat->sub("default")->flag("unselRectEn"));
  EXPECT_FALSE(cat->sub("default_check")->flag("unselRectEn"));
  EXPECT_EQ(cat->sub("default_check")->str("labelFont"), engine::kSystemFontBold) << "no game font set";
}

TEST_F(Presets, BuildersTakeThePresetsSizeUnlessTheCallGivesOne) {
  auto d = presetPush(nullptr, Value(), 320, 480);
  EXPECT_EQ(d->get("presetName").asString(), "default");
  EXPECT_EQ(d->get("w").asNumber(), 178);
  EXPECT_EQ(d->get("h").asNumber(), 56);
  EXPECT_EQ(d->get("labelSize").asNumber(), 16);
  auto off = d->get("labelOffset").table();
  EXPECT_EQ(off->get(2).asNumber(), 1);
  EXPECT_EQ(d->get("unselRect").obj()->width(), 178);
  EXPECT_FLOAT_EQ(d->get("unselRect").obj()->fill().color.r, 0.25f);
  EXPECT_FLOAT_EQ(d->get("selRect").obj()->fill().color.r, 0.5f);

  EXPECT_EQ(presetPush(nullptr, "default_play", 0, 0)->get("w").asNumber(), 100);
  auto sized = presetPush(nullptr, "default_play", 0, 0, 60, 40);
  EXPECT_EQ(sized->get("w").asNumber(), 60);
  EXPECT_EQ(sized->get("unselImg").obj()->height(), 40);

  // Two buttons of one preset share no nested table.
  auto a = presetPush(nullptr, "default", 0, 0), b = presetPush(nullptr, "default", 0, 0);
  EXPECT_NE(a->get("labelOffset"), b->get("labelOffset"));
  EXPECT_NE(a->get("labelOffset"), buttonPresetsCatalog()->sub("default")->get("labelOffset"));

  // An unknown preset: only the label, drawn from the call's settings and the defaults.
  auto u = presetPush(nullptr, "no_such_preset", 320, 700, {}, {}, "Lonely");
  EXPECT_TRUE(u->get("unselRect").isNil());
  EXPECT_TRUE(u->get("unselImg").isNil());
  EXPECT_EQ(u->numChildren(), 1);
  EXPECT_EQ(u->get("labelSize").asNumber(), 20);
}

TEST_F(Presets, ReRegisteringReachesOnlyButtonsBuiltAfterwards) {
  addButtonPreset("mine", Table::make({{"unselRectFillColor", Table::list({1, 0, 0})}, {"w", 50}, {"h", 20},
                                       {"labelColor", Table::list({0, 1, 0, 1})}}));
  auto rec = buttonPresetsCatalog()->sub("mine");
  EXPECT_EQ(rec->get("selLabelColor").table()->get(2).asNumber(), 1) << "the label colour serves for both";
  EXPECT_NE(rec->get("selLabelColor"), rec->get("labelColor"));
  EXPECT_EQ(rec->str("buttonType"), "push");
  EXPECT_EQ(rec->str("labelHorizAlign"), "center");
  auto before = presetPush(nullptr, "mine", 0, 0);
  addButtonPreset("mine", Table::make({{"w", 90}}));
  auto after = presetPush(nullptr, "mine", 0, 0);
  EXPECT_EQ(before->get("w").asNumber(), 50);
  EXPECT_EQ(after->get("w").asNumber(), 90);
  // Through easyIFC the catalogue is the same table.
  EXPECT_EQ(easyIFC()->sub("buttonPresetsCatalog")->sub("mine")->num("w"), 90);
}

// One screen of preset buttons: push at rest and held, a toggle off and on, radios selected and
// not, an icon held with its shift, a disabled button; key pixels are read back.
TEST_F(Presets, AScreenOfPresetButtonsInEachState) {
  auto bg = engine::newRect(nullptr, 320, 480, 640, 960);
  bg->setFillColor({0.1f, 0.2f, 0.3f, 1});
  quickLabel(nullptr, "Preset buttons", 320, 40, {}, 32);
  auto rest = presetPush(nullptr, "default", 160, 140, {}, {}, "At rest");
  auto held = presetPush(nullptr, "default", 480, 140, {}, {}, "Held");
  auto off = presetToggle(nullptr, "default_check", 160, 300, 60, 60, "Off");
  auto on = presetToggle(nullptr, "default_check", 480, 300, 60, 60, "On");
  auto radios = engine::newGroup(nullptr);
  auto r1 = presetRadio(radios, "default_radio", 100, 460, 60, 60, "One");
  auto r2 = presetRadio(radios, "default_radio", 320, 460, 60, 60, "Two");
  auto r3 = presetRadio(radios, "default_radio", 540, 460, 60, 60, "Three");
  auto playRest = presetPush(nullptr, "default_play", 160, 640);
  auto playHeld = presetPush(nullptr, "default_play", 480, 640);
  auto disabled = presetPush(nullptr, "default", 320, 840, {}, {}, "Disabled");
  toggle(on, true);
  toggle(r2, true);
  disable(disabled);
  input::touchBegin(480, 140, 21);
  input::touchBegin(480, 640, 22);
  ASSERT_TRUE(pressed(held));
  ASSERT_TRUE(pressed(on));
  ASSERT_EQ(getCurrentRadio(radios), r2);
  app.frame();
  ASSERT_TRUE(app.screenshot(app.tempPath("presets.png")));
  ASSERT_TRUE(app.screenshot(std::string(ZV_BUILD_DIR) + "/preset_buttons.png"));

  auto grey = [](int v) { return std::array<uint8_t, 4>{uint8_t(v), uint8_t(v), uint8_t(v), 255}; };
  // Rectangle looks: 0.25 grey at rest, 0.5 grey held; the disabled one at alpha 0.3 over the
  // background (0.25 * 0.3 + background * 0.7).
  EXPECT_TRUE(zvtest::near(app.pixel(160 - 70, 140 - 20), grey(64)));
  EXPECT_TRUE(zvtest::near(app.pixel(480 - 70, 140 - 20), grey(128)));
  EXPECT_TRUE(zvtest::near(app.pixel(320 - 70, 840 - 20), {uint8_t(64 * 0.3 + 26 * 0.7), uint8_t(64 * 0.3 + 51 * 0.7),
                                                            uint8_t(64 * 0.3 + 77 * 0.7), 255}));
  // Image looks: the pressed icon sits 1 right and 2 down of the resting one; the toggles and
  // radios show different pictures on and off.
  EXPECT_EQ(playHeld->x(), 481);
  EXPECT_EQ(playHeld->y(), 642);
  EXPECT_TRUE(shown(on, "selImg"));
  EXPECT_TRUE(shown(off, "unselImg"));
  EXPECT_TRUE(shown(r2, "selImg"));
  EXPECT_TRUE(shown(r1, "unselImg") && shown(r3, "unselImg"));
  EXPECT_FALSE(zvtest::near(app.pixel(160, 300), app.pixel(480, 300), 30)) << "check box off and on look alike";
  EXPECT_FALSE(zvtest::near(app.pixel(100, 460), app.pixel(320, 460), 30)) << "radio on and off look alike";
  EXPECT_TRUE(zvtest::near(app.pixel(100, 460), app.pixel(540, 460), 4)) << "two unselected radios differ";
  // The background shows between the buttons.
  EXPECT_TRUE(zvtest::near(app.pixel(320, 250), {26, 51, 77, 255}));
  (void)rest;
  (void)playRest;
  input::touchEnd(480, 140, 21);
  input::touchEnd(480, 640, 22);
}
