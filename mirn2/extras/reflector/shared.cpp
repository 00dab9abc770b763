// The reflector's shared pieces.
#include "mirn2/extras/reflector/shared.h"

#include "engine/platform/lan.h"
#include "engine/core/log.h"

namespace mirn::reflector {

void getIP() {
  engine::lan::getLocalAddress([](const std::string& address, int port) {
    if (!address.empty()) engine::logLine("IP: " + address + " Port: " + std::to_string(port));
  });
}

void print(std::initializer_list<engine::Value> parts) {
  std::string line;
  for (auto& p : parts) {
    if (!line.empty()) line += '\t';
    line += p.toString();
  }
  engine::logLine(line);
}

}  // namespace mirn::reflector
