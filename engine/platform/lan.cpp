// LAN discovery and messaging over standalone Asio, polled from the loop's network stage.
#include "engine/platform/lan.h"

#define ASIO_STANDALONE
#define ASIO_NO_DEPRECATED
#include <asio.hpp>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "engine/core/events.h"
#include "engine/platform/http.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/system.h"

namespace engine::lan {

using asio::ip::tcp;
using asio::ip::udp;

namespace {

// ---- module state ----------------------------------------------------------------------------

struct Connection;

struct LanState {
  asio::io_context io;
  int stage = 0;
  std::vector<std::shared_ptr<Connection>> ready;  // connections holding whole messages not yet handed on
};

// Never destroyed: sockets held by module statics may outlive any other static at exit.
LanState& L() {
  static LanState* s = new LanState;
  return *s;
}

void poll(double);

asio::io_context& io() {
  auto& s = L();
  if (!s.stage) s.stage = addFrameStage(stages::kLan, "lan", poll);
  return s.io;
}

void post(const char* name, TableRef fields) {
  fields->set("name", name);
  fields->set("time", nowMs());
  runtime().dispatch(fields);
}

std::string envOr(const char* name, const std::string& def) {
  std::string v;
  return getEnv(name, v) && !v.empty() ? v : def;
}

int portOr(const char* name, int def) {
  std::string v;
  if (!getEnv(name, v)) return def;
  int p = std::atoi(v.c_str());
  return p > 0 && p < 65536 ? p : def;
}

// A non-negative number from the environment; def when unset or not one.
double numberOr(const char* name, double def) {
  std::string v;
  if (!getEnv(name, v) || v.empty()) return def;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  return end && *end == '\0' && d >= 0 && d < 1e15 ? d : def;
}

// ---- framing ---------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The payload of a table, or "" with a diagnostic when it cannot travel.
std::string payloadOf(const TableRef& message, const char* who) {
  if (!message) {
    logLine(std::string("lan: ") + who + ": nothing to send");
    return {};
  }
  std::string text = json::encode(Value(message));
  if (text.empty()) logLine(std::string("lan: ") + who + ": the table cannot be sent (a cycle, or nested too deep)");
  else if (text.size() > settings().maxMessageBytes) {
    logLine(std::string("lan: ") + who + ": message of " + std::to_string(text.size()) + " bytes is over the limit; not sent");
    text.clear();
  }
  return text;
}

// The most that may wait to be sent on one connection: the setting, but never less than one
// message of the largest size.
size_t queueLimit() { return std::max(settings().maxQueuedBytes, settings().maxMessageBytes + 4); }

// A connection carrying frames both ways. Bytes are read as they come, a chunk at a time, and
// a message's buffer grows with its bytes. Whole messages wait in `ready` until the network
// stage decodes them (within its budget) and hands them to onMessage; a connection holding a
// message's worth of them is not read until they are handed on. The first error or end of
// stream calls onClosed once, after the messages that arrived whole before it.
struct Connection : std::enable_shared_from_this<Connection> {
  static constexpr size_t kChunk = 32 * 1024;

  explicit Connection(tcp::socket s) : socket(std::move(s)) {}
  tcp::socket socket;
  std::string peer;
  bool closed = false;
  std::function<void(const TableRef&)> onMessage;
  std::function<void(const std::string&)> onClosed;
  std::function<void()> onGrew;  // the bytes held for an unfinished message grew

  // Incoming.
  std::unique_ptr<char[]> chunk{new char[kChunk]};
  bool reading = false;
  unsigned char header[4]{};
  size_t headerHave = 0;
  bool inBody = false;
  size_t bodyWant = 0;
  std::string body;
  Clock::time_point frameStarted;  // when the first byte of the unfinished frame came
  struct Whole {
    std::string bytes;
    Clock::time_point at;
  };
  std::deque<Whole> ready;
  size_t readyBytes = 0;
  bool scheduled = false;  // listed for decoding
  bool reportPending = false;
  std::string closeReason;

