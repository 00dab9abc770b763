// JSON text to and from Value. Tables whose entries are exactly the list 1..n (and the empty
// table) become arrays; other tables objects, with number keys written as their text and
// members in the table's own order. Decoding keeps member order; object keys stay texts.
#pragma once
#include <string>

#include "engine/value.h"

namespace engine::json {

// The JSON text; "" with a diagnostic when v holds a table cycle or nests too deep.
// Functions and display objects are written as null; non-finite numbers too.
std::string encode(const Value& v, bool indent = false);
// The value; nil with a diagnostic when the text is not JSON (or nests too deep).
Value decode(const std::string& text);

}  // namespace engine::json
