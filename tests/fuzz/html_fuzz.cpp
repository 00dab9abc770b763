// The web pop-up's HTML reader: any page text parses into blocks or is refused with a reason.
#include "engine/ui/webpopup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  auto blocks = engine::parseWebPage(std::string(zvfuzz::bytes(data, size)), &why);
  if (!why.empty()) zvfuzz::require(blocks.empty(), "a refused page has no blocks");
  for (auto& b : blocks) (void)b.plainText();
  return 0;
}
