// The one diagnostic channel: a replaceable print. Production builds silence it; the kit's
// logger keeps the lines by watching it.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

using PrintHandler = std::function<void(const std::string&)>;

// Writes one line to the watchers, then through the current handler (stdout by default). A line
// written while one is being written (by a handler or a watcher) is dropped.
void logLine(std::string_view line);
// Replaces the handler; an empty handler silences output. Returns the previous one.
PrintHandler setPrintHandler(PrintHandler h);
const PrintHandler& printHandler();

// Watchers see every line logLine writes, in the order added, before the handler does and
// whatever handler is installed at the time. Returns an id for removeLogWatcher.
int addLogWatcher(PrintHandler w);
void removeLogWatcher(int id);
// Writes one line through the current handler alone, unseen by the watchers.
void logLineToHandler(std::string_view line);

}  // namespace engine
