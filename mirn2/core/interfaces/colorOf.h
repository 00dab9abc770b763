// The colour reading the button and label builders share.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::ifc {

// A colour list {r, g, b, a} or record {r=, g=, b=, a=}; a missing component reads as 1.
inline engine::Color colorOf(const engine::Value& v) {
  engine::Color c;
  auto t = v.table();
  if (!t) return c;
  float* out[] = {&c.r, &c.g, &c.b, &c.a};
  const char* names[] = {"r", "g", "b", "a"};
  for (int i = 0; i < 4; ++i) {
    engine::Value x = t->get(i + 1);
    if (x.isNil()) x = t->get(names[i]);
    if (x.isNumber()) *out[i] = static_cast<float>(x.asNumber());
  }
  return c;
}

}  // namespace mirn::ifc
