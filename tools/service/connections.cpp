// Connections of the stand-in: see connections.h.
#include "connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <iostream>
#include <string_view>

namespace zvservice {

using Clock = std::chrono::steady_clock;

struct Connections::Conn {
  int fd = -1;
  SSL *ssl = nullptr;
  bool handshaken = false;
  bool peerDone = false;     // the client shut its side after sending
  std::string buf;           // bytes read and not yet served
  std::size_t pos = 0;       // how far a worker has read buf
  // Where the request being served ends in buf, its announced body included; npos when that is
  // not known (a chunked body, or one the client sends only once asked for it).
  std::size_t requestEnd = 0;
  bool inHead = false;       // false: idle between requests
  Clock::time_point since;   // idle: since when; in a head: its first byte (or the accept)
  Clock::time_point lastByte;
  unsigned watched = 0;      // the events asked of epoll; 0: not registered
  std::size_t slot = 0;      // index in held_
  int served = 0;
  std::string remoteIp, localIp;
  int remotePort = 0, localPort = 0;

  ~Conn() {
    if (ssl) {
      SSL_shutdown(ssl);  // one try, no waiting: the close follows
      SSL_free(ssl);
    }
    if (fd >= 0) ::close(fd);
  }
};

namespace {

constexpr std::uint64_t kListenTag = 0, kWakeTag = 1;

int ms(Clock::duration d) { return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }

bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

void addressOf(const sockaddr_storage &a, std::string &ip, int &port) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (a.ss_family == AF_INET) {
    auto &v4 = reinterpret_cast<const sockaddr_in &>(a);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    auto &v6 = reinterpret_cast<const sockaddr_in6 &>(a);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

enum class Got { Bytes, End, Blocked, BlockedOnWrite, Failed };

// One non-blocking read of the connection (TLS or plain).
Got readSome(Connections::Conn &c, char *out, std::size_t size, std::size_t &n);

// The worker's view of a connection: first what the reactor already read, then the socket,
// each wait bounded by the read or write gap. What the worker still reads itself (a body sent
// only once asked for, or chunked) must also come within the request's deadline, so no client
// holds a worker by trickling it.
class ConnStream : public httplib::Stream {
 public:
  ConnStream(Connections::Conn &c, const ConnectionLimits &l)
      : c_(c), l_(l), deadline_(Clock::now() + std::chrono::milliseconds(l.requestMs)) {}
  bool is_readable() const override {
    if (c_.pos < c_.buf.size() || (c_.ssl && SSL_pending(c_.ssl) > 0)) return true;
    return waitFor(c_.fd, POLLIN, readWait());
  }
  bool is_writable() const override { return waitFor(c_.fd, POLLOUT, l_.writeGapMs); }
  ssize_t read(char *ptr, size_t size) override {
    if (c_.pos < c_.buf.size()) {
      std::size_t k = std::min(size, c_.buf.size() - c_.pos);
      std::memcpy(ptr, c_.buf.data() + c_.pos, k);
      c_.pos += k;
      return static_cast<ssize_t>(k);
    }
    for (;;) {
      std::size_t n = 0;
      switch (readSome(c_, ptr, size, n)) {
        case Got::Bytes: return static_cast<ssize_t>(n);
        case Got::End: return 0;
        case Got::Failed: return -1;
        case Got::Blocked:
          if (!waitFor(c_.fd, POLLIN, readWait())) return -1;
          break;
        case Got::BlockedOnWrite:
          if (!waitFor(c_.fd, POLLOUT, readWait())) return -1;
          break;
      }
    }
  }
  ssize_t write(const char *ptr, size_t size) override {
    for (;;) {
      short want = POLLOUT;
      if (c_.ssl) {
        int k = SSL_write(c_.ssl, ptr, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        if (k > 0) return k;
        int e = SSL_get_error(c_.ssl, k);
        if (e == SSL_ERROR_WANT_READ) want = POLLIN;
        else if (e != SSL_ERROR_WANT_WRITE) return -1;
      } else {
        ssize_t k = ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
        if (k >= 0) return k;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
      if (!waitFor(c_.fd, want, l_.writeGapMs)) return -1;
    }
  }
  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    ip = c_.remoteIp;
    port = c_.remotePort;
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    ip = c_.localIp;
    port = c_.localPort;
  }
  socket_t socket() const override { return c_.fd; }

 private:
  // The read gap, or what is left of the request's time when that is less (0 once it is up).
  int readWait() const { return std::max(0, std::min(l_.readGapMs, ms(deadline_ - Clock::now()))); }

  Connections::Conn &c_;
  const ConnectionLimits &l_;
  Clock::time_point deadline_;
};

Got readSome(Connections::Conn &c, char *out, std::size_t size, std::size_t &n) {
  if (c.ssl) {
    int k = SSL_read(c.ssl, out, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    if (k > 0) {
      n = static_cast<std::size_t>(k);
      return Got::Bytes;
    }
    switch (SSL_get_error(c.ssl, k)) {
      case SSL_ERROR_ZERO_RETURN: return Got::End;
      case SSL_ERROR_WANT_READ: return Got::Blocked;
      case SSL_ERROR_WANT_WRITE: return Got::BlockedOnWrite;
      default: ERR_clear_error(); return Got::Failed;
    }
  }
  for (;;) {
    ssize_t k = ::recv(c.fd, out, size, 0);
    if (k > 0) {
      n = static_cast<std::size_t>(k);
      return Got::Bytes;
    }
    if (k == 0) return Got::End;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Got::Blocked : Got::Failed;
  }
}

// The small JSON error every refusal of the service has.
std::string refusalReply(int status, const std::string &message) {
  std::string body = R"({"status":"error","message":")" + message + R"(","errors":[")" + message + R"("]})";
  const char *reason = status == 413 ? "Payload Too Large" : status == 431 ? "Request Header Fields Too Large" : "Bad Request";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

Connections::Connections(Router &router, ConnectionLimits limits, SSL_CTX *tls, RefusedLog refused)
    : router_(router), limits_(limits), tls_(tls), refused_(std::move(refused)) {
  limits_.workers = std::max(1, limits_.workers);
  limits_.keepAliveRequests = std::max(1, limits_.keepAliveRequests);
}

Connections::~Connections() {
  stop();
  held_.clear();
  work_.clear();
  returned_.clear();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

int Connections::listen(const std::string &host, int port, std::string &error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  std::string service = std::to_string(port);
  if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    error = "cannot resolve " + host;
    return -1;
  }
  int fd = -1;
  for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, limits_.backlog) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    error = "cannot listen on " + host + ":" + service;
    return -1;
  }
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  std::string ip;
  int bound = -1;
  addressOf(a, ip, bound);
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epollFd_ < 0 || wakeFd_ < 0) {
    ::close(fd);
    error = "cannot wait on connections";
    return -1;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListenTag;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  ev.data.u64 = kWakeTag;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  listenFd_ = fd;
  return bound;
}

bool Connections::run() {
  if (listenFd_ < 0) return false;
  // A TLS write to a client that left would otherwise end the program.
  if (tls_) ::signal(SIGPIPE, SIG_IGN);
  {
    std::lock_guard lock(mutex_);
    workersEnd_ = false;
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < limits_.workers; ++i) workers.emplace_back([this] { worker(); });
  running_ = true;
  reactor();
  running_ = false;
  ::close(listenFd_);
  listenFd_ = -1;
  held_.clear();  // idle connections and unfinished requests: closed now
  {
    std::lock_guard lock(mutex_);
    workersEnd_ = true;
  }
  ready_.notify_all();
  for (auto &t : workers) t.join();
  std::lock_guard lock(mutex_);
  returned_.clear();
  return true;
}

void Connections::stop() {
  stopping_ = true;
  if (wakeFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
  }
}

void Connections::reactor() {
  epoll_event events[256];
  auto resumeAccepts = Clock::now();
  auto nextSweep = Clock::now();
  while (!stopping_) {
    int n = ::epoll_wait(epollFd_, events, 256, 50);
    for (int i = 0; i < n && !stopping_; ++i) {
      std::uint64_t tag = events[i].data.u64;
      if (tag == kListenTag) {
        acceptAll();
        if (acceptPaused_) resumeAccepts = Clock::now() + std::chrono::milliseconds(100);
      } else if (tag == kWakeTag) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
        std::vector<std::unique_ptr<Conn>> back;
        {
          std::lock_guard lock(mutex_);
          back.swap(returned_);
        }
        for (auto &c : back) adopt(std::move(c));
      } else {
        onReady(*reinterpret_cast<Conn *>(tag), events[i].events);
      }
    }
    auto now = Clock::now();
    if (acceptPaused_ && now >= resumeAccepts) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = kListenTag;
      ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
      acceptPaused_ = false;
    }
    if (now >= nextSweep) {
      sweep();
      nextSweep = now + std::chrono::milliseconds(50);
    }
  }
}

void Connections::acceptAll() {
  for (int i = 0; i < 512; ++i) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors or memory: the backlog keeps the clients while accepting rests a
      // little, instead of failing the same accept again at once.
      std::cerr << "zorvel-standin: cannot accept a connection (" << std::strerror(errno)
                << "); accepting again in 100 ms\n";
      ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
      acceptPaused_ = true;
      return;
    }
    auto c = std::make_unique<Conn>();
    c->fd = fd;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    addressOf(peer, c->remoteIp, c->remotePort);
    sockaddr_storage local{};
    len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len);
    addressOf(local, c->localIp, c->localPort);
    c->since = c->lastByte = Clock::now();
    if (tls_) {
      c->ssl = SSL_new(tls_);
      if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) continue;  // c closes the socket
      SSL_set_mode(c->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
      c->inHead = true;  // the handshake counts against the request's deadline
    }
    c->slot = held_.size();
    Conn &ref = *c;
    held_.push_back(std::move(c));
    watch(ref, EPOLLIN);
  }
}

