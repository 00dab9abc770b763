// The kit's utility table `misc` (module mirn2/extras/misc): the operations for user
// interaction — native alerts whose buttons run functions, a full-screen touch blocker,
// touch handlers that keep the touch focus (plain, dragging, physics dragging), a decaying
// random shake and an underline under a label.
//
//   mirn::misc::easyAlert("Login Error", "Check your e-mail and password.",
//                         {{"OK", [] { mirn::post("onRetryLogin"); }}});
//   auto blocker = mirn::misc::blockTouchesForDuration(3000);
//   mirn::misc::stopBlocking(blocker);           // or blocker.stopBlocking() in the table form
//   mirn::misc::addSmartTouch(obj, Table::make({{"listener", fn}, {"retval", true}}));
//   mirn::misc::easyShake(layers, 50, 1000);
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::misc {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;
using engine::Value;

// ---- alerts --------------------------------------------------------------------------------
struct AlertButton {
  std::string label;
  std::function<void()> action;  // empty: the button only closes the alert
};
// The engine's native alert with the labels in order; a click runs that button's action with
// no arguments, a cancelled alert runs nothing. No buttons: one "OK" that does nothing.
// Returns the alert's handle (engine::alert::cancelAlert takes it).
Value easyAlert(const std::string& title, const std::string& msg, const std::vector<AlertButton>& buttons = {});
// The table form: buttons is a list of {label, function or nil} pairs (nullptr: {{"OK"}}).
Value easyAlert(const std::string& title, const std::string& msg, const TableRef& buttons);

// ---- touch blocker -------------------------------------------------------------------------
// A black full-screen rectangle on top of the stage that answers every touch (and tap) for
// duration ms, fading in to alpha 0.5 (subtle: staying invisible). Its fields: `myTimer`
// (a handle table while the stop timer is pending), `touch`, `stopBlocking` and `timer`
// methods. An infinite duration never ends by itself.
inline constexpr double kBlockDuration = 1000;  // ms
ObjRef blockTouchesForDuration(double duration = kBlockDuration, bool subtle = false);
// Fades the blocker out over 250 ms and removes it; nothing once it has gone.
void stopBlocking(const ObjRef& blocker);

// ---- touch handlers ------------------------------------------------------------------------
// params: listener (called as listener(obj, event) for every touch event reaching obj),
// retval (false), toFront; addPhysicsDrag also force (10) and fromCenter (true).
// Calling one again on the same object replaces its touch handler.
void addSmartTouch(const ObjRef& obj, const TableRef& params = nullptr);
void addSmartDrag(const ObjRef& obj, const TableRef& params = nullptr);
void addPhysicsDrag(const ObjRef& obj, const TableRef& params = nullptr);

// ---- shake and underline ---------------------------------------------------------------------
// Shakes obj (null: the stage) around where it stands with an offset of about ±amplitude/2
// that shrinks over time ms (after delay ms), then puts it back where it stood before its
// first shake and calls onComplete2 (a function value, called with nothing).
inline constexpr double kShakeAmplitude = 100, kShakeTime = 1000;
void easyShake(ObjRef obj = nullptr, double amplitude = kShakeAmplitude, double time = kShakeTime,
               std::optional<double> delay = std::nullopt, const Value& onComplete2 = Value());
// A line in obj's parent under the centre-anchored obj: as wide as obj plus extraWidth,
// strokeWidth below its bottom edge plus yOffset. color: a colour list (nullptr: opaque white).
inline constexpr double kUnderlineWidth = 1;  // the stroke's
ObjRef easyUnderline(const ObjRef& obj, const TableRef& color = nullptr, double strokeWidth = kUnderlineWidth,
                     double extraWidth = 0, double yOffset = 0);

// ---- text and time (miscBuilders.cpp) ----------------------------------------------------------
// Version 1 "m:ss" (fractions of a second kept), 2 "hh:mm.ss"; nothing for other versions.
std::optional<std::string> secondsToTimer(double seconds = 0, int version = 1);
// Version 3: whole days, hours below 24, minutes, and the seconds as two-digit text.
struct DayTimer {
  double days = 0, hours = 0, minutes = 0;
  std::string seconds;
};
DayTimer secondsToDays(double seconds);
// The first maxLen bytes and appendMe when the text is longer (never cutting a UTF-8
// character in two: the cut moves back to the character's start); else the text.
std::string shortenString(const std::string& text, double maxLen, const std::string& appendMe = "");
// prependMe and the last maxLen bytes (the cut moves forward past a split character).
std::string shortenString2(const std::string& text, double maxLen, const std::string& prependMe = "");
// Shortens what a text object shows, a byte at a time with "...", until it fits maxWidth.
void fitText(const ObjRef& textObj, const std::string& origText, double maxWidth);
bool isValidEmail(const Value& val, bool debugEn = false);
std::string getUTCStamp();
// Filler text: the first sentence without len; else sentences joined by sep up to len
// characters, cut to len - 1 and closed with "." when exactLength.
inline constexpr const char* kLoremSeparator = " ";
std::string getLorem(std::optional<double> len = std::nullopt, const std::string& sep = kLoremSeparator,
                     bool exactLength = true);

// ---- images and display (miscBuilders.cpp) ------------------------------------------------------
// Content size of an image file; {0, 0} when it cannot be loaded.
std::pair<double, double> getImageSize(const std::string& path, engine::Dir base = engine::Dir::Resource);
// Gives curImg (held weakly) the image at imageURL as its fill, cached as fileName in base.
// A name that climbs out of its folder is refused; a cached or fetched file that is not an
// image gives a diagnostic and leaves curImg as it was.
void easyRemoteImage(const ObjRef& curImg, const std::string& fileName, const std::string& imageURL,
                     engine::Dir base = engine::Dir::Temporary);
// A nine-slice panel of "slice_1.png".."slice_9.png" from folder path (resource directory);
// nullptr with a diagnostic when a piece is missing (nothing is left behind).
GroupRef createSlicedImage(const GroupRef& group, const std::string& path, double x, double y, double width,
                           double height);
// Writes a circle mask image `name` into the documents directory on the next frame.
inline constexpr double kCircleMaskSize = 64;
inline constexpr const char* kCircleMaskName = "mask.png";
void genCircleMask(double size = kCircleMaskSize, const std::string& name = kCircleMaskName);
// A pie chart of polygon slices, masked to a disc (see the params in the module's guide).
GroupRef createPieChart(const GroupRef& group, std::optional<double> x, std::optional<double> y,
                        const TableRef& params = nullptr);
// A blurred, tinted capture of the screen faded in over time ms; params: hBlurSize, vBlurSize,
// hBlurSigma, vBlurSigma, touchEn, onComplete. nullptr without a front end.
ObjRef easyBlur(const GroupRef& group = nullptr, double time = 0, const TableRef& color = nullptr,
                const TableRef& params = nullptr);

// ---- endless tweens (miscBuilders.cpp) ----------------------------------------------------------
// Each stops when obj is removed (its tweens stop with it) or its tweens are cancelled.
void pingPong(const ObjRef& obj, const TableRef& params = nullptr);
void rotateAbout(const ObjRef& obj, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                 const TableRef& params = nullptr);
void easySpin(const ObjRef& obj, const TableRef& params = nullptr);

// ---- other (miscBuilders.cpp) -------------------------------------------------------------------
// Centre of the bounding box of a flat x1, y1, x2, y2, ... list (a trailing odd value ignored).
std::pair<double, double> offset_xy(const std::vector<double>& pts);
// The module at path when it loads and gives a table; nil on any failure.
Value safeRequire(const std::string& path);
// C++ offers no look at a caller's locals: always 0 (printed with debugLvl above 0).
inline constexpr double kLocalsLevel = 2;  // the caller's
int countLocals(double debugLvl = 0, double level = kLocalsLevel);
// A TCP connection to port 80 (or the configured port) of the host in url (default: the
// configured host) opens within 2 seconds. The host and port are settings: MIRN_WWW_HOST and
// MIRN_WWW_PORT in the environment, or setConnectivityTarget.
bool isConnectedToWWW(const std::string& url = "");
void setConnectivityTarget(const std::string& host, int port = 80);
// Each release of snapKey saves the screen into the app's "Pictures" folder under documents.
inline constexpr const char* kSnapKey = "tab";
void enableScreenshotHelper(const std::string& snapKey = kSnapKey);
// The folder screenshots go to (made on first use).
std::string picturesFolder();

// The module table (the dynamic forms of the operations above).
TableRef moduleTable();
namespace detail {
void addBuilders(const TableRef& t);  // the forms of miscBuilders.cpp
}

}  // namespace mirn::misc
