// The instructions screen (scene "scenes/instructions"): the how-to-play picture with an
// invisible play hotspot over its play button (cross-fade to the play screen) and a close button
// (to the song list, or to the log-in screen in no-account mode). Both lie above the
// "Loading Song..." cover that shows while the chosen song's file is still downloading; the
// cover fades away once the file is in the temporary directory.
//
// When the download fails (the signed URL or the file itself), the cover says so and an alert
// offers "Try Again" (asks for the file again, cover kept) or "Back" (the close button's way).
#pragma once
#include "engine/display.h"
#include "engine/value.h"

namespace zv::instructions {

inline constexpr const char* kLoadingText = "Loading Song...";
inline constexpr const char* kFailedText = "Song Not Loaded";
inline constexpr const char* kFailedTitle = "Download Failed";
inline constexpr const char* kFailedMessage =
    "Sorry, the song could not be downloaded.\n\nPlease check your internet connection and try again.";

// The parts of the current showing (nullptr when absent or gone).
engine::ObjRef closeButton();
engine::ObjRef playHotspot();
engine::ObjRef cover();       // the dark rectangle of the "Loading Song..." cover
engine::ObjRef coverLabel();

engine::TableRef screen();

}  // namespace zv::instructions