void Connections::watch(Conn &c, unsigned events) {
  if (c.watched == events) return;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = reinterpret_cast<std::uint64_t>(&c);
  ::epoll_ctl(epollFd_, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev);
  c.watched = events;
}

std::unique_ptr<Connections::Conn> Connections::release(Conn &c) {
  std::size_t at = c.slot;
  if (c.watched) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
  c.watched = 0;
  if (at + 1 != held_.size()) {
    std::swap(held_[at], held_.back());
    held_[at]->slot = at;
  }
  std::unique_ptr<Conn> owned = std::move(held_.back());
  held_.pop_back();
  return owned;
}

void Connections::drop(Conn &c) { release(c); }  // the connection closes as it goes

void Connections::handOver(Conn &c) {
  std::unique_ptr<Conn> owned = release(c);
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(owned));
  }
  ready_.notify_one();
}

void Connections::adopt(std::unique_ptr<Conn> c) {
  c->inHead = false;
  c->since = c->lastByte = Clock::now();
  c->slot = held_.size();
  Conn &ref = *c;
  held_.push_back(std::move(c));
  watch(ref, EPOLLIN);
  // Bytes of the next request may already be here (read with the last one, or kept by TLS).
  onReady(ref, EPOLLIN);
}

void Connections::onReady(Conn &c, unsigned events) {
  if (events & EPOLLERR) return drop(c);
  if (c.ssl && !c.handshaken) {
    int r = SSL_accept(c.ssl);
    if (r != 1) {
      int e = SSL_get_error(c.ssl, r);
      if (e == SSL_ERROR_WANT_READ) return watch(c, EPOLLIN);
      if (e == SSL_ERROR_WANT_WRITE) return watch(c, EPOLLOUT);
      ERR_clear_error();
      return drop(c);
    }
    c.handshaken = true;
    c.lastByte = Clock::now();
  }
  // Never more than a whole head and the largest body: past that the request is refused.
  const std::size_t cap = limits_.maxHeadBytes + limits_.maxBodyBytes + 1;
  char chunk[16384];
  unsigned want = EPOLLIN;
  while (c.buf.size() < cap) {
    std::size_t n = 0;
    Got got = readSome(c, chunk, std::min(sizeof chunk, cap - c.buf.size()), n);
    if (got == Got::Bytes) {
      if (c.buf.empty() && !c.inHead) {
        c.inHead = true;
        c.since = Clock::now();
      }
      c.buf.append(chunk, n);
      c.lastByte = Clock::now();
      continue;
    }
    if (got == Got::Failed) return drop(c);
    if (got == Got::End) c.peerDone = true;
    if (got == Got::BlockedOnWrite) want = EPOLLOUT;
    break;
  }
  if (!examine(c)) return;  // handed over or refused
  // A client gone with half a request is closed.
  if (c.peerDone) return drop(c);
  watch(c, want);
}

