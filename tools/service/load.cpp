// zorvel-load: a bounded load run against the stand-in service on loopback. N clients, each on
// a keep-alive connection of its own, take a token and then, until the time is up, mix reads
// (song info, leaderboard, genres) with log-ins (the slow password hash). It prints the counts,
// the errors, the latencies (median, p99, worst) of each kind, and with --pid the service's
// resident memory at the start, its peak and at the end.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crypto.h"

namespace {

constexpr const char* kUsage =
    "usage: zorvel-load --port N [options]\n"
    "  --port N          the stand-in's port on 127.0.0.1 (required)\n"
    "  --clients N       concurrent clients, 1 to 1000 (default 200)\n"
    "  --seconds S       length of the run, 1 to 300 (default 30)\n"
    "  --login-share F   share of requests that are log-ins, 0 to 1 (default 0.1)\n"
    "  --client-id ID --client-secret S   the token credential (else ZORVEL_CLIENT_ID/SECRET)\n"
    "  --user E --pass P the member that logs in (default the demo member)\n"
    "  --pid PID         the service's process: sample its resident memory each 100 ms\n";

using Clock = std::chrono::steady_clock;
const std::string P = "/api/public/v1/";

// Each client thread fills a Tally of its own without locking and merges it into the shared one
// when its run ends.
struct Tally {
  std::vector<double> readMs, loginMs;
  long errors = 0;
  std::string firstError;
};

// Gives -1 when the status file can't be opened, which is also what the default pid of -1 leads
// to. atol skips the blanks after "VmRSS:" (6 characters) and stops at the unit.
long residentKb(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Sorts the caller's vector in place and picks the nearest rank. With 200 values, p = 0.99 gives
// 0.99 * 199 + 0.5 = 197.51, so index 197; p = 1.0 gives the last one. No samples give 0.
double pct(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  int port = -1, clients = 200, seconds = 30, pid = -1;
  double loginShare = 0.1;
  std::string id = std::getenv("ZORVEL_CLIENT_ID") ? std::getenv("ZORVEL_CLIENT_ID") : "zorvel-demo";
  std::string secret = std::getenv("ZORVEL_CLIENT_SECRET") ? std::getenv("ZORVEL_CLIENT_SECRET") : "";
  std::string user = "demo@zorvel.test", pass = "zorvel123";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own i, so the value just taken isn't parsed as an option on the next
    // turn.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "zorvel-load: " << a << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--port") port = std::atoi(next().c_str());
    else if (a == "--clients") clients = std::atoi(next().c_str());
    else if (a == "--seconds") seconds = std::atoi(next().c_str());
    else if (a == "--login-share") loginShare = std::atof(next().c_str());
    else if (a == "--client-id") id = next();
    else if (a == "--client-secret") secret = next();
    else if (a == "--user") user = next();
    else if (a == "--pass") pass = next();
    else if (a == "--pid") pid = std::atoi(next().c_str());
    else {
      std::cerr << kUsage;
      return a == "--help" ? 0 : 2;
    }
  }
  // atoi turns text that isn't a number into 0, which these ranges refuse. The share is tested in
  // negated form so that a NaN from atof fails too.
  if (port <= 0 || port > 65535 || clients < 1 || clients > 1000 || seconds < 1 || seconds > 300 ||
      !(loginShare >= 0 && loginShare <= 1) || secret.empty()) {
    std::cerr << "zorvel-load: a port, 1-1000 clients, 1-300 seconds, a login share in [0, 1] and the client secret are needed\n"
              << kUsage;
    return 2;
  }
  const std::string basic = "Basic " + zvservice::base64Encode(id + ":" + secret);
  const std::string form = httplib::detail::params_to_query_str({{"user", user}, {"pass", pass}});
  // Fixed before the threads start, so the time clients spend fetching their tokens counts towards
  // the run.
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::mutex mu;
  Tally all;
  // The starting value is read before any client exists, so it shows the service ahead of this
  // run's load.
  std::atomic<long> rssStart{residentKb(pid)}, rssPeak{rssStart.load()}, rssEnd{-1};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    // Without a pid the loop ends at once, and the join below works the same either way. Peaks
    // shorter than the 100 ms pause can be missed.
    while (pid > 0 && !done) {
      long kb = residentKb(pid);
      if (kb > rssPeak) rssPeak = kb;
      rssEnd = kb;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // c is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, since main joins them first.
    threads.emplace_back([&, c] {
      Tally t;
      // Seeded from the client's number, so a client draws the same sequence in every run while
      // different clients draw different ones.
      std::mt19937 rng(static_cast<unsigned>(c) * 7919u + 1);
      std::uniform_real_distribution<double> coin(0, 1);
      httplib::Client cli("127.0.0.1", port);  // loopback only
      cli.set_keep_alive(true);
      cli.set_connection_timeout(5, 0);
      cli.set_read_timeout(20, 0);
      auto fail = [&](const std::string& what) {
        ++t.errors;
        if (t.firstError.empty()) t.firstError = what;
      };
      std::string token;
      if (auto r = cli.Post((P + "token").c_str(), {{"Authorization", basic}}, "", "application/x-www-form-urlencoded");
          r && r->status == 200) {
        // The searched text is 9 characters long. In {"token":"abc"} it is found at 1, the value
        // starts at 10 and the closing quote is at 13, so the length is 13 - 1 - 9 = 3.
        auto at = r->body.find("\"token\":\"");
        if (at != std::string::npos) token = r->body.substr(at + 9, r->body.find('"', at + 9) - at - 9);
      }
      if (token.empty()) {
        fail("no token");
        // The client goes on with this placeholder, so its requests are still sent, timed and
        // checked.
        token = "none";
      }
      httplib::Headers bearer{{"Authorization", "Bearer " + token}};
      const char* reads[] = {"games/songs/1", "games/leaderboard/topinsong/7/1/20", "core/genres"};
      // The deadline is tested only between requests. One begun just before it still runs to its
      // reply or timeout, so the program can last longer than the given seconds.
      for (int k = 0; Clock::now() < end; ++k) {
        // The draw is from 0 up to but not including 1, so a share of 0 sends no log-ins and a
        // share of 1 sends no reads.
        bool login = coin(rng) < loginShare;
        auto t0 = Clock::now();
        auto r = login ? cli.Post((P + "authen/user/login").c_str(), bearer, form, "application/x-www-form-urlencoded")
                       : cli.Get((P + reads[k % 3]).c_str(), bearer);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!r) fail(std::string(login ? "log-in" : "read") + ": " + httplib::to_string(r.error()));
        else if (r->status != 200 || (login && r->body.find("\"success\"") == std::string::npos))
          fail(std::string(login ? "log-in" : "read") + ": status " + std::to_string(r->status));
        (login ? t.loginMs : t.readMs).push_back(ms);
      }
      std::lock_guard lock(mu);
      all.readMs.insert(all.readMs.end(), t.readMs.begin(), t.readMs.end());
      all.loginMs.insert(all.loginMs.end(), t.loginMs.begin(), t.loginMs.end());
      all.errors += t.errors;
      // Keeps the error of the first client to merge, which need not be the earliest one in time.
      if (all.firstError.empty()) all.firstError = t.firstError;
    });
  }
  for (auto& t : threads) t.join();
  // Set only after the clients have been joined, so memory is sampled for the whole load. From
  // here main reads the totals without the lock.
  done = true;
  sampler.join();

