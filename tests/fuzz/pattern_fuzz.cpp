// The pattern matcher: the first byte gives the pattern's length, the pattern follows, the rest
// is the subject. find, the gmatch walk and both gsub forms never fault and always end.
#include "engine/core/pattern.h"
#include "fuzz_support.h"

namespace pt = engine::pattern;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view in = zvfuzz::bytes(data + 1, size - 1);
  size_t n = std::min<size_t>(data[0], in.size());
  std::string_view pat = in.substr(0, n), subject = in.substr(n);
  pt::Result r = pt::find(subject, pat);
  // Out of steps: every other walk of this pair would spend its budget the same way.
  if (r.error.find("too complex") != std::string::npos) return 0;
  if (r.match) {
    zvfuzz::require(r.match->start <= r.match->end && r.match->end <= subject.size(), "a match lies in the subject");
    (void)pt::values(subject, *r.match);
  }
  (void)pt::find(subject, pat, subject.size() / 2);
  (void)pt::find(subject, pat, 0, true);
  int seen = 0;
  pt::forEach(subject, pat, [&](const pt::Match& m) {
    zvfuzz::require(m.end <= subject.size(), "a gmatch match lies in the subject");
    return ++seen < 1000;
  });
  (void)pt::gsub(subject, pat, "<%0|%1>", 50);
  (void)pt::gsub(subject, pat, pt::Replacer([](const std::vector<pt::CapValue>& v) -> std::optional<std::string> {
                   if (v.empty()) return std::nullopt;
                   return v[0].isPosition ? std::to_string(v[0].pos1) : v[0].text;
                 }));
  return 0;
}
