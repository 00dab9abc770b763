// Cost of the particle loader's XML reader on long texts: attribute texts of n letters with no
// "=" (each start inside the run once rescanned the run), and element texts of n "<a" with no
// ">" (each once searched the rest of the text), at n = 10,000 to 80,000. Beside them, in the
// same run and on the same texts, a plain pass: one std::find over the text, the least any
// reader of it must do. Linear cost shows as a time per letter that stays flat as n grows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "mirn2/extras/pexXml.h"

namespace {

// Median over runs of one call's time, in ms.
double medianMs(int runs, const std::function<void()>& body) {
  std::vector<double> per;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    body();
    auto t1 = std::chrono::steady_clock::now();
    per.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(per.begin(), per.end());
  return per[per.size() / 2];
}

volatile size_t sink = 0;

}  // namespace

int main() {
  engine::setPrintHandler([](const std::string&) {});
  std::printf("%-28s %8s %12s %12s %12s %9s\n", "text", "n", "reader ms", "ns/letter", "plain ms", "ratio");
  for (int n : {10000, 20000, 40000, 80000}) {
    std::string letters(n, 'a');
    std::string opens;
    for (int i = 0; i < n / 2; ++i) opens += "<a";
    struct Case {
      const char* what;
      const std::string& text;
      std::function<void()> reader;
      char plainFor;
    } cases[] = {
        {"parseArgs: letters", letters, [&] { sink = sink + mirn::pex::xml::parseArgs(letters)->count(); }, '='},
        {"parseXMLTest: \"<a\" runs", opens,
         [&] {
           try {
             sink = sink + (mirn::pex::xml::parseXMLTest(opens) ? 1 : 0);
           } catch (const mirn::pex::xml::ParseError&) {
             sink = sink + 2;
           }
         },
         '>'},
    };
    for (auto& c : cases) {
      double reader = 0, plain = 0;
      // Interleaved, so both sides meet the same load on the shared machine.
      std::vector<double> rs, ps;
      for (int r = 0; r < 9; ++r) {
        rs.push_back(medianMs(1, c.reader));
        ps.push_back(medianMs(1, [&] { sink = sink + (std::find(c.text.begin(), c.text.end(), c.plainFor) - c.text.begin()); }));
      }
      std::sort(rs.begin(), rs.end());
      std::sort(ps.begin(), ps.end());
      reader = rs[rs.size() / 2];
      plain = ps[ps.size() / 2];
      std::printf("%-28s %8d %12.3f %12.2f %12.4f %9.0f\n", c.what, n, reader, reader * 1e6 / c.text.size(), plain,
                  plain > 0 ? reader / plain : 0);
    }
  }
  return 0;
}
