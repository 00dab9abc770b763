// The table-text reader (map levels): any bytes give a table or a refusal with its place,
// never a fault.
#include "engine/core/tabletext.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::setUpEngine();
  auto r = engine::readTableText(zvfuzz::bytes(data, size));
  zvfuzz::require(r.ok() == r.value.isTable(), "accepted text is a table, refused text is nil");
  zvfuzz::require(r.ok() || (r.line >= 1 && r.column >= 1), "a refusal names its line and column");
  return 0;
}
