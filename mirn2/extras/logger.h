// The logger (module mirn2/extras/logger): once activated, keeps the last 200 printed lines,
// captures the global print function (every line still reaches the print that was in place),
// logs the engine's unhandled errors, and shows the lines in a full-screen viewer.
#pragma once
#include <string>
#include <vector>

#include "engine/value.h"

namespace mirn::logger {

using engine::Args;
using engine::TableRef;
using engine::Value;

inline constexpr size_t kMaxLines = 200;
inline constexpr double kShowGuardMs = 2000;

// Installs everything, once; later calls do nothing.
void activate();
bool activated();
// Logs one line ("%6.6d : " stamp, the values' texts joined by blanks) and hands the values to
// the print in place before activation.
void print(const Args& values);
void purge();
// Opens or closes the viewer; ignored within 2000 ms of the last accepted call.
void show();
void hide();
// Builds and opens the viewer on a table (its flat lines), JSON text, or one line of text.
void showCurrentLogs(const Value& content);
void dump(const TableRef& t, double padding = 30, const std::string& marker = "");
void print_r(const Value& v);
// toString_old of the table library: the lines toString joins; flat: the flat layout.
TableRef toString_old(const Value& t, bool flat);
std::string string_rpad(const std::string& text, double length, const std::string& ch = " ");

// The logger table (`logger` of the kit table): data, isOpen, ignoringOpenHide, doHide.
TableRef table();
// The log font chosen at activation among the system fonts ("" for the default font).
const std::string& logFont();
// The font a viewer picks from a list of font names: the last, in sorted order, that reads
// "courier" or "couriernew" once blanks and hyphens are gone, ignoring case; "" when none does.
std::string pickLogFont(std::vector<std::string> names);

}  // namespace mirn::logger
