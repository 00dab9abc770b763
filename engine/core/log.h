// The one diagnostic channel: a replaceable print. Production builds silence it; the kit's
// logger can take it over to keep the lines.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

using PrintHandler = std::function<void(const std::string&)>;

// Writes one line through the current handler (stdout by default).
void logLine(std::string_view line);
// Replaces the handler; an empty handler silences output. Returns the previous one.
PrintHandler setPrintHandler(PrintHandler h);
const PrintHandler& printHandler();

}  // namespace engine
