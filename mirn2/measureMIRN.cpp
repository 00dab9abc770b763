// Load measurement: memory (engine::memoryKB) and kit globals before and after each load.
#include "mirn2/measureMIRN.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/loadMIRN.h"

namespace mirn::measure {

using engine::Value;

namespace {
double& startKB() {
  static double kb = 0;
  return kb;
}
double globalCount() { return static_cast<double>(globals()->count()); }
}  // namespace

std::string moduleLine(const std::string& path, double growthKB, long long newGlobals) {
  std::string line = str::rpad(path, 60) + " : " +
                     str::lpad(engine::numberToText(std::floor(growthKB + 0.5)) + " KB", 10);
  if (newGlobals != 0) line += " : " + std::to_string(newGlobals) + " globals added.";
  return line;
}

std::string totalLine(double growthKB) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f KB", growthKB);
  return str::rpad("MIRN Total", 60) + " : " + str::lpad(buf, 10);
}

Value measure_require(const std::string& path, bool* ok, std::string* err) {
  double g0 = globalCount();
  double m0 = engine::memoryKB();
  Value v = engine::require(path, ok, err);
  double m1 = engine::memoryKB();
  double g1 = globalCount();
  engine::logLine(moduleLine(path, m1 - m0, static_cast<long long>(g1 - g0)));
  return v;
}

void summary() {
  engine::logLine(std::string(74, '-'));
  engine::logLine(totalLine(engine::memoryKB() - startKB()));
  engine::logLine(std::string(74, '-'));
}

namespace {
const bool reg = engine::registerModule("mirn2/measureMIRN", [] {
  str::installPadding();
  startKB() = engine::memoryKB();
  auto t = engine::Table::make();
  bind::add(t, {
      // The path is any value as printed, nil as "nil"; no argument at all is the empty path.
      {"measure_require", bind::fn([](const engine::Args& a) {
         return measure_require(a.empty() ? std::string() : a[0].toString());
       })},
      {"summary", bind::fn(summary)},
      // C++ only: moduleLine and totalLine, the printed lines' forms.
  });
  return Value(t);
});
}  // namespace

}  // namespace mirn::measure