bool Connections::examine(Conn &c) {
  if (c.buf.empty()) return true;
  std::string_view buf(c.buf);
  std::size_t end = buf.find("\r\n\r\n");
  if (end == std::string_view::npos || end + 4 > limits_.maxHeadBytes) {
    if (buf.size() <= limits_.maxHeadBytes) return true;
    refuse(c, 431, "", "");
    return false;
  }
  std::string_view head = buf.substr(0, end + 2);
  std::size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  std::string method(requestLine.substr(0, requestLine.find(' ')));
  std::string path;
  if (std::size_t sp = requestLine.find(' '); sp != std::string_view::npos) {
    std::string_view target = requestLine.substr(sp + 1);
    target = target.substr(0, target.find(' '));
    path = std::string(target.substr(0, target.find('?')));
  }
  bool expectContinue = false, lengthKnown = false, encoded = false;
  unsigned long long length = 0;
  for (std::size_t at = lineEnd + 2; at < head.size();) {
    std::size_t next = head.find("\r\n", at);
    std::string_view line = head.substr(at, next - at);
    at = next + 2;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
    if (equalNoCase(name, "Content-Length")) {
      lengthKnown = !value.empty() && value.size() <= 19 &&
                    std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      length = lengthKnown ? std::stoull(std::string(value)) : 0;
    } else if (equalNoCase(name, "Expect")) {
      expectContinue = equalNoCase(value, "100-continue");
    } else if (equalNoCase(name, "Transfer-Encoding")) {
      encoded = true;
    }
  }
  // Refused from the announced length alone: not a byte of the body is read.
  if (lengthKnown && length > limits_.maxBodyBytes) {
    refuse(c, 413, method, path);
    return false;
  }
  // The announced body comes with the request, unless the client waits to be asked for it.
  std::size_t need = end + 4 + (lengthKnown && !expectContinue ? static_cast<std::size_t>(length) : 0);
  if (c.buf.size() < need) return true;
  c.requestEnd = expectContinue || encoded ? std::string::npos : need;
  handOver(c);
  return false;
}

