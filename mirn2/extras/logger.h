// The logger (module mirn2/extras/logger): once activated, keeps the last 200 printed lines,
// captures the global print function (every line still reaches the print that was in place),
// logs the engine's unhandled errors, and shows the lines in a full-screen viewer.
//
// Both the kit's logger and the standalone one (mirn2/extras/logger/logger.h) are a Logger:
// the same ring, printers and viewer, set apart by its Options.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/value.h"
#include "mirn2/core/variables.h"

namespace mirn::logger {

using engine::Args;
using engine::TableRef;
using engine::Value;

inline constexpr size_t kMaxLines = 200;
inline constexpr double kShowGuardMs = 2000;
inline constexpr double kDumpPadding = 30;
inline constexpr const char* kRpadText = " ";  // string_rpad's fill

struct Options {
  double textSize = 18;     // the viewer's text size
  bool capturePrint = true; // the global print comes through the logger from set-up on
  // Layout values of its own, computed from the engine's content size at set-up; otherwise the
  // kit's layout globals as they stand when the viewer is built.
  bool ownLayout = false;
};

class Logger {
 public:
  explicit Logger(Options o);
  ~Logger();  // not copyable: the state is its own

  // Installs everything, once; later calls do nothing.
  void setUp();
  bool active() const;
  // Logs one line ("%6.6d : " stamp, the values' texts joined by blanks) and hands the values to
  // the print in place at set-up.
  void print(const Args& values);
  void purge();
  // Opens or closes the viewer; ignored within 2000 ms of the last accepted call.
  void show();
  void hide();
  // Builds and opens the viewer on a table (its flat lines), JSON text, or one line of text.
  void showCurrentLogs(const Value& content);
  void dump(const TableRef& t, double padding = kDumpPadding, const std::string& marker = "");
  void print_r(const Value& v);

  // The logger's table: data, isOpen, ignoringOpenHide, doHide and the operations.
  TableRef table();
  // The log font chosen at set-up among the system fonts ("" for the default font).
  const std::string& font() const;
  // The layout values the viewer places itself by.
  Layout layout() const;
  const Options& options() const;

 private:
  struct State;
  void printValues(const Args& values);
  void captured(const std::string& line);
  Value makeHide();
  std::unique_ptr<State> s_;
};

// ---- the kit's logger (`logger` of the kit table) ----

Logger& kitLogger();
// Installs everything, once; later calls do nothing.
void activate();
// The kit logger's table; until activation its only operation is `activate`.
TableRef table();
inline bool activated() { return kitLogger().active(); }
inline const std::string& logFont() { return kitLogger().font(); }
inline void print(const Args& values) { kitLogger().print(values); }
inline void purge() { kitLogger().purge(); }
inline void show() { kitLogger().show(); }
inline void hide() { kitLogger().hide(); }
inline void showCurrentLogs(const Value& content) { kitLogger().showCurrentLogs(content); }
inline void dump(const TableRef& t, double padding = kDumpPadding, const std::string& marker = "") {
  kitLogger().dump(t, padding, marker);
}
inline void print_r(const Value& v) { kitLogger().print_r(v); }

// toString_old of the table library: the lines toString joins; flat: the flat layout.
TableRef toString_old(const Value& t, bool flat);
std::string string_rpad(const std::string& text, double length, const std::string& ch = kRpadText);
// The font a viewer picks from a list of font names: the last, in sorted order, that reads
// "courier" or "couriernew" once blanks and hyphens are gone, ignoring case; "" when none does.
std::string pickLogFont(std::vector<std::string> names);

}  // namespace mirn::logger