  // Outgoing: what waits, and whether a write is under way (its buffers belong to it).
  std::deque<std::string> outgoing;
  size_t queuedBytes = 0;  // waiting and being written
  bool writing = false;

  void begin() {
    std::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    auto ep = socket.remote_endpoint(ec);
    if (!ec) peer = ep.address().to_string() + ":" + std::to_string(ep.port());
    readMore();
  }

  // Bytes held for the message still arriving (what a host caps over its peers).
  size_t unfinishedBytes() const { return headerHave + body.capacity(); }
  bool midFrame() const { return !closed && (headerHave > 0 || inBody); }
  // Reading waits while a message's worth of whole ones is not yet handed on.
  bool readPaused() const { return !closed && !reading && readyBytes >= settings().maxMessageBytes; }

  void readMore() {
    if (closed || reading) return;
    reading = true;
    auto self = shared_from_this();
    socket.async_read_some(asio::buffer(chunk.get(), kChunk), [self](std::error_code ec, size_t n) {
      self->reading = false;
      if (self->closed) return;  // closed meanwhile: whatever came is not wanted
      if (ec) return self->close(ec == asio::error::eof ? "closed by peer" : ec.message(), true);
      size_t before = self->unfinishedBytes();
      self->take(self->chunk.get(), n);
      if (self->closed) return;
      if (self->unfinishedBytes() > before && self->onGrew) self->onGrew();
      if (!self->closed && self->readyBytes < settings().maxMessageBytes) self->readMore();
    });
  }

  void take(const char* p, size_t n) {
    while (n > 0 && !closed) {
      if (!inBody) {
        if (headerHave == 0) frameStarted = Clock::now();
        size_t k = std::min(n, sizeof header - headerHave);
        std::memcpy(header + headerHave, p, k);
        headerHave += k, p += k, n -= k;
        if (headerHave < sizeof header) return;
        bodyWant = (size_t(header[0]) << 24) | (size_t(header[1]) << 16) | (size_t(header[2]) << 8) | size_t(header[3]);
        if (bodyWant > settings().maxMessageBytes) {
          logLine("lan: a frame of " + std::to_string(bodyWant) + " bytes from " + peer + " is over the limit; connection closed");
          return close("message over the size limit", true);
        }
        inBody = true;
        if (bodyWant == 0) whole();
        continue;
      }
      size_t k = std::min(n, bodyWant - body.size());
      if (body.size() + k > body.capacity())  // grow with the bytes, never past the announced size
        body.reserve(std::min(bodyWant, std::max({body.size() + k, body.capacity() * 2, size_t(4096)})));
      body.append(p, k);
      p += k, n -= k;
      if (body.size() == bodyWant) whole();
    }
  }

  void whole() {
    readyBytes += body.size();
    ready.push_back(Whole{std::move(body), Clock::now()});
    body = std::string();
    headerHave = 0;
    inBody = false;
    schedule(shared_from_this());
  }

  static void schedule(const std::shared_ptr<Connection>& c);

  // Decodes the oldest whole message and hands it on; then reads again if reading waited.
  void deliverOne() {
    if (ready.empty()) return;
    std::string text = std::move(ready.front().bytes);
    ready.pop_front();
    readyBytes -= text.size();
    if (onMessage) {
      size_t first = text.find_first_not_of(" \t\r\n");
      Value v = first == std::string::npos || text[first] != '{' ? Value() : json::decode(text);
      if (!v.isTable()) logLine("lan: dropped a message from " + peer + " that is not a JSON object");
      else if (auto cb = onMessage) cb(v.table());  // a copy: the listener may end the connection
    }
    if (ready.empty() && reportPending) return report();
    if (!closed && !reading && readyBytes < settings().maxMessageBytes) {
      if (midFrame()) frameStarted = Clock::now();  // the wait was ours, not the peer's
      readMore();
    }
  }