  size_t reads = all.readMs.size(), logins = all.loginMs.size();
  std::printf("clients %d, %d s, log-in share %.2f\n", clients, seconds, loginShare);
  // Rates divide by the requested seconds, not by the time that really passed.
  std::printf("requests %zu (%.0f/s), errors %ld%s%s\n", reads + logins, (reads + logins) / double(seconds), all.errors,
              all.firstError.empty() ? "" : ", first: ", all.firstError.c_str());
  std::printf("reads   %8zu  %7.0f/s  median %7.1f ms  p99 %7.1f ms  worst %7.1f ms\n", reads, reads / double(seconds),
              pct(all.readMs, 0.5), pct(all.readMs, 0.99), pct(all.readMs, 1.0));
  std::printf("log-ins %8zu  %7.1f/s  median %7.1f ms  p99 %7.1f ms  worst %7.1f ms\n", logins, logins / double(seconds),
              pct(all.loginMs, 0.5), pct(all.loginMs, 0.99), pct(all.loginMs, 1.0));
  if (pid > 0)
    std::printf("service resident memory: start %.1f MB, peak %.1f MB, end %.1f MB\n", rssStart / 1024.0,
                rssPeak / 1024.0, rssEnd / 1024.0);
  // 1 means at least one request or token fetch failed; 2 is kept for bad arguments.
  return all.errors == 0 ? 0 : 1;
}
