// Hostile peers against a LAN host, on loopback only: for each attack, the longest frame the
// host's loop ran, the memory it held beyond its own, its diagnostics, and the round trip of a
// good peer pinging it all along.
//
//   bench_lan_bench [CASE...]     cases: accept300 acceptNoFd announce stall unread burst leave
//
// Each case runs in a process of its own (the host, paced at 30 frames a second), which forks
// the peers (a good one and the attackers, raw sockets) into another. Every attack is bounded in
// time and size and closes everything at the end:
//   accept300   the host's descriptors limited to 128 (its soft limit, set in its own process
//               only, as `ulimit -Sn 128` would), 300 connections held for 3 s
//   acceptNoFd  no descriptor left at all in the host for 2 s while 300 connections wait
//   announce    200 peers each send a header announcing 1 MiB and nothing more, for 3 s
//   stall       50 peers each send half of a 1 MiB frame and stop, for 4 s (frame time-out 2 s)
//   unread      a peer that never reads while the host sends it 1 MB a frame, for 3 s
//   burst       ten 1 MB frames (a list of small tables) in one burst, five bursts
//   leave       10,000 peers connect, then all leave at once
// Columns: frames run, the longest frame and how many passed 50 ms, the peak resident memory
// beyond what the host held before the attack, diagnostic lines, the good peer's round trip
// (median, longest, pings answered), and the peers the host held when the attack ended.
// With LAN_BENCH_LOG set, each case also shows its first diagnostics and every peer dropped.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"
#include "engine/core/events.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/lan.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double residentMB() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string frameOf(const std::string& payload) {
  std::string out(4, '\0');
  uint32_t n = static_cast<uint32_t>(payload.size());
  out[0] = static_cast<char>(n >> 24), out[1] = static_cast<char>(n >> 16), out[2] = static_cast<char>(n >> 8), out[3] = static_cast<char>(n);
  return out + payload;
}

// ---- the peers' side (raw sockets, no engine) -------------------------------------------------