  bool send(const std::string& payload) {
    if (closed || payload.empty()) return false;
    auto keep = shared_from_this();  // closing may let its owner drop it
    size_t n = payload.size() + 4;
    if (queuedBytes + n > queueLimit()) {
      logLine("lan: " + std::to_string(queuedBytes) + " bytes wait to be sent to " + peer + ", which is not reading; over the limit of " +
              std::to_string(queueLimit()) + " bytes, connection closed");
      close("too much waiting to be sent", true);
      return false;
    }
    outgoing.push_back(frame(payload));
    queuedBytes += n;
    if (!writing) writeNext();
    return true;
  }

  // Writes everything waiting in one go. The buffers belong to the write until its completion;
  // a completion after close does nothing.
  void writeNext() {
    auto batch = std::make_shared<std::vector<std::string>>(std::make_move_iterator(outgoing.begin()),
                                                           std::make_move_iterator(outgoing.end()));
    outgoing.clear();
    std::vector<asio::const_buffer> buffers;
    size_t bytes = 0;
    for (auto& s : *batch) {
      buffers.push_back(asio::buffer(s));
      bytes += s.size();
    }
    writing = true;
    auto self = shared_from_this();
    asio::async_write(socket, buffers, [self, batch, bytes](std::error_code ec, size_t) {
      self->writing = false;
      if (self->closed) return;
      if (ec) return self->close(ec.message(), true);
      self->queuedBytes -= bytes;
      if (!self->outgoing.empty()) self->writeNext();
    });
  }

  // Ends the connection. With deliverFirst, messages that arrived whole are still handed on
  // and onClosed is called after them; otherwise they are dropped and it is called now.
  void close(const std::string& reason, bool deliverFirst) {
    auto keep = shared_from_this();  // the owner may drop it when told
    if (closed) {
      if (reportPending && !deliverFirst) {
        ready.clear();
        readyBytes = 0;
        report();
      }
      return;
    }
    closed = true;
    std::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
    outgoing.clear();
    queuedBytes = 0;
    body = std::string();
    headerHave = 0;
    inBody = false;
    closeReason = reason;
    if (deliverFirst && !ready.empty()) {
      reportPending = true;
      return;
    }
    ready.clear();
    readyBytes = 0;
    report();
  }

  void report() {
    reportPending = false;
    auto cb = std::move(onClosed);
    onClosed = nullptr;
    onMessage = nullptr;
    onGrew = nullptr;
    std::string why = closeReason;
    if (cb) cb(why);
  }

