// The scripted-run reader: any script text reads into commands that each have a word and are
// either valid or refused with a reason.
#include "fuzz_support.h"
#include "scriptrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto cmds = zv::scriptrun::parse(std::string(zvfuzz::bytes(data, size)));
  for (auto& c : cmds) {
    zvfuzz::require(!c.words.empty(), "a command has a word");
    std::string why;
    if (!zv::scriptrun::valid(c, why)) zvfuzz::require(!why.empty(), "a refused command says why");
  }
  return 0;
}
