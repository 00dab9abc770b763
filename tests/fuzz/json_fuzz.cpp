// JSON text: decoding anything never faults, the reader accepts what the JSON library accepts
// (short of the nesting limit) and nothing else, and what decodes encodes to text that decodes
// and encodes to the same text again.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/json.h"
#include "fuzz_support.h"

namespace {

// How deep the brackets of JSON text nest (outside its strings).
int depth(const std::string& s) {
  int d = 0, most = 0;
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (inString) {
      if (s[i] == '\\') ++i;
      else if (s[i] == '"') inString = false;
    } else if (s[i] == '"') {
      inString = true;
    } else if (s[i] == '[' || s[i] == '{') {
      most = std::max(most, ++d);
    } else if (s[i] == ']' || s[i] == '}') {
      --d;
    }
  }
  return most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::setUpEngine();
  std::string text(zvfuzz::bytes(data, size));
  engine::Value v = engine::json::decode(text);
  auto lib = nlohmann::ordered_json::parse(text, nullptr, false);
  bool libraryReads = !lib.is_discarded();
  zvfuzz::require(libraryReads || v.isNil(), "only JSON text decodes");
  if (v.isNil()) {
    zvfuzz::require(!libraryReads || lib.is_null() || depth(text) > 512, "JSON text decodes");
    return 0;
  }
  std::string once = engine::json::encode(v);
  (void)engine::json::encode(v, true);
  if (once.empty()) return 0;
  engine::Value back = engine::json::decode(once);
  zvfuzz::require(!back.isNil() || once == "null", "encoded JSON decodes");
  zvfuzz::require(engine::json::encode(back) == once, "encode(decode(text)) is stable");
  return 0;
}
