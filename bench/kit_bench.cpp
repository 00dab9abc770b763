// Cost of the kit's event bus (post to N listeners) and of a JSON table file save and load
// of a 1,000-entry table. Plain timing loops; prints the median of repeated runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/value.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"

using namespace engine;

namespace {

// Median over `runs` of the time per call, each run timing `iters` calls.
double medianNs(int runs, int iters, const std::function<void()>& body) {
  std::vector<double> per;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iters; ++i) body();
    auto t1 = std::chrono::steady_clock::now();
    per.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / iters);
  }
  std::sort(per.begin(), per.end());
  return per[per.size() / 2];
}

void report(const std::string& what, double ns) {
  if (ns >= 1e6) std::printf("%-44s median %10.3f ms\n", what.c_str(), ns / 1e6);
  else if (ns >= 1e3) std::printf("%-44s median %10.3f us\n", what.c_str(), ns / 1e3);
  else std::printf("%-44s median %10.1f ns\n", what.c_str(), ns);
}

}  // namespace

int main() {
  initLoop({30, true});
  char tmpl[] = "/tmp/zv-kitbench-XXXXXX";
  std::string root = mkdtemp(tmpl);
  setDirectories("", root, root);
  setPrintHandler([](const std::string&) {});

  for (int n : {1, 10, 100}) {
    std::string name = "onBench" + std::to_string(n);
    long long hits = 0;
    for (int i = 0; i < n; ++i) mirn::listen(name, Value(fn([&hits](const Args&) { ++hits; })));
    auto params = Table::make({{"score", 10}, {"id", "abc"}});
    double ns = medianNs(15, n >= 100 ? 2000 : 20000, [&] { mirn::post(name, params); });
    report("post to " + std::to_string(n) + " listener(s)", ns);
  }

  auto big = Table::make();
  for (int i = 0; i < 1000; ++i)
    big->set("song" + std::to_string(i),
             Table::make({{"id", i}, {"title", "Song number " + std::to_string(i)}, {"owned", i % 2 == 0}}));
  report("table save, 1,000 entries", medianNs(15, 20, [&] { mirn::tbl::save(Value(big), "bench.json"); }));
  report("table load, 1,000 entries", medianNs(15, 20, [&] { (void)mirn::tbl::load("bench.json"); }));

  std::filesystem::remove_all(root);
  return 0;
}