  // Closes without a word to the owner, dropping what has not been handed on.
  void abandon() {
    onClosed = nullptr;
    onMessage = nullptr;
    onGrew = nullptr;
    ready.clear();
    readyBytes = 0;
    reportPending = false;
    close("", false);
  }
};

using ConnRef = std::shared_ptr<Connection>;

void Connection::schedule(const ConnRef& c) {
  if (c->scheduled) return;
  c->scheduled = true;
  L().ready.push_back(c);
}

// Hands on whole messages until the frame's network budget is spent: each round gives every
// connection holding some one message, the smallest first, so a peer's short messages are not
// held behind another's long ones. One message is always handed on, and a message that has
// waited past kStarveMs goes out at the end of the frame whatever the budget, so none waits
// for ever behind a stream of shorter ones.
void deliverReady(Clock::time_point deadline) {
  constexpr double kStarveMs = 200;
  auto& list = L().ready;
  auto prune = [&list] {
    std::erase_if(list, [](const ConnRef& c) {
      if (!c->ready.empty()) return false;
      c->scheduled = false;
      return true;
    });
  };
  bool any = false;
  std::vector<ConnRef> round;
  for (;;) {
    prune();
    if (list.empty()) return;
    round.assign(list.begin(), list.end());
    std::stable_sort(round.begin(), round.end(), [](const ConnRef& a, const ConnRef& b) {
      return a->ready.front().bytes.size() < b->ready.front().bytes.size();
    });
    bool stopped = false;
    for (auto& c : round) {
      if (any && Clock::now() >= deadline) {
        stopped = true;
        break;
      }
      if (c->ready.empty()) continue;  // ended by an earlier listener
      c->deliverOne();
      any = true;
    }
    if (stopped) break;
  }
  prune();
  ConnRef oldest;
  for (auto& c : list)
    if (!oldest || c->ready.front().at < oldest->ready.front().at) oldest = c;
  if (oldest && msSince(oldest->ready.front().at) >= kStarveMs) oldest->deliverOne();
  prune();
}

void poll(double) {
  auto deadline = Clock::now() + std::chrono::microseconds(static_cast<long>(std::max(0.0, settings().frameBudgetMs) * 1000));
  auto& io = L().io;
  io.restart();
  // Completions first (at least one when any is ready), then decoding, within one budget.
  while (io.poll_one() && Clock::now() < deadline) {
  }
  deliverReady(deadline);
}

}  // namespace

Settings& settings() {
  static Settings s = [] {
    Settings d;
    d.beaconAddress = envOr("ZV_LAN_BEACON_ADDRESS", d.beaconAddress);
    d.beaconPort = portOr("ZV_LAN_BEACON_PORT", d.beaconPort);
    d.bindAddress = envOr("ZV_LAN_BIND_ADDRESS", d.bindAddress);
    d.lookupHost = envOr("ZV_LAN_LOOKUP_HOST", d.lookupHost);
    d.lookupPort = portOr("ZV_LAN_LOOKUP_PORT", d.lookupPort);
    d.maxPeers = static_cast<size_t>(numberOr("ZV_LAN_MAX_PEERS", static_cast<double>(d.maxPeers)));
    d.maxUnfinishedBytes = static_cast<size_t>(numberOr("ZV_LAN_MAX_UNFINISHED_BYTES", static_cast<double>(d.maxUnfinishedBytes)));
    d.maxQueuedBytes = static_cast<size_t>(numberOr("ZV_LAN_MAX_QUEUED_BYTES", static_cast<double>(d.maxQueuedBytes)));
    d.frameTimeoutMs = numberOr("ZV_LAN_FRAME_TIMEOUT_MS", d.frameTimeoutMs);
    d.acceptRetryMs = numberOr("ZV_LAN_ACCEPT_RETRY_MS", d.acceptRetryMs);
    d.frameBudgetMs = numberOr("ZV_LAN_FRAME_BUDGET_MS", d.frameBudgetMs);
    return d;
  }();
  return s;
}

std::string frame(const std::string& payload) {
  std::string out(4, '\0');
  uint32_t n = static_cast<uint32_t>(payload.size());
  out[0] = static_cast<char>(n >> 24);
  out[1] = static_cast<char>(n >> 16);
  out[2] = static_cast<char>(n >> 8);
  out[3] = static_cast<char>(n);
  return out + payload;
}

// ---- host ------------------------------------------------------------------------------------

struct Host::Impl : std::enable_shared_from_this<Host::Impl> {
  tcp::acceptor acceptor{io()};
  udp::socket beacon{io()};
  asio::steady_timer beaconTimer{io()};
  asio::steady_timer acceptTimer{io()};  // accepting again after the system refused
  asio::steady_timer sweepTimer{io()};   // looking for frames that stalled
  bool sweeping = false;
  int sweepRound = 0;  // a wait from before a stop is not this host's any more
  udp::endpoint beaconTarget;
  std::string broadcast, name = "host";
  bool running = false;
  int nextId = 1;
  long failedAccepts = 0;  // in the current run of failures
  long refused = 0;        // peers refused since the host was last full
  struct Peer {
    ConnRef conn;
    TableRef handle;
  };
  std::map<int, Peer> peers;

