// The instructions screen (scene "scenes/instructions"): the how-to-play picture with an
// invisible play hotspot over its play button (cross-fade to the play screen) and a close button
// (to the song list, or to the log-in screen in no-account mode). Both lie above the
// "Loading Song..." cover that shows while the chosen song's file is still downloading; the
// cover fades away once the file is in the temporary directory.
//
// When the song's own download fails (its signed URL or the file itself), the cover says so and
// offers "Try Again" (asks for the file again, cover kept); the close button and the play
// hotspot stay usable above the notice. A song whose details name no file at all gets the
// notice at once, without Try Again.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zv::instructions {

inline constexpr const char* kLoadingText = "Loading Song...";
inline constexpr const char* kFailedText = "Song Not Loaded";
inline constexpr const char* kTryAgain = "Try Again";
inline constexpr const char* kFailedMessage =
    "Sorry, the song could not be downloaded.\n\nPlease check your internet connection and try again.";
// A song whose details name no file.
inline constexpr const char* kNoFileMessage = "Sorry, this song could not be loaded.\n\nPlease pick another song.";

// The cover's look: "Loading Song..." in the system font; the failure notice's title (bold) and
// message (regular, wrapped kNoticeMargin in from each side, at most kNoticeMaxWidth wide) in the game's faces, kNoticeGap
// apart, with Try Again kNoticeGap below the message.
inline constexpr double kLoadingSize = 50;
inline constexpr double kNoticeTitleSize = 44;
inline constexpr double kNoticeMessageSize = 26;
inline constexpr double kNoticeMargin = 60;
inline constexpr double kNoticeMaxWidth = 520;  // lines no longer than on the phone
inline constexpr double kNoticeGap = 30;

// The parts of the current showing (nullptr when absent or gone).
engine::ObjRef closeButton();
engine::ObjRef playHotspot();
engine::ObjRef cover();       // the dark rectangle of the "Loading Song..." cover
engine::ObjRef coverLabel();
engine::ObjRef coverMessage();  // the failure notice's message
engine::ObjRef retryButton();  // the failure notice's "Try Again"

engine::TableRef screen();

}  // namespace zv::instructions