int connectTo(int port, int rcvbuf = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (rcvbuf) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads n bytes within ms; false on time-out or close.
bool readExactly(int fd, char* out, size_t n, double ms) {
  auto start = Clock::now();
  size_t have = 0;
  while (have < n) {
    double left = ms - msSince(start);
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
    ssize_t k = ::recv(fd, out + have, n - have, 0);
    if (k <= 0) return false;
    have += static_cast<size_t>(k);
  }
  return true;
}

// The good peer: a ping every 20 ms, each waiting (up to 5 s) for its pong.
struct GoodPeer {
  int fd = -1;
  std::vector<double> rtts;
  int lost = 0;
  bool pingOnce(int i) {
    auto t0 = Clock::now();
    if (!sendAll(fd, frameOf(R"({"name":"ping","i":)" + std::to_string(i) + "}"))) return false;
    for (;;) {
      char h[4];
      double left = 5000 - msSince(t0);
      if (!readExactly(fd, h, 4, left)) return false;
      size_t n = (size_t(uint8_t(h[0])) << 24) | (size_t(uint8_t(h[1])) << 16) | (size_t(uint8_t(h[2])) << 8) | size_t(uint8_t(h[3]));
      std::string body(n, '\0');
      if (!readExactly(fd, body.data(), n, 5000 - msSince(t0))) return false;
      if (body.find("\"pong\"") != std::string::npos && body.find("\"i\":" + std::to_string(i)) != std::string::npos) {
        rtts.push_back(msSince(t0));
        return true;
      }
    }
  }
  void run(const std::atomic<bool>& stop) {
    for (int i = 1; !stop; ++i) {
      if (!pingOnce(i)) {
        ++lost;
        if (lost > 3) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

void holdFor(double ms) { std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(ms * 1000))); }

void closeAll(std::vector<int>& fds) {
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  fds.clear();
}

// The peers' process: the good peer joins and answers one ping, the host is told ('g') and says
// when to go ('a'); the attack runs with the good peer pinging; 'h' marks the end of the hold;
// then the results go back as one line.
[[noreturn]] void peers(const std::string& which, int port, int ctl) {
  GoodPeer good;
  good.fd = connectTo(port);
  bool warm = good.fd >= 0 && good.pingOnce(0);
  good.rtts.clear();
  char c = 'g';
  if (::write(ctl, &c, 1) != 1 || !readExactly(ctl, &c, 1, 10000) || c != 'a') _exit(3);
  std::atomic<bool> stop{false};
  std::thread pinger([&] {
    if (warm) good.run(stop);
  });
  auto markHold = [ctl] {  // then a moment for the host to count its peers before they go
    char h = 'h';
    if (::write(ctl, &h, 1) != 1) _exit(3);
    holdFor(200);
  };
  std::vector<int> fds;
  if (which == "accept300" || which == "acceptNoFd") {
    for (int i = 0; i < 300; ++i) fds.push_back(connectTo(port));
    holdFor(3000);
    markHold();
  } else if (which == "announce") {
    std::string header = frameOf(std::string()).substr(0, 4);
    header[1] = 0x10;  // 1 MiB announced
    for (int i = 0; i < 200; ++i) {
      int fd = connectTo(port);
      if (fd >= 0) sendAll(fd, header);
      fds.push_back(fd);
    }
    holdFor(3000);
    markHold();
  } else if (which == "stall") {
    std::string half = frameOf(std::string(1 << 20, ' ')).substr(0, 4 + (1 << 19));
    for (int i = 0; i < 50; ++i) {
      int fd = connectTo(port);
      if (fd >= 0) sendAll(fd, half);
      fds.push_back(fd);
    }
    holdFor(4000);
    markHold();
  } else if (which == "unread") {
    int fd = connectTo(port, 4096);
    if (fd >= 0) sendAll(fd, frameOf(R"({"name":"flood me"})"));
    fds.push_back(fd);
    holdFor(3000);
    markHold();
  } else if (which == "burst") {
    std::string list = R"({"name":"burst","list":[)";
    for (int i = 0; list.size() < 999000; ++i) list += R"({"a":)" + std::to_string(i) + "},";
    list += "{}]}";
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += frameOf(list);
    int fd = connectTo(port);
    fds.push_back(fd);
    for (int b = 0; b < 5 && fd >= 0; ++b) {
      sendAll(fd, ten);
      holdFor(600);
    }
    holdFor(500);
    markHold();
  } else if (which == "leave") {
    for (int i = 0; i < 10000; ++i) fds.push_back(connectTo(port));
    holdFor(2000);
    markHold();
    closeAll(fds);  // all at once
    holdFor(2000);
  }
  closeAll(fds);
  holdFor(300);
  stop = true;
  pinger.join();
  std::sort(good.rtts.begin(), good.rtts.end());
  double median = good.rtts.empty() ? -1 : good.rtts[good.rtts.size() / 2];
  double longest = good.rtts.empty() ? -1 : good.rtts.back();
  std::string line = std::to_string(median) + " " + std::to_string(longest) + " " + std::to_string(good.rtts.size()) + " " +
                     std::to_string(good.lost) + "\n";
  if (::write(ctl, line.data(), line.size()) < 0) _exit(3);
  ::close(ctl);
  ::close(good.fd);
  _exit(0);
}

// ---- the host's side ---------------------------------------------------------------------------

int freePort() { return zvtest::unusedPort(); }

[[noreturn]] void host(const std::string& which) {
  if (which == "stall") ::setenv("ZV_LAN_FRAME_TIMEOUT_MS", "2000", 1);  // read when the settings are
  long logLines = 0;
  std::string firstLines;
  setPrintHandler([&](const std::string& l) {
    if (++logLines <= 3) firstLines += "    | " + l.substr(0, 110) + "\n";
  });
  initLoop({.fps = 30, .virtualClock = false});
  auto& s = lan::settings();
  s.bindAddress = "127.0.0.1";
  s.beaconAddress = "127.0.0.1";
  s.beaconPort = freePort();  // beacons to a port nobody listens on
  lan::Host h;
  if (!h.start()) _exit(2);

  Value target;  // the peer that asked to be flooded
  runtime().add("lanMessage", Value(fn([&](const Args& a) {
                  TableRef e = arg(a, 0).table();
                  TableRef m = e ? e->sub("message") : nullptr;
                  if (!m) return;
                  if (m->str("name") == "ping") h.send(e->get("client"), Table::make({{"name", "pong"}, {"i", m->get("i")}}));
                  else if (m->str("name") == "flood me") target = e->get("client");
                })));
  if (std::getenv("LAN_BENCH_LOG"))
    runtime().add("lanClientDropped", Value(fn([](const Args& a) {
                    std::fprintf(stderr, "dropped: %s at %.0f ms\n", arg(a, 0).table()->str("message").c_str(), nowMs());
                  })));
  auto flood = Table::make({{"name", "flood"}, {"pad", std::string(64 * 1024, 'y')}});

  for (int i = 0; i < 10; ++i) runFrame();  // warm
  double base = residentMB();
  int ctl[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ctl) != 0) _exit(2);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ctl[0]);
    peers(which, h.port(), ctl[1]);
  }
  ::close(ctl[1]);
  fcntl(ctl[0], F_SETFL, O_NONBLOCK);

  std::vector<double> frames;
  double peak = 0;
  std::string result;
  size_t heldAtEnd = 0;
  std::vector<int> filler;
  std::thread freer;
  const double period = 1000.0 / 30;
  auto start = Clock::now();
  auto next = start;
  bool ended = false;
  Clock::time_point endedAt;
  while (msSince(start) < 60000) {
    auto t0 = Clock::now();
    runFrame();
    if (!target.isNil()) {
      for (int i = 0; i < 16; ++i)  // about 1 MB a frame
        if (!h.send(target, flood)) {
          target = Value();
          break;
        }
    }
    frames.push_back(msSince(t0));
    peak = std::max(peak, residentMB() - base);
    char buf[256];
    ssize_t n;
    while ((n = ::read(ctl[0], buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (c == 'g' && result.empty()) {
          if (which == "accept300") {
            rlimit r{};
            ::getrlimit(RLIMIT_NOFILE, &r);
            r.rlim_cur = 128;
            ::setrlimit(RLIMIT_NOFILE, &r);
          } else if (which == "acceptNoFd") {  // none left for 2 s, given back by another thread
            for (int fd; (fd = ::dup(0)) >= 0;) filler.push_back(fd);
            freer = std::thread([&filler] {
              std::this_thread::sleep_for(std::chrono::seconds(2));
              for (int fd : filler) ::close(fd);
            });
          }
          char go = 'a';
          if (::write(ctl[0], &go, 1) != 1) _exit(2);
        } else if (c == 'h') {
          heldAtEnd = h.peerCount(); if (std::getenv("LAN_BENCH_LOG")) std::fprintf(stderr, "hold ends: %zu peers, frame %zu\n", heldAtEnd, frames.size());
        } else {
          result += c;
        }
      }
    }
    if (n == 0 && !ended) {
      ended = true;
      endedAt = Clock::now();
    }
    if (ended && msSince(endedAt) > 300) break;
    next += std::chrono::microseconds(static_cast<long>(period * 1000));
    std::this_thread::sleep_until(next);
    if (Clock::now() > next) next = Clock::now();
  }
  if (freer.joinable()) freer.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  double med = -1, longest = -1;
  int pings = 0, lost = 0;
  std::sscanf(result.c_str(), "%lf %lf %d %d", &med, &longest, &pings, &lost);
  double maxFrame = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
  long over = std::count_if(frames.begin(), frames.end(), [](double f) { return f > 50; });
  std::printf("%-11s %7zu %10.1f %7ld %10.1f %9ld %8.1f %8.1f %6d%s %6zu\n", which.c_str(), frames.size(), maxFrame, over, peak,
              logLines, med, longest, pings, lost ? "!" : " ", heldAtEnd);
  if (std::getenv("LAN_BENCH_LOG")) std::printf("%s", firstLines.c_str());
  std::fflush(stdout);
  h.stop();
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> cases(argv + 1, argv + argc);
  if (cases.empty()) cases = {"accept300", "acceptNoFd", "announce", "stall", "unread", "burst", "leave"};
  std::printf("%-11s %7s %10s %7s %10s %9s %8s %8s %7s %6s\n", "case", "frames", "maxFrame", ">50ms", "heldMB", "logLines",
              "rttMed", "rttMax", "pings", "peers");
  std::fflush(stdout);
  for (auto& c : cases) {
    pid_t pid = ::fork();
    if (pid == 0) host(c);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%-11s failed (status %d)\n", c.c_str(), status);
  }
  return 0;
}
