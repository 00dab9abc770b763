// JSON text: decoding anything never faults, and what decodes encodes to text that decodes
// and encodes to the same text again.
#include "engine/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::setUpEngine();
  engine::Value v = engine::json::decode(std::string(zvfuzz::bytes(data, size)));
  if (v.isNil()) return 0;
  std::string once = engine::json::encode(v);
  (void)engine::json::encode(v, true);
  if (once.empty()) return 0;
  engine::Value back = engine::json::decode(once);
  zvfuzz::require(!back.isNil() || once == "null", "encoded JSON decodes");
  zvfuzz::require(engine::json::encode(back) == once, "encode(decode(text)) is stable");
  return 0;
}
