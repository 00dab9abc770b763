// Default print goes to stdout, line-buffered so scripted runs interleave sensibly.
#include "engine/core/log.h"

#include <cstdio>

namespace engine {

namespace {
PrintHandler& handler() {
  static PrintHandler h = [](const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  return h;
}
bool gInPrint = false;
}  // namespace

void logLine(std::string_view line) {
  auto& h = handler();
  if (!h || gInPrint) return;  // a handler that prints must not recurse forever
  gInPrint = true;
  try {
    h(std::string(line));
  } catch (...) {
  }
  gInPrint = false;
}

PrintHandler setPrintHandler(PrintHandler h) {
  PrintHandler old = std::move(handler());
  handler() = std::move(h);
  return old;
}

const PrintHandler& printHandler() { return handler(); }

}  // namespace engine
