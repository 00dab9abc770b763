// The app's start-up (module "main"): build switches, the kit, the font globals, the app's
// modules in the order they depend on, persisted defaults, sound, physics, the temporary-folder
// purge, the splash screen, and the token request on the next frame. The program (main.cpp)
// starts the engine and then runs appMain() on the loop's thread; loading the module "main"
// does the same with the shipped switches.
#pragma once
#include <string>

namespace zv {

// The app's two faces.
inline constexpr const char* kRegularFont = "pts55f.ttf";
inline constexpr const char* kBoldFont = "pts75f.ttf";
// The font globals the screens, the game and the presets pass as font names; set by start-up
// (to the two faces) after the kit's init and before the presets load. Code that may run
// without start-up reads them through screens::fontN() / fontB().
inline std::string fontN;  // kRegularFont
inline std::string fontB;  // kBoldFont

struct BuildSwitches {
  // Production mode: the production base URL, diagnostics silenced, credential supply off,
  // the temporary purge on.
  bool productionMode = true;
  bool supplyCreds = false;
  bool enableTemporaryPurge = true;
};

// What the first frame does not show is decoded after it: images and sounds loaded from now on
// are decoded when first drawn or played, and the rest right after the first frame is drawn.
void decodeAfterFirstFrame();

// Runs start-up once; later calls do nothing and return false.
bool appMain(const BuildSwitches& switches = {});

// Empties the app's temporary folder: every entry the kit lists in `root` is removed by its
// path; an entry that cannot be removed is reported and skipped. Refused (false, nothing
// removed) unless root is the engine's own temporary folder, a real folder (not a link) that
// is none of the shared folders (/, /tmp, the home folder, the documents or resource folder...).
bool emptyTemporary(const std::string& root);
// emptyTemporary of the kit's temporary root.
bool purgeTemporary();

}  // namespace zv
