// Slow clients against the stand-in service (a program of its own, on loopback). First a client
// announces a 1 GB body and sends it as fast as it can: printed, the time to the answer and how
// much it got to send. Then N connections
// each send a request line and then one header byte a second, never finishing the head, while a
// normal client asks for a token and the genres every 250 ms, each on a new connection. A slow
// connection the service closes is opened again at once, so the count stays up all the run.
// Printed: the normal requests' time to the answer (median, p90, worst, how many over 1 s), how
// many were not answered within 20 s, and how many slow connections the service closed (and
// were opened again).
//   bench_slow_clients_bench [standin-program] [connections] [seconds]
// The program defaults to the stand-in of this build; the connections are 1 to 2000 (default
// 1000), the run 5 to 120 s (default 20).
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "standin_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

const std::string P = "/api/public/v1/";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int connectTo(int port, bool nonBlocking) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One request on a connection of its own; the reply's status and body, or status 0 when no
// whole reply came within the time limit.
struct Reply {
  int status = 0;
  std::string body;
};

Reply ask(int port, const std::string& request, Clock::time_point deadline) {
  Reply out;
  int fd = connectTo(port, true);
  if (fd < 0) return out;
  pollfd p{fd, POLLOUT, 0};
  size_t sent = 0;
  std::string got;
  while (Clock::now() < deadline) {
    p.events = sent < request.size() ? POLLOUT : POLLIN;
    int left = static_cast<int>(std::max(1.0, ms(deadline - Clock::now())));
    if (::poll(&p, 1, std::min(left, 100)) <= 0) continue;
    if (sent < request.size()) {
      ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      else if (errno != EAGAIN) break;
      continue;
    }
    char buf[8192];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EAGAIN) continue;
    break;  // closed: the reply is complete (Connection: close)
  }
  ::close(fd);
  size_t headEnd = got.find("\r\n\r\n");
  if (got.rfind("HTTP/1.1 ", 0) == 0 && headEnd != std::string::npos) {
    out.status = std::atoi(got.c_str() + 9);
    out.body = got.substr(headEnd + 4);
  }
  return out;
}

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  fs::path standin = argc > 1 && argv[1][0] ? fs::path(argv[1])
                                            : fs::path(argv[0]).parent_path() / ".." / "tools" / "service" / "zorvel-standin";
  const int slowCount = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 2000) : 1000;
  const double seconds = argc > 3 ? std::clamp(std::atof(argv[3]), 5.0, 120.0) : 20;

  // Room for the slow connections on both sides (the stand-in inherits the limit).
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  rlim_t want = static_cast<rlim_t>(slowCount) * 2 + 256;
  if (lim.rlim_cur < want) {
    lim.rlim_cur = std::min(want, lim.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }

  const fs::path seedDir = ZVSERVICE_SEED_DIR;
  fs::path data = fs::temp_directory_path() / ("zv-slowclients-" + std::to_string(::getpid()));
  fs::create_directories(data);
  std::string db = (data / "standin.db").string(), dir = seedDir.string(), exe = standin.string();
  zvbench::StandinProcess service;
  if (!service.start(exe, db, dir)) return 1;
  const int port = service.port;
  json cfg = json::parse(std::ifstream(seedDir / "config.json"));
  const std::string credential =
      "Basic " + base64(cfg["client_id"].get<std::string>() + ":" + cfg["client_secret"].get<std::string>());

  // First a body announced at 1 GB and sent as fast as loopback takes it: the time to the
  // service's answer, and how much of the body the client got to send by then.
  {
    int fd = connectTo(port, false);
    std::string head = "POST " + P + "token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000000\r\n\r\n";
    const std::string chunk(256 * 1024, 'b');
    size_t sent = 0;
    std::string answer;
    auto t0 = Clock::now();
    bool closed = fd < 0 || ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0;
    while (!closed && answer.find("\r\n\r\n") == std::string::npos && ms(Clock::now() - t0) < 30000) {
      pollfd p{fd, static_cast<short>(POLLIN | (sent < 1000000000u ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char b[4096];
        ssize_t n = ::recv(fd, b, sizeof b, 0);
        if (n > 0) answer.append(b, static_cast<size_t>(n));
        else closed = true;
      } else if (p.revents & POLLOUT) {
        ssize_t n = ::send(fd, chunk.data(), std::min(chunk.size(), 1000000000u - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN) closed = true;
      }
    }
    if (fd >= 0) ::close(fd);
    std::printf("a body announced at 1 GB: answer \"%s\" after %.0f ms, %.1f MB of the body sent by then\n",
                answer.substr(0, answer.find("\r\n")).c_str(), ms(Clock::now() - t0), sent / 1048576.0);
  }

  // The slow connections: a request line, then a header byte a second.
  std::vector<int> slow;
  for (int i = 0; i < slowCount; ++i) {
    int fd = connectTo(port, true);
    if (fd >= 0) slow.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::atomic<int> slowClosed{0};
  std::thread trickle([&] {
    std::vector<char> open(slow.size(), 0), closed(slow.size(), 0);
    int reopened = 0;
    const std::string start = "GET " + P + "core/genres HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (int tick = 0; !done; ++tick) {
      for (size_t i = 0; i < slow.size(); ++i) {
        if (closed[i]) {
          if (slow[i] < 0) slow[i] = connectTo(port, true);
          if (slow[i] < 0) continue;
          closed[i] = 0;
        }
        const std::string& what = open[i] ? std::string("a") : start;
        ssize_t n = ::send(slow[i], what.data(), what.size(), MSG_NOSIGNAL);
        if (n > 0) open[i] = 1;
        else if (n < 0 && errno != EAGAIN && errno != ENOTCONN) closed[i] = 1;
        char b[512];
        pollfd p{slow[i], POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && ::recv(slow[i], b, sizeof b, MSG_DONTWAIT) <= 0) closed[i] = 1;
      }
      for (size_t i = 0; i < slow.size(); ++i) {
        if (!closed[i] || slow[i] < 0) continue;
        ::close(slow[i]);
        ++reopened;
        slow[i] = connectTo(port, true);
        open[i] = closed[i] = 0;
        if (slow[i] < 0) closed[i] = 1;  // tried again on the next tick
      }
      slowClosed = reopened;
      for (int k = 0; k < 10 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // all of them connected and trickling

  // Each normal request's time to its answer; one not answered within 20 s counts as 20 s.
  std::vector<double> lat;
  int unanswered = 0, failed = 0;
  auto begin = Clock::now();
  while (ms(Clock::now() - begin) < seconds * 1000) {
    auto t0 = Clock::now();
    Reply tok = ask(port,
                    "POST " + P + "token HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + credential +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                    t0 + std::chrono::seconds(20));
    lat.push_back(ms(Clock::now() - t0));
    std::string token;
    if (tok.status == 200) token = json::parse(tok.body, nullptr, false).value("token", "");
    if (tok.status == 0) ++unanswered;
    else if (token.empty()) ++failed;
    if (!token.empty()) {
      auto t1 = Clock::now();
      Reply genres = ask(port,
                         "GET " + P + "core/genres HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                             "\r\nConnection: close\r\n\r\n",
                         t1 + std::chrono::seconds(20));
      lat.push_back(ms(Clock::now() - t1));
      if (genres.status == 0) ++unanswered;
      else if (genres.status != 200) ++failed;
    }
    auto next = t0 + std::chrono::milliseconds(250);
    if (Clock::now() < next) std::this_thread::sleep_until(next);
  }
  done = true;
  trickle.join();
  std::sort(lat.begin(), lat.end());
  auto at = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, static_cast<size_t>(p * lat.size()))]; };
  size_t overOne = static_cast<size_t>(std::count_if(lat.begin(), lat.end(), [](double d) { return d > 1000; }));
  std::printf("stand-in %s\n", exe.c_str());
  std::printf("%zu slow connections (a header byte a second), %.0f s: %zu normal requests, time to the answer "
              "median %.1f ms, p90 %.1f ms, worst %.1f ms, %zu over 1 s; not answered within 20 s %d, failed %d; "
              "slow connections closed by the service (and opened again) %d\n",
              slow.size(), seconds, lat.size(), at(0.5), at(0.9), lat.empty() ? 0.0 : lat.back(), overOne, unanswered,
              failed, slowClosed.load());
  for (int fd : slow)
    if (fd >= 0) ::close(fd);
  service.stop();
  std::error_code ec;
  fs::remove_all(data, ec);
  return 0;
}
