// The default presets. The game font is read once, when the module loads, so a font set after
// the kit started does not reach them.
#include "mirn2/core/interfaces/presets/default/presets.h"

#include "engine/display/display.h"
#include "engine/core/modules.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/loadMIRN.h"

namespace mirn::ifc {

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
Value list(std::initializer_list<Value> v) { return Value(Table::list(v)); }
// Plain concatenation, so the folder constant must keep its trailing slash.
std::string img(const char* file) { return std::string(kDefaultPresetImages) + file; }

// An icon preset: one image for both states, pressed look shifted by {1, 2}.
TableRef icon(double w, double h, const char* unsel, const char* sel = nullptr) {
  // Without a second file name the pressed state reuses the first image, and touchOffset is then
  // the only difference between the two states in this record.
  return Table::make({{"w", w}, {"h", h}, {"unselImgSrc", img(unsel)}, {"selImgSrc", img(sel ? sel : unsel)},
                      {"touchOffset", list({1, 2})}});
}
}  // namespace

// Kept by hand beside registerDefaultPresets, which does not read it. A preset added, renamed or
// moved there needs the same change here, or the names and their order no longer match the
// registrations.
const std::vector<std::string>& defaultPresetNames() {
  static const std::vector<std::string> names = {
      "default",        "default_edgeless", "default_edgeless2", "default_check",   "default_check2",
      "default_radio",  "default_slider",   "default_qx",        "default_tessel",  "default_tessel2",
      "default_play",   "default_pause",    "default_back",      "default_sound",   "default_event",
      "default_rate",   "default_share",    "default_url",       "default_buy",     "default_twitter",
      "default_facebook", "default_home",   "default_achievements", "default_leaderboard", "default_noads",
      "default_options"};
  return names;
}

// The font is resolved once per call and stored in the records that carry a labelFont: "default"
// and the two edgeless ones. Calling this again after the game font changes builds those records
// with the new font.
void registerDefaultPresets() {
  Value font = kit()->get("__gameFont");
  // Falls back to the bold system font, whereas quickLabel falls back to the regular one.
  if (font.isNil()) font = Value(engine::kSystemFontBold);

  // Uses no images: the states differ by fill, grey 0.25 at rest and the lighter 0.5 when
  // selected, inside a half-transparent white outline.
  addButtonPreset("default", Table::make({{"labelColor", list({1, 1, 1, 1})}, {"labelSize", 16}, {"labelFont", font},
                                          {"labelOffset", list({0, 1})},
                                          {"unselRectFillColor", list({0.25, 0.25, 0.25, 1})},
                                          {"selRectFillColor", list({0.5, 0.5, 0.5, 1})}, {"strokeWidth", 1},
                                          {"strokeColor", list({1, 1, 1, 0.5})}, {"emboss", false}}));
  // Both fills have alpha 0 and the stroke width is 0, so neither state shows a rectangle and only
  // the label is seen. Each call makes a new table, so adding touchOffset to one preset does not
  // touch the other.
  auto edgeless = [&](bool offset) {
    auto t = Table::make({{"labelColor", list({1, 1, 1, 1})}, {"labelSize", 24}, {"labelFont", font},
                          {"labelOffset", list({0, -1})}, {"unselRectFillColor", list({0.25, 0.25, 0.25, 0})},
                          {"selRectFillColor", list({0.25, 0.25, 0.25, 0})}, {"strokeWidth", 0}, {"emboss", false}});
    // The key is left out, not set to zero, when no offset is wanted, so "default_edgeless2" has
    // no touchOffset at all.
    if (offset) t->set("touchOffset", list({1, 2}));
    return t;
  };
  addButtonPreset("default_edgeless", edgeless(true));
  addButtonPreset("default_edgeless2", edgeless(false));
  // The two check presets share every setting except their image pair, so a change in the loop
  // body affects both.
  for (auto [name, unsel, sel] : {std::tuple{"default_check", "check.png", "checkOver.png"},
                                  std::tuple{"default_check2", "check2.png", "checkOver2.png"}})
    addButtonPreset(name, Table::make({{"unselImgSrc", img(unsel)}, {"selImgSrc", img(sel)}, {"strokeWidth", 1},
                                       {"strokeColor", list({1, 1, 1, 0.5})}, {"labelOffset", list({0, 35})}}));
  // Has the check presets' label offset but no visible outline: the stroke width is 0 and its
  // colour fully transparent.
  addButtonPreset("default_radio", Table::make({{"unselImgSrc", img("radio.png")}, {"selImgSrc", img("radioOver.png")},
                                                {"strokeWidth", 0}, {"strokeColor", list({0, 0, 0, 0})},
                                                {"labelOffset", list({0, 35})}}));
  // Carries two image pairs, one for the track and one for the knob, each with a normal and a
  // selected version. Replacing the artwork means keeping all four files consistent.
  addButtonPreset("default_slider",
                  Table::make({{"unselImgSrc", img("trackHoriz.png")}, {"selImgSrc", img("trackHorizOver.png")},
                               {"unselKnobImg", img("thumbHoriz.png")}, {"selKnobImg", img("thumbHorizOver.png")},
                               {"kw", 29}, {"kh", 19}, {"strokeWidth", 0}, {"strokeColor", list({0, 0, 0, 0})}}));
  addButtonPreset("default_qx", icon(144, 144, "qx.png"));
  // The one icon here that is not square, 108 by 150; its width and height are given separately
  // for that reason.
  addButtonPreset("default_tessel", icon(108, 150, "Built_with_Tessel_SM.png"));
  addButtonPreset("default_tessel2", icon(144, 144, "tessel.png"));
  addButtonPreset("default_play", icon(100, 100, "play.png"));
  addButtonPreset("default_pause", icon(128, 128, "pause.png"));
  addButtonPreset("default_back", icon(100, 100, "arrowLeft.png"));
  // The only icon call with two files: "soundOn.png" is the unselected look and "soundOff.png" the
  // selected one, so the selected state stands for sound off.
  addButtonPreset("default_sound", icon(100, 100, "soundOn.png", "soundOff.png"));
  // The file name does not follow the preset name here, nor for "default_back", "default_buy" and
  // "default_options"; look up the image in the call before replacing it.
  addButtonPreset("default_event", icon(100, 100, "arrowUp.png"));
  addButtonPreset("default_rate", icon(100, 100, "rate.png"));
  addButtonPreset("default_share", icon(100, 100, "share.png"));
  addButtonPreset("default_url", icon(100, 100, "url.png"));
  addButtonPreset("default_buy", icon(100, 100, "question.png"));
  addButtonPreset("default_twitter", icon(100, 100, "twitter.png"));
  addButtonPreset("default_facebook", icon(100, 100, "facebook.png"));
  addButtonPreset("default_home", icon(100, 100, "home.png"));
  addButtonPreset("default_achievements", icon(100, 100, "achievements.png"));
  addButtonPreset("default_leaderboard", icon(100, 100, "leaderboard.png"));
  addButtonPreset("default_noads", icon(100, 100, "noads.png"));
  addButtonPreset("default_options", icon(100, 100, "settings.png"));
}

namespace {
// Registration of the presets happens inside the callback, when the module is loaded, not when
// this constant is initialised. The interface loader requires this module after its member
// modules, the button library among them. The module has no members to offer, so its value is just
// true.
const bool reg = engine::registerModule("mirn2/core/interfaces/presets/default/presets", [] {
  registerDefaultPresets();
  return Value(true);
});
}  // namespace

}  // namespace mirn::ifc
