// The reflector's diagnostic listeners (module mirn2/extras/reflector/events): loading it makes
// every event of the LAN messaging layer print what it carries. It offers nothing else.
#pragma once

namespace mirn::reflector::events {}
