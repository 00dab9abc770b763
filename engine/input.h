// Input in content coordinates: scripted touches (headless tests), keys and mouse events.
// The window front end feeds the same functions from SDL events (the mouse is touch id 1).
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

// {name="key", keyName, phase ("down" / "up"), isShiftDown, isCtrlDown, isAltDown} on the
// runtime dispatcher; true when a listener answered true.
bool key(const std::string& keyName, const std::string& phase, bool shift = false, bool ctrl = false,
         bool alt = false);
// {name="mouse", type ("down", "up", "move", "drag"), x, y, isPrimaryButtonDown,
// isSecondaryButtonDown} on the runtime dispatcher.
void mouse(const std::string& type, double x, double y, bool primaryDown, bool secondaryDown = false);
// The key name for an SDL key code ("a", "enter", "escape", "deleteBack", "left", ...).
std::string keyNameFor(int sdlKeycode);

// Forgets touch states, focus and the tap counter.
void reset();

}  // namespace engine::input
