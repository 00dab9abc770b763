// What the reflector's host and receiver share: the peer transport, the message names and the
// local-address print.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::reflector {

inline constexpr const char* kRequest = "reflect_request";
inline constexpr const char* kEvent = "reflect_event";

// Prints "IP: <address> Port: <port>" once the lookup connection is made; a diagnostic when
// none can be made. Returns at once.
void getIP();

// The script print of several values: their texts joined by tabs.
void print(std::initializer_list<engine::Value> parts);

}  // namespace mirn::reflector
