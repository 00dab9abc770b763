// The kit's button: a display group with one look per state (unselected, selected, toggled,
// locked) and a label, served by one shared touch handler as a push button, a toggle or one of
// a set of radio buttons; plus the preset catalogue and the preset builders that end in
// newButton. Module "mirn2/core/interfaces/buttons"; its members are copied into easyIFC.
//
//   auto play = mirn::ifc::presetPush(view, "default", 320, 480, 200, 60, "Play",
//                                     engine::fn([](const engine::Args&) { start(); return true; }));
//   auto sound = mirn::ifc::presetToggle(view, "default_check", 100, 200, 40, 40, "Sound", onSound);
//   mirn::ifc::toggle(sound, true);           // on, without running onSound
//   auto radios = engine::newGroup(view);     // radios sharing a parent group exclude each other
//   auto easy = mirn::ifc::presetRadio(radios, "default_radio", 100, 300, 40, 40, "Easy", onEasy);
//
// Callbacks (onPress, onRelease, onEvent) get the touch event; each runs only while the ones
// before it in the same event answered true, and the last answer is the handler's: true stops
// the touch at the button, false or nothing lets it through.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"
#include "mirn2/core/extensions/display.h"

namespace engine::audio {
struct Sound;
}

namespace mirn::ifc {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;
using engine::Value;

// ---- buttons -------------------------------------------------------------------------------
// Builds a button from the preset named by params.presetName (merged first) and params. A null
// parent means the stage. `lib` is the table registered as the button's touch listener (its
// `touch` field is the shared handler); null means the button library's own table.
GroupRef newButton(const GroupRef& parentGroup, const TableRef& params, const TableRef& lib = nullptr);

// The shared touch handler (the engine's answer: true stops the touch at the button).
bool touch(const TableRef& event);

// The button methods (also attached to every button as fields, for the dynamic form).
bool pressed(const GroupRef& button);
// Presses and releases the button by a synthetic touch that counts as inside.
void toggle(const GroupRef& button, bool noDispatch = false);
inline constexpr double kDisabledAlpha = 0.3;
void disable(const GroupRef& button, double alpha = kDisabledAlpha);
void enable(const GroupRef& button);
bool isEnabled(const GroupRef& button);
std::string getText(const GroupRef& button);
void setText(const GroupRef& button, const Value& newText);
Value getTextColor(const GroupRef& button);  // nil before the first setLabelColor
void setLabelColor(const GroupRef& button, const Value& color);
void adjustLabelOffset(const GroupRef& button, const TableRef& offset = nullptr);
void setHighlight(const GroupRef& button, bool vis, bool isEnd = false);
void setSize(const GroupRef& button, double width, double height);  // editMode only
void resetStartPosition(const GroupRef& button);
void setSelColor(const GroupRef& button, const Value& color);
void setUnselColor(const GroupRef& button, const Value& color);

// The selected radio of a group of radio buttons (nullptr when none was selected).
GroupRef getCurrentRadio(const GroupRef& group);

// A loaded sound as a button's `sound`, `pressSound` or `releaseSound`: a function value that
// plays it on a free channel. Any function value serves there (it is called with no arguments).
Value soundValue(const std::shared_ptr<engine::audio::Sound>& s);
Value soundFile(const std::string& file);  // loads a sound file of the resource directory

// ---- presets -------------------------------------------------------------------------------
// Preset name -> record; shared by reference with easyIFC.
TableRef buttonPresetsCatalog();
// Registers (replaces) the completed deep copy of params under presetName.
void addButtonPreset(const std::string& presetName, const TableRef& params);
// Preset builders: absent values (nil) leave the key out, so the preset or the button default
// applies; a nil presetName means "default". overrideParams is copied over the builder's record.
GroupRef presetPush(const GroupRef& parentGroup, const Value& presetName, const Value& x = {}, const Value& y = {},
                    const Value& w = {}, const Value& h = {}, const Value& labelText = {},
                    const Value& onRelease = {}, const TableRef& overrideParams = nullptr);
GroupRef presetToggle(const GroupRef& parentGroup, const Value& presetName, const Value& x = {}, const Value& y = {},
                      const Value& w = {}, const Value& h = {}, const Value& labelText = {},
                      const Value& onEvent = {}, const TableRef& overrideParams = nullptr);
GroupRef presetRadio(const GroupRef& parentGroup, const Value& presetName, const Value& x = {}, const Value& y = {},
                     const Value& w = {}, const Value& h = {}, const Value& labelText = {},
                     const Value& onRelease = {}, const TableRef& overrideParams = nullptr);

// The button library's table (newButton, touch, the preset builders, buttonPresetsCatalog...);
// its functions are called on a table (first argument), getCurrentRadio excepted.
TableRef buttonsModuleTable();

// The button a value refers to (nullptr when it is not a group).
using mirn::display::asGroup;

}  // namespace mirn::ifc
