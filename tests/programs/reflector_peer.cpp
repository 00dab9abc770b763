// A receiver in a process of its own, for the two-process reflector test:
//   reflector_peer BEACON_PORT COUNT NAME...
// scans 127.0.0.1 for a host, asks it for the names, prints each reflected event as a JSON line
// on standard output and exits 0 after COUNT of them (1 after 10 s without them).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/json.h"
#include "engine/platform/lan.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/extras/reflector/receiver.h"
#include "support/loopback.h"

using namespace engine;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: reflector_peer BEACON_PORT COUNT NAME...\n");
    return 2;
  }
  setPrintHandler([](const std::string& l) { std::fprintf(stderr, "%s\n", l.c_str()); });
  initLoop({.fps = 30, .virtualClock = true});
  zvtest::loopbackLan(std::atoi(argv[1]));
  int want = std::atoi(argv[2]);
  std::vector<std::string> names(argv + 3, argv + argc);
  int got = 0;
  for (auto& n : names)
    runtime().add(n, Value(fn([&](const Args& a) {
                    std::printf("%s\n", json::encode(arg(a, 0)).c_str());
                    std::fflush(stdout);
                    ++got;
                  })));
  require("mirn2/extras/reflector/receiver");
  mirn::reflector::receiver::init(names);
  return lan::runUntil([&] { return got >= want; }, 10000) ? 0 : 1;
}
