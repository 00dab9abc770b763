// Input in content coordinates: scripted touches (headless tests), keys and mouse events.
// The window front end feeds the same functions from SDL events: the mouse is touch id 1,
// screen fingers come in through the finger functions, which apply the multitouch switch.
#pragma once
#include <string>

#include "engine/display/display.h"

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
// isCtrlDown, isAltDown, isRepeat} on the runtime dispatcher; true when a listener answered true.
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
// (Ctrl) is two fingers. Touch 2 lands together with the mouse's touch 1, kMirrorDistance
// apart on the side towards the middle of the content, and moves mirrored about the point
// halfway between them, so dragging away from that point spreads the fingers and dragging
// towards it closes them: a pinch tried with a mouse. Let go of the key and touch 2 lifts;
// held again during the drag, it lands again beside the mouse. Only while multitouch is on.
inline constexpr int kMirrorTouchId = 2;
inline constexpr double kMirrorDistance = 100;  // content units
void mouseTouch(const std::string& phase, double x, double y, bool mirrorHeld);

// Releases the touch focus obj holds, and only that: the focus of every touch when it is
// obj's, and each touch id focused on obj. Touches focused on other objects keep their focus
// (setFocus(nullptr, kAllTouches) releases those too).
void releaseFocus(const ObjRef& obj);

// ---- keys ------------------------------------------------------------------------------------
// The back key as on a phone. Before the app hears it, an open native alert keeps it (nothing
// else happens) and a focused text field takes it to close its keyboard (the focus is cleared);
// a press taken so is taken whole, its repeats and its release too. Only otherwise does it go
// to the app's key listeners.
// What the platform does with a key nobody claimed: the back key ("back", down, the first of a
// press, not its repeats) asks the app to exit; the volume keys step the master volume by
// kVolumeStep at each down, repeats included (a held key keeps stepping).
inline constexpr double kVolumeStep = 0.1;
// {name="key", keyName, descriptor, phase, ..., isRepeat} with the platform's answer for
// unclaimed keys; true when it was claimed (by a listener, an alert or the keyboard). repeat
// marks the key-downs a held key repeats: listeners that act on a press take only the first.
bool key(const std::string& keyName, const std::string& phase, const std::string& descriptor, bool shift,
         bool ctrl, bool alt, bool repeat = false);

// Forgets touch states, focus, fingers and the tap counter; multitouch goes off.
void reset();

}  // namespace engine::input