  void accept() {
    auto self = shared_from_this();
    acceptor.async_accept([self](std::error_code ec, tcp::socket s) {
      if (!self->running) return;
      if (ec) return self->acceptFailed(ec);
      if (self->failedAccepts) {
        logLine("lan: host: accepting again after " + std::to_string(self->failedAccepts) + " failed attempts");
        self->failedAccepts = 0;
      }
      if (self->peers.size() >= std::max<size_t>(1, settings().maxPeers)) self->refuse(std::move(s));
      else self->join(std::move(s));
      self->accept();
    });
  }

  // The system would not give a connection (out of file descriptors, say): say so once for
  // the whole run of failures and try again after a pause, leaving the frame to the rest.
  void acceptFailed(const std::error_code& ec) {
    double wait = std::max(1.0, settings().acceptRetryMs);
    if (failedAccepts++ == 0)
      logLine("lan: host: accept failed: " + ec.message() + "; trying again every " + std::to_string(static_cast<long>(wait)) + " ms");
    auto self = shared_from_this();
    acceptTimer.expires_after(std::chrono::microseconds(static_cast<long>(wait * 1000)));
    acceptTimer.async_wait([self](std::error_code e) {
      if (!e && self->running) self->accept();
    });
  }

  void refuse(tcp::socket s) {
    std::error_code ec;
    s.close(ec);
    if (refused++ == 0)
      logLine("lan: host: " + std::to_string(peers.size()) + " peers, the most it keeps; refusing new ones until one leaves");
  }

  void join(tcp::socket s) {
    int id = nextId++;
    auto conn = std::make_shared<Connection>(std::move(s));
    conn->begin();
    auto handle = Table::make({{"clientID", id}, {"address", conn->peer}});
    std::weak_ptr<Impl> weak = shared_from_this();
    handle->set("send", Value(fn([weak, id](const Args& a) {
                  auto self = weak.lock();
                  // Called as handle:send(t) or handle.send(t).
                  Value t = a.size() > 1 ? a[1] : arg(a, 0);
                  return self && self->sendTo(id, t.table());
                })));
    peers[id] = Peer{conn, handle};
    conn->onMessage = [weak, id](const TableRef& m) {
      auto self = weak.lock();
      if (!self || !self->peers.count(id)) return;
      post("lanMessage", Table::make({{"message", m}, {"clientID", id}, {"client", self->peers[id].handle}}));
    };
    conn->onClosed = [weak, id](const std::string& reason) {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->peers.find(id);
      if (it == self->peers.end()) return;
      TableRef h = it->second.handle;
      self->peers.erase(it);
      self->refused = 0;
      post("lanClientDropped", Table::make({{"client", h}, {"message", reason}}));
    };
    conn->onGrew = [weak] {
      if (auto self = weak.lock()) self->capUnfinished();
    };
    sweep();
    post("lanClientJoined", Table::make({{"client", handle}}));
  }

  // The bytes held for messages still arriving, over all peers, stay under the limit: the
  // peers holding the most are dropped first.
  void capUnfinished() {
    const size_t limit = settings().maxUnfinishedBytes;
    for (;;) {
      size_t total = 0;
      ConnRef most;
      for (auto& [id, p] : peers) {
        total += p.conn->unfinishedBytes();
        if (!most || p.conn->unfinishedBytes() > most->unfinishedBytes()) most = p.conn;
      }
      if (total <= limit || !most || most->unfinishedBytes() == 0) return;
      logLine("lan: host: " + std::to_string(total) + " bytes held for unfinished messages, over the limit of " + std::to_string(limit) +
              "; dropped " + most->peer + ", which held " + std::to_string(most->unfinishedBytes()));
      most->close("too much held for unfinished messages", true);
    }
  }

