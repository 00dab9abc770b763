// Cost of the engine's table hot path (get, set, iteration on tables without hooks) and of
// a frame with 10,000 live timers. Plain timing loops; prints the median of repeated runs.
//
//   bench_table_timer_bench [case [runs]]
//
// With a case (get-hit, get-miss, set-existing, set-new, iterate, small, by-name, timers) only that one runs,
// `runs` times (default 31): counting instructions under a simulator at two run counts and
// taking the difference gives the cost of the case alone, set-up excluded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/value.h"

using namespace engine;

namespace {

// Median over `runs` of the time per operation, each run timing `iters` calls of body,
// each call doing `ops` operations.
double medianNs(int runs, int iters, int ops, const std::function<void()>& body) {
  std::vector<double> per;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iters; ++i) body();
    auto t1 = std::chrono::steady_clock::now();
    per.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(iters) * ops));
  }
  std::sort(per.begin(), per.end());
  return per[per.size() / 2];
}

// The medians of two bodies timed in turn, run after run, so both see the same machine.
std::pair<double, double> sideBySide(int runs, int iters, int ops, const std::function<void()>& a,
                                     const std::function<void()>& b) {
  std::vector<double> pa, pb;
  for (int r = 0; r < runs; ++r)
    for (int side = 0; side < 2; ++side) {
      const auto& body = side == 0 ? a : b;
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < iters; ++i) body();
      auto t1 = std::chrono::steady_clock::now();
      (side == 0 ? pa : pb).push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(iters) * ops));
    }
  std::sort(pa.begin(), pa.end());
  std::sort(pb.begin(), pb.end());
  return {pa[pa.size() / 2], pb[pb.size() / 2]};
}

// A map keyed by std::string that also finds a key from its text, as a careful programmer
// may write one.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using TextMap = std::unordered_map<std::string, double, TextHash, std::equal_to<>>;

volatile double sink = 0;

}  // namespace

