// The property proxy (module mirn2/external/proxy): a table standing for an object that
// announces every property write with a "propertyUpdate" event on the object before storing it.
#pragma once
#include "engine/core/value.h"

namespace mirn::proxy {

using engine::TableRef;
using engine::Value;

// A proxy for obj (a display object, or a table with a dispatchEvent method). The proxy holds
// only `raw`, the object; reads reach the object (its functions as forwarders that call them on
// the object), writes dispatch {name="propertyUpdate", target=proxy, key, value} on the object
// and then store the value on it.
TableRef get_proxy_for(const Value& obj);

}  // namespace mirn::proxy