  // Every so often while peers are connected: a frame begun must arrive whole within the
  // frame time-out, or its peer is dropped.
  void sweep() {
    if (sweeping || !running) return;
    sweeping = true;
    double every = std::clamp(settings().frameTimeoutMs / 4, 10.0, 1000.0);
    auto self = shared_from_this();
    int round = ++sweepRound;
    sweepTimer.expires_after(std::chrono::microseconds(static_cast<long>(every * 1000)));
    sweepTimer.async_wait([self, round](std::error_code ec) {
      if (round != self->sweepRound) return;
      self->sweeping = false;
      if (ec || !self->running) return;
      double limit = settings().frameTimeoutMs;
      std::vector<ConnRef> stalled;
      for (auto& [id, p] : self->peers)
        if (p.conn->midFrame() && !p.conn->readPaused() && msSince(p.conn->frameStarted) > limit) stalled.push_back(p.conn);
      for (auto& c : stalled) {
        logLine("lan: a frame from " + c->peer + " has not arrived whole in " + std::to_string(static_cast<long>(limit)) +
                " ms; connection closed");
        c->close("frame timed out", true);
      }
      if (!self->peers.empty()) self->sweep();
    });
  }

  bool sendTo(int id, const TableRef& message) {
    auto it = peers.find(id);
    if (it == peers.end()) return false;
    std::string p = payloadOf(message, "send");
    ConnRef c = it->second.conn;
    return !p.empty() && c->send(p);
  }

  void announce() {
    if (!running) return;
    std::string b = json::encode(Value(Table::make({{"kind", "lanBeacon"}, {"serverName", name},
                                                      {"customBroadcast", broadcast},
                                                      {"port", static_cast<int>(acceptor.local_endpoint().port())}})));
    auto self = shared_from_this();
    auto data = std::make_shared<std::string>(std::move(b));
    beacon.async_send_to(asio::buffer(*data), beaconTarget, [self, data](std::error_code ec, size_t) {
      if (ec && self->running) logLine("lan: beacon not sent: " + ec.message());
    });
    beaconTimer.expires_after(std::chrono::milliseconds(static_cast<long>(settings().beaconIntervalMs)));
    beaconTimer.async_wait([self](std::error_code ec) {
      if (!ec) self->announce();
    });
  }

  void stop() {
    running = false;
    std::error_code ec;
    beaconTimer.cancel();
    acceptTimer.cancel();
    sweepTimer.cancel();
    sweeping = false;
    ++sweepRound;
    acceptor.close(ec);
    beacon.close(ec);
    failedAccepts = refused = 0;
    auto all = std::move(peers);
    peers.clear();
    for (auto& [id, p] : all) p.conn->abandon();
  }
};

Host::Host() : impl_(std::make_shared<Impl>()) {}
Host::~Host() { impl_->stop(); }
void Host::setBroadcast(const std::string& text) { impl_->broadcast = text; }
void Host::setName(const std::string& name) { impl_->name = name; }
bool Host::running() const { return impl_->running; }
int Host::port() const {
  std::error_code ec;
  auto ep = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : ep.port();
}
size_t Host::peerCount() const { return impl_->peers.size(); }
void Host::stop() { impl_->stop(); }

bool Host::start() {
  auto& s = *impl_;
  if (s.running) return true;
  const auto& cfg = settings();
  std::error_code ec;
  auto bindAddr = asio::ip::make_address(cfg.bindAddress, ec);
  if (ec) {
    logLine("lan: host: bad bind address '" + cfg.bindAddress + "'");
    return false;
  }
  tcp::endpoint ep(bindAddr, static_cast<unsigned short>(cfg.hostPort));
  s.acceptor.open(ep.protocol(), ec);
  if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(ep, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    logLine("lan: host: cannot listen on " + cfg.bindAddress + ":" + std::to_string(cfg.hostPort) + ": " + ec.message());
    s.acceptor.close(ec);
    return false;
  }
  auto target = asio::ip::make_address(cfg.beaconAddress, ec);
  if (ec || !target.is_v4()) {
    logLine("lan: host: bad beacon address '" + cfg.beaconAddress + "'");
    s.acceptor.close(ec);
    return false;
  }
  s.beaconTarget = udp::endpoint(target, static_cast<unsigned short>(cfg.beaconPort));
  s.beacon.open(udp::v4(), ec);
  if (!ec && target.to_v4() == asio::ip::address_v4::broadcast()) s.beacon.set_option(asio::socket_base::broadcast(true), ec);
  if (ec) logLine("lan: host: beacons are off: " + ec.message());
  s.running = true;
  s.accept();
  if (s.beacon.is_open()) s.announce();
  return true;
}

bool Host::send(const Value& peerHandle, const TableRef& message) {
  Value id = peerHandle.get("clientID");
  return id.isNumber() && impl_->sendTo(id.asInt(), message);
}

// ---- client ----------------------------------------------------------------------------------

struct Client::Impl : std::enable_shared_from_this<Client::Impl> {
  udp::socket scanner{io()};
  udp::endpoint from;
  std::array<char, 2048> datagram{};
  std::map<std::string, bool> seen;  // hosts already reported, by "ip:port"
  ConnRef conn;
  std::string serverIP;
  std::string lastBroadcast;
  bool started = false, connecting = false;
  std::shared_ptr<asio::steady_timer> connectTimer;

