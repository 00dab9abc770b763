// The particle files' XML reader and the ".pex" conversion: any bytes parse or raise one of
// the reader's errors, never a fault; escaping then unescaping gives the text back.
#include <string>

#include "fuzz_support.h"
#include "mirn2/extras/pex.h"
#include "mirn2/extras/pexXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::setUpEngine();
  std::string text(zvfuzz::bytes(data, size));
  try {
    if (auto root = mirn::pex::xml::parseXMLTest(text)) mirn::pex::flattenPex(root);
  } catch (const mirn::pex::xml::ParseError&) {
  }
  mirn::pex::xml::parseArgs(text);
  zvfuzz::require(mirn::pex::xml::fromXMLString(mirn::pex::xml::toXMLString(text)) == text,
                  "fromXMLString(toXMLString(s)) == s");
  return 0;
}
