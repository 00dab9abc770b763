// The reflector's receiver role (module mirn2/extras/reflector/receiver): finds a host on the
// LAN, asks it for the requested event names and dispatches each reflected event locally, with
// the host's time.
//
//   require("mirn2/extras/reflector/receiver");
//   mirn::reflector::receiver::init({"onOneTouch", "onTwoTouch"});
//
// Posts onServerConnected once the request is sent. Only the names it asked for are ever
// dispatched: anything else arriving from the network is dropped with a diagnostic.
#pragma once
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace mirn::reflector::receiver {

void init(const std::vector<std::string>& requestedEvents = {});
void getIP();
bool connected();
engine::TableRef moduleTable();

}  // namespace mirn::reflector::receiver