  void receive() {
    auto self = shared_from_this();
    scanner.async_receive_from(asio::buffer(datagram), from, [self](std::error_code ec, size_t n) {
      if (ec) return;  // closed, or stopped scanning
      self->beaconArrived(std::string(self->datagram.data(), n));
      self->receive();
    });
  }

  void beaconArrived(const std::string& text) {
    Value v = json::decode(text);
    if (!v.isTable() || v.get("kind").asString() != "lanBeacon" || !v.get("port").isNumber()) return;
    int port = v.get("port").asInt();
    if (port <= 0 || port > 65535) return;
    std::string ip = from.address().to_string();
    std::string key = ip + ":" + std::to_string(port);
    if (seen[key]) return;
    seen[key] = true;
    post("lanServerFound", Table::make({{"serverIP", ip}, {"serverPort", port},
                                         {"serverName", v.get("serverName").toString()},
                                         {"customBroadcast", v.get("customBroadcast").toString()}}));
    lastBroadcast = v.get("customBroadcast").toString();
  }

  void connect(const std::string& address, int port) {
    std::error_code ec;
    auto addr = asio::ip::make_address(address, ec);
    if (ec || port <= 0 || port > 65535) {
      post("lanConnectionFailed", Table::make({{"serverIP", address}, {"message", "bad address"}}));
      return;
    }
    if (conn || connecting) {
      logLine("lan: client: already connected or connecting; " + address + " ignored");
      return;
    }
    connecting = true;
    serverIP = address;
    auto sock = std::make_shared<tcp::socket>(io());
    auto self = shared_from_this();
    connectTimer = std::make_shared<asio::steady_timer>(io());
    connectTimer->expires_after(std::chrono::milliseconds(static_cast<long>(settings().connectTimeoutMs)));
    connectTimer->async_wait([sock](std::error_code e) {
      if (!e) {
        std::error_code ig;
        sock->close(ig);
      }
    });
    sock->async_connect(tcp::endpoint(addr, static_cast<unsigned short>(port)), [self, sock, address, port](std::error_code e) {
      self->connecting = false;
      if (self->connectTimer) self->connectTimer->cancel();
      if (e) {
        post("lanConnectionFailed", Table::make({{"serverIP", address}, {"message", e.message()}}));
        return;
      }
      self->conn = std::make_shared<Connection>(std::move(*sock));
      self->conn->begin();
      std::weak_ptr<Impl> weak = self;
      self->conn->onMessage = [](const TableRef& m) { post("lanMessage", Table::make({{"message", m}})); };
      self->conn->onClosed = [weak, address](const std::string& reason) {
        if (auto s = weak.lock()) s->conn.reset();
        post("lanDisconnected", Table::make({{"serverIP", address}, {"message", reason}}));
      };
      post("lanConnected", Table::make({{"serverIP", address}, {"serverPort", port}, {"customBroadcast", self->lastBroadcast}}));
    });
  }