void Connections::refuse(Conn &c, int status, const std::string &method, const std::string &path) {
  std::string reply = refusalReply(status, status == 413 ? "request body too large" : "request head too large");
  // The reply is small enough for the socket's buffer: sent at once or not at all.
  if (c.ssl) {
    SSL_write(c.ssl, reply.data(), static_cast<int>(reply.size()));
  } else {
    [[maybe_unused]] ssize_t w = ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  ::shutdown(c.fd, SHUT_WR);
  if (refused_) refused_(method, path, status);
  drop(c);
}

void Connections::sweep() {
  auto now = Clock::now();
  for (std::size_t i = 0; i < held_.size();) {
    Conn &c = *held_[i];
    bool late = c.inHead ? ms(now - c.since) > limits_.requestMs || ms(now - c.lastByte) > limits_.readGapMs
                         : ms(now - c.since) > limits_.keepAliveMs;
    if (late) drop(c);  // the last one moves into slot i
    else ++i;
  }
}

void Connections::worker() {
  for (;;) {
    std::unique_ptr<Conn> c;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !work_.empty() || workersEnd_; });
      if (work_.empty()) return;
      c = std::move(work_.front());
      work_.pop_front();
    }
    ConnStream stream(*c, limits_);
    bool closeAfter = stopping_ || c->peerDone || ++c->served >= limits_.keepAliveRequests;
    bool clientClosed = false;
    bool ok = router_.serve(stream, closeAfter, clientClosed);
    // A route may answer without reading the body (a refused token): what is left of it is
    // skipped, so the next request starts where it should. A body of unknown extent cannot be
    // skipped, so its connection ends.
    bool bodyUnknown = c->requestEnd == std::string::npos;
    if (!bodyUnknown && c->pos < c->requestEnd) c->pos = std::min(c->requestEnd, c->buf.size());
    c->buf.erase(0, c->pos);
    c->pos = 0;
    if (!ok || closeAfter || clientClosed || bodyUnknown || stopping_) continue;  // c closes the connection
    {
      std::lock_guard lock(mutex_);
      if (workersEnd_) continue;
      returned_.push_back(std::move(c));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
  }
}

}  // namespace zvservice
