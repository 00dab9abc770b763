// The reflector's host role (module mirn2/extras/reflector/sender): a receiver asks for a list
// of event names, and from then on every local event of those names is sent to it.
//
//   require("mirn2/extras/reflector/sender");   // registers its listeners
//   mirn::reflector::sender::init();             // "HOSTING": accepts one receiver at a time
//
// Events posted: onClientConnected, onClientDropped, onEasyInput (type), reflectedEvents (events).
#pragma once
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace mirn::reflector::sender {

void init();
void getIP();
// The TCP port the host accepts on (0 before init), for tests and tools.
int port();
// Ends hosting without a word to anyone: the host stops, the receiver and its reflection
// listeners are forgotten, and a later init starts afresh (with the settings then in force).
// For tests and tools.
void stop();
// The names currently reflected (those with a reflection listener), in byte order.
std::vector<std::string> reflectedNames();
engine::TableRef moduleTable();

}  // namespace mirn::reflector::sender