  void close() {
    std::error_code ec;
    scanner.close(ec);
    if (connectTimer) connectTimer->cancel();
    if (conn) {
      conn->abandon();
      conn.reset();
    }
  }
};

Client::Client() : impl_(std::make_shared<Impl>()) {}
Client::~Client() { impl_->close(); }
void Client::start() { impl_->started = true; }
bool Client::connected() const { return impl_->conn != nullptr; }
void Client::connect(const std::string& address, int port) { impl_->connect(address, port); }

bool Client::scan() {
  auto& s = *impl_;
  if (s.scanner.is_open()) return true;
  const auto& cfg = settings();
  std::error_code ec;
  auto bindAddr = asio::ip::make_address(cfg.bindAddress, ec);
  if (ec || !bindAddr.is_v4()) {
    logLine("lan: client: bad bind address '" + cfg.bindAddress + "'");
    return false;
  }
  udp::endpoint ep(bindAddr, static_cast<unsigned short>(cfg.beaconPort));
  s.scanner.open(udp::v4(), ec);
  if (!ec) s.scanner.set_option(udp::socket::reuse_address(true), ec);
  if (!ec) s.scanner.bind(ep, ec);
  if (ec) {
    logLine("lan: client: cannot scan on port " + std::to_string(cfg.beaconPort) + ": " + ec.message());
    s.scanner.close(ec);
    return false;
  }
  s.seen.clear();
  s.receive();
  return true;
}

void Client::stopScanning() {
  std::error_code ec;
  impl_->scanner.close(ec);
}

int Client::scanPort() const {
  std::error_code ec;
  if (!impl_->scanner.is_open()) return 0;
  auto ep = impl_->scanner.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

bool Client::send(const TableRef& message) {
  if (!impl_->conn) {
    logLine("lan: client: not connected; nothing sent");
    return false;
  }
  std::string p = payloadOf(message, "send");
  ConnRef c = impl_->conn;
  return !p.empty() && c->send(p);
}

void Client::disconnect() {
  if (!impl_->conn) return;
  ConnRef c = impl_->conn;
  c->close("disconnected", false);
}

// ---- local address ---------------------------------------------------------------------------

void getLocalAddress(std::function<void(const std::string&, int)> done) {
  const auto& cfg = settings();
  auto resolver = std::make_shared<tcp::resolver>(io());
  auto sock = std::make_shared<tcp::socket>(io());
  auto timer = std::make_shared<asio::steady_timer>(io());
  auto finished = std::make_shared<bool>(false);
  auto finish = [done, finished, sock, timer, resolver](const std::string& a, int p, const std::string& why) {
    if (*finished) return;
    *finished = true;
    timer->cancel();
    resolver->cancel();
    std::error_code ec;
    sock->close(ec);
    if (a.empty()) logLine("lan: no local address: " + why);
    if (done) done(a, p);
  };
  timer->expires_after(std::chrono::milliseconds(static_cast<long>(cfg.connectTimeoutMs)));
  timer->async_wait([finish](std::error_code ec) {
    if (!ec) finish("", 0, "timed out");
  });
  resolver->async_resolve(cfg.lookupHost, std::to_string(cfg.lookupPort),
                          [sock, finish](std::error_code ec, tcp::resolver::results_type r) {
                            if (ec) return finish("", 0, ec.message());
                            asio::async_connect(*sock, r, [sock, finish](std::error_code e, const tcp::endpoint&) {
                              if (e) return finish("", 0, e.message());
                              std::error_code le;
                              auto local = sock->local_endpoint(le);
                              if (le) return finish("", 0, le.message());
                              finish(local.address().to_string(), local.port(), "");
                            });
                          });
}

bool runUntil(const std::function<bool()>& pred, double maxRealMs) {
  io();  // the network stage exists before the first frame
  return http::runUntil(pred, maxRealMs);
}

}  // namespace engine::lan
