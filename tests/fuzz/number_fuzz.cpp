// Text to number: never accepts text holding a NUL, and a number it reads prints as text that
// reads again.
#include <cmath>

#include "engine/core/value.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view s = zvfuzz::bytes(data, size);
  double d = 0;
  bool ok = engine::textToNumber(s, d);
  if (ok) zvfuzz::require(s.find('\0') == std::string_view::npos, "text with a NUL read as a number");
  if (ok && std::isfinite(d)) {
    double again = 0;
    zvfuzz::require(engine::textToNumber(engine::numberToText(d), again), "a number's text reads again");
  }
  engine::Value v{std::string(s)};
  (void)v.asNumber(0);
  (void)v.toString();
  return 0;
}
