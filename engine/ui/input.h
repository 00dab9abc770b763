// Input in content coordinates: scripted touches (headless tests), keys and mouse events.
// The window front end feeds the same functions from SDL events: the mouse is touch id 1,
// screen fingers come in through the finger functions, which apply the multitouch switch.
#pragma once
#include <string>

namespace engine::input {

// Taps count up when the next one comes within this time and distance of the last.
inline constexpr double kTapIntervalMs = 300;
inline constexpr double kTapDistance = 20;

void touchBegin(double x, double y, int id = 1);
void touchMove(double x, double y, int id = 1);
void touchEnd(double x, double y, int id = 1);
void touchCancel(double x, double y, int id = 1);
// A touch that begins and ends at one point (and so is also a tap).
void tap(double x, double y, int id = 1);

// {name="key", keyName, descriptor (keyName unless given), phase ("down" / "up"), isShiftDown,
// isCtrlDown, isAltDown} on the runtime dispatcher; true when a listener answered true.
bool key(const std::string& keyName, const std::string& phase, bool shift = false, bool ctrl = false,
         bool alt = false);
// {name="mouse", type ("down", "up", "move", "drag"), x, y, isPrimaryButtonDown,
// isSecondaryButtonDown} on the runtime dispatcher.
void mouse(const std::string& type, double x, double y, bool primaryDown, bool secondaryDown = false);
// The key name for an SDL key code ("a", "enter", "escape", "deleteBack", "left",
// "volumeUp", "volumeDown", "back", ...). Escape and the desktop's back and media-back keys
// are the phone's back key; keyDescriptorFor gives the desktop key's own name ("Escape").
std::string keyNameFor(int sdlKeycode);
std::string keyDescriptorFor(int sdlKeycode);

// ---- multitouch ------------------------------------------------------------------------------
// The multitouch switch (off at start, as on a phone): while it is off only one finger at a
// time is delivered; the others are dropped until they lift.
void setMultitouch(bool on);
bool multitouch();
// Device fingers (any ids the device uses) in content coordinates. Each gets a touch id of its
// own (2 and up; the mouse keeps 1) while it is down.
void fingerDown(long long fingerId, double x, double y);
void fingerMove(long long fingerId, double x, double y);
void fingerUp(long long fingerId, double x, double y);

// The desktop's stand-in for a second finger: a left-button drag with the mirror key held
// (Ctrl) adds touch id 2 at the point mirrored about where the drag began, so a pinch can be
// tried with a mouse. The mouse drag itself is touch id 1.
inline constexpr int kMirrorTouchId = 2;
void mouseTouch(const std::string& phase, double x, double y, bool mirrorHeld);

// ---- keys ------------------------------------------------------------------------------------
// What the platform does with a key nobody claimed: the back key ("back", down) asks the app to
// exit; the volume keys step the master volume by kVolumeStep.
inline constexpr double kVolumeStep = 0.1;
// {name="key", keyName, descriptor, phase, ...} with the platform's answer for unclaimed keys;
// true when a listener claimed it.
bool key(const std::string& keyName, const std::string& phase, const std::string& descriptor, bool shift,
         bool ctrl, bool alt);

// Forgets touch states, focus, fingers and the tap counter; multitouch goes off.
void reset();

}  // namespace engine::input