int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 31;
  auto wanted = [&](const char* name) { return !only || std::strcmp(only, name) == 0; };
  setPrintHandler([](const std::string&) {});
  initLoop({30, true});

  // A record of 32 named fields and a list of 256 numbers: the shapes the kit's tables have.
  std::vector<Value> names;
  for (int i = 0; i < 32; ++i) names.emplace_back("field" + std::to_string(i));
  auto rec = Table::make();
  for (auto& n : names) rec->set(n, 1.0);
  auto list = Table::make();
  for (int i = 1; i <= 256; ++i) list->set(i, static_cast<double>(i));

  double getHit = !wanted("get-hit") ? 0 : medianNs(runs, 2000, 64, [&] {
    double s = 0;
    for (auto& n : names) s += rec->get(n).asNumber();
    for (int i = 1; i <= 32; ++i) s += list->get(i).asNumber();
    sink = s;
  });
  Value missing("absent");
  double getMiss = !wanted("get-miss") ? 0 : medianNs(runs, 2000, 64, [&] {
    double s = 0;
    for (int i = 0; i < 64; ++i) s += rec->get(missing).isNil() ? 1 : 0;
    sink = s;
  });
  double setExisting = !wanted("set-existing") ? 0 : medianNs(runs, 2000, 64, [&] {
    for (auto& n : names) rec->set(n, 2.0);
    for (int i = 1; i <= 32; ++i) list->set(i, 3.0);
  });
  double setNew = !wanted("set-new") ? 0 : medianNs(runs, 200, 64, [&] {
    auto t = Table::make();
    for (auto& n : names) t->set(n, 1.0);
    for (int i = 1; i <= 32; ++i) t->set(i, 1.0);
  });
  double iterate = !wanted("iterate") ? 0 : medianNs(runs, 500, 288, [&] {
    double s = 0;
    rec->each([&](const Value&, const Value& v) { s += v.asNumber(); });
    list->each([&](const Value&, const Value& v) { s += v.asNumber(); });
    sink = s;
  });
  // Small records, searched in order rather than through an index: 4 fields (a point and a
  // size) and 14 (a song as the service sends it).
  double smallHit[2] = {0, 0}, smallMiss[2] = {0, 0}, smallBuild[2] = {0, 0};
  for (int k = 0; k < 2 && wanted("small"); ++k) {
    const size_t n = k == 0 ? 4 : 14;
    auto small = Table::make();
    for (size_t i = 0; i < n; ++i) small->set(names[i], 1.0);
    smallHit[k] = medianNs(runs, 2000, 64, [&] {
      double s = 0;
      for (size_t r = 0; r < 64; ++r) s += small->get(names[r % n]).asNumber();
      sink = s;
    });
    smallMiss[k] = medianNs(runs, 2000, 64, [&] {
      double s = 0;
      for (int i = 0; i < 64; ++i) s += small->get(missing).isNil() ? 1 : 0;
      sink = s;
    });
    smallBuild[k] = medianNs(runs, 2000, static_cast<int>(n), [&] {
      auto t = Table::make();
      for (size_t i = 0; i < n; ++i) t->set(names[i], 1.0);
    });
  }
  // Reads and writes by name, from the text of the name (a const char*, as code spells a field),
  // against std::unordered_map<std::string, double> of the same names found the same way: a
  // record big enough for an index (32 fields) and the small ones searched in order.
  struct ByName {
    size_t fields;
    double get, mapGet, textMapGet, set, mapSet;
  };
  std::vector<ByName> byName;
  for (size_t n : {size_t{32}, size_t{14}, size_t{4}}) {
    if (!wanted("by-name")) break;
    std::vector<std::string> text;
    for (size_t i = 0; i < n; ++i) text.push_back("field" + std::to_string(i));
    std::vector<const char*> cnames;
    for (size_t r = 0; r < 64; ++r) cnames.push_back(text[r % n].c_str());
    auto t = Table::make();
    std::unordered_map<std::string, double> m;
    TextMap tm;
    for (auto& k : text) t->set(k, 1.0), m[k] = 1.0, tm[k] = 1.0;
    ByName b{n, 0, 0, 0, 0, 0};
    std::tie(b.get, b.mapGet) = sideBySide(runs, 2000, 64, [&] {
      double s = 0;
      for (const char* k : cnames) s += t->get(k).asNumber();
      sink = s;
    }, [&] {
      double s = 0;
      for (const char* k : cnames) s += m.find(k)->second;
      sink = s;
    });
    b.textMapGet = medianNs(runs, 2000, 64, [&] {
      double s = 0;
      for (const char* k : cnames) s += tm.find(std::string_view(k))->second;
      sink = s;
    });
    double x = 0;
    std::tie(b.set, b.mapSet) = sideBySide(runs, 2000, 64, [&] {
      x += 1;
      for (const char* k : cnames) t->set(k, x);
    }, [&] {
      x += 1;
      for (const char* k : cnames) m[k] = x;
    });
    byName.push_back(b);
  }

  if (wanted("get-hit")) std::printf("table get (hit)          median %8.2f ns/op\n", getHit);
  if (wanted("get-miss")) std::printf("table get (missing key)  median %8.2f ns/op\n", getMiss);
  if (wanted("set-existing")) std::printf("table set (existing key) median %8.2f ns/op\n", setExisting);
  if (wanted("set-new")) std::printf("table set (new key)      median %8.2f ns/op\n", setNew);
  if (wanted("iterate")) std::printf("table iteration          median %8.2f ns/entry\n", iterate);
  for (int k = 0; k < 2 && wanted("small"); ++k)
    std::printf("%2d-field record: get (hit) %6.2f ns/op, get (missing) %6.2f ns/op, build %6.2f ns/field\n",
                k == 0 ? 4 : 14, smallHit[k], smallMiss[k], smallBuild[k]);
  for (const ByName& b : byName)
    std::printf("by name, %2zu fields: read %6.2f ns vs map find %6.2f ns (ratio %.2f; text-keyed map %.2f ns), "
                "write %6.2f ns vs map %6.2f ns (ratio %.2f)\n",
                b.fields, b.get, b.mapGet, b.get / b.mapGet, b.textMapGet, b.set, b.mapSet, b.set / b.mapSet);
  if (!wanted("timers")) return 0;

  // 10,000 live repeating timers at 30 fps on the virtual clock: the time a frame (its timer
  // passes and stages) takes, first with periods of 1 ms to 10 s (a few hundred firings per
  // frame), then with every timer far in the future (none due).
  for (int round = 0; round < 2; ++round) {
    initLoop({30, true});
    std::vector<TimerRef> keep;
    int fired = 0;
    for (int i = 0; i < 10000; ++i) {
      double delay = round == 0 ? 1 + (i * 7919) % 10000 : 1e9 + i;
      keep.push_back(performWithDelay(delay, [&fired] { ++fired; }, 0));
    }
    std::vector<double> per;
    for (int f = 0; f < 301; ++f) {
      auto t0 = std::chrono::steady_clock::now();
      advance(1000.0 / 30);
      auto t1 = std::chrono::steady_clock::now();
      per.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(per.begin(), per.end());
    std::printf("10,000 live timers, %s median %10.2f us/frame (%.0f firings/frame)\n",
                round == 0 ? "periods 1 ms..10 s:" : "none due:          ", per[per.size() / 2], fired / 301.0);
  }
  return 0;
}
