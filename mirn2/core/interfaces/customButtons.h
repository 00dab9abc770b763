// Special-purpose buttons: preset buttons that do one common job when released (change scene,
// go back, switch an audio setting, post an event, open a link, open the store's rating page,
// or only report a share or buy tap). Module "mirn2/core/interfaces/customButtons"; attach()
// copies the builders into the button library, which does so when it loads.
//
//   mirn::ifc::presetNavButton(view, "default", 320, 800, 200, 60, "Play", {},
//                              Table::make({{"toScene", "scenes.play"}}));
//   mirn::ifc::presetAudioButton(view, "default_sound", 580, 60, 80, 80, "", {});  // "soundEn"
//
// Every builder takes the preset builders' arguments, runs its own action and then the
// caller's callback (with the same event), and answers true whatever that callback says.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::ifc {

using engine::GroupRef;
using engine::TableRef;
using engine::Value;

#define MIRN_CUSTOM_BUTTON(name)                                                                            \
  GroupRef name(const GroupRef& parentGroup, const Value& presetName, const Value& x, const Value& y,        \
                const Value& w, const Value& h, const Value& labelText, const Value& callback = {},       \
                const TableRef& overrideParams = nullptr)
MIRN_CUSTOM_BUTTON(presetNavButton);
MIRN_CUSTOM_BUTTON(presetBackButton);
MIRN_CUSTOM_BUTTON(presetAudioButton);
MIRN_CUSTOM_BUTTON(presetEventButton);
MIRN_CUSTOM_BUTTON(presetShareButton);
MIRN_CUSTOM_BUTTON(presetBuyButton);
MIRN_CUSTOM_BUTTON(presetURLButton);
MIRN_CUSTOM_BUTTON(presetRateButton);
#undef MIRN_CUSTOM_BUTTON

namespace customButtons {
// Copies the builders' by-name forms into the button library's table.
void attach(const TableRef& buttonLib);
}  // namespace customButtons

}  // namespace mirn::ifc
