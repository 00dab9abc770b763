// Default print goes to stdout, line-buffered so scripted runs interleave sensibly.
#include "engine/core/log.h"

#include <cstdio>
#include <utility>
#include <vector>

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

struct Watchers {
  std::vector<std::pair<int, PrintHandler>> list;
  int lastId = 0;
};
Watchers& W() {
  static Watchers* w = new Watchers;  // never destroyed: watchers may leave during exit
  return *w;
}

void write(std::string_view line, bool watched) {
  if (gInPrint) return;  // a handler or watcher that prints must not recurse forever
  auto& h = handler();
  bool watchers = watched && !W().list.empty();
  if (!h && !watchers) return;
  gInPrint = true;
  std::string text(line);
  if (watchers) {
    auto list = W().list;  // a watcher may add or remove watchers
    for (auto& [id, w] : list) {
      try {
        w(text);
      } catch (...) {
      }
    }
  }
  if (h) {
    try {
      h(text);
    } catch (...) {
    }
  }
  gInPrint = false;
}
}  // namespace

void logLine(std::string_view line) { write(line, true); }
void logLineToHandler(std::string_view line) { write(line, false); }

PrintHandler setPrintHandler(PrintHandler h) {
  PrintHandler old = std::move(handler());
  handler() = std::move(h);
  return old;
}

const PrintHandler& printHandler() { return handler(); }

int addLogWatcher(PrintHandler w) {
  auto& ws = W();
  ws.list.emplace_back(++ws.lastId, std::move(w));
  return ws.lastId;
}

void removeLogWatcher(int id) {
  auto& l = W().list;
  std::erase_if(l, [id](const auto& e) { return e.first == id; });
}

}  // namespace engine
