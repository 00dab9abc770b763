// LAN discovery and messaging over standalone Asio, polled from the loop's network stage.
#include "engine/platform/lan.h"

#define ASIO_STANDALONE
#define ASIO_NO_DEPRECATED
#include <asio.hpp>

#include <chrono>
#include <cstdlib>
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

struct LanState {
  asio::io_context io;
  int stage = 0;
};

// Never destroyed: sockets held by module statics may outlive any other static at exit.
LanState& L() {
  static LanState* s = new LanState;
  return *s;
}

void poll(double) {
  auto& io = L().io;
  io.restart();
  io.poll();
}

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

// ---- framing ---------------------------------------------------------------------------------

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

// A connection carrying frames both ways. Reads deliver each good message to onMessage; the
// first error or end of stream calls onClosed once.
struct Connection : std::enable_shared_from_this<Connection> {
  explicit Connection(tcp::socket s) : socket(std::move(s)) {}
  tcp::socket socket;
  std::deque<std::string> outgoing;
  unsigned char header[4]{};
  std::string body;
  bool closed = false;
  std::string peer;
  std::function<void(const TableRef&)> onMessage;
  std::function<void(const std::string&)> onClosed;

  void begin() {
    std::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    auto ep = socket.remote_endpoint(ec);
    if (!ec) peer = ep.address().to_string() + ":" + std::to_string(ep.port());
    readHeader();
  }

  void readHeader() {
    auto self = shared_from_this();
    asio::async_read(socket, asio::buffer(header), [self](std::error_code ec, size_t) {
      if (ec) return self->close(ec == asio::error::eof ? "closed by peer" : ec.message());
      size_t n = (size_t(self->header[0]) << 24) | (size_t(self->header[1]) << 16) | (size_t(self->header[2]) << 8) |
                 size_t(self->header[3]);
      if (n > settings().maxMessageBytes) {
        logLine("lan: a frame of " + std::to_string(n) + " bytes from " + self->peer + " is over the limit; connection closed");
        return self->close("message over the size limit");
      }
      self->body.assign(n, '\0');
      if (n == 0) {
        self->deliver();
        return self->readHeader();
      }
      asio::async_read(self->socket, asio::buffer(self->body), [self](std::error_code ec2, size_t) {
        if (ec2) return self->close(ec2 == asio::error::eof ? "closed by peer" : ec2.message());
        self->deliver();
        if (!self->closed) self->readHeader();
      });
    });
  }

  void deliver() {
    size_t first = body.find_first_not_of(" \t\r\n");
    Value v = first == std::string::npos || body[first] != '{' ? Value() : json::decode(body);
    if (!v.isTable()) {
      logLine("lan: dropped a message from " + peer + " that is not a JSON object");
      return;
    }
    if (onMessage) onMessage(v.table());
  }

  bool send(const std::string& payload) {
    if (closed || payload.empty()) return false;
    bool idle = outgoing.empty();
    outgoing.push_back(frame(payload));
    if (idle) writeNext();
    return true;
  }

  void writeNext() {
    auto self = shared_from_this();
    asio::async_write(socket, asio::buffer(outgoing.front()), [self](std::error_code ec, size_t) {
      if (ec) return self->close(ec.message());
      self->outgoing.pop_front();
      if (!self->outgoing.empty()) self->writeNext();
    });
  }

  void close(const std::string& reason) {
    if (closed) return;
    closed = true;
    std::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
    outgoing.clear();
    auto cb = std::move(onClosed);
    onMessage = nullptr;
    if (cb) cb(reason);
  }
};

using ConnRef = std::shared_ptr<Connection>;

}  // namespace

Settings& settings() {
  static Settings s = [] {
    Settings d;
    d.beaconAddress = envOr("ZV_LAN_BEACON_ADDRESS", d.beaconAddress);
    d.beaconPort = portOr("ZV_LAN_BEACON_PORT", d.beaconPort);
    d.bindAddress = envOr("ZV_LAN_BIND_ADDRESS", d.bindAddress);
    d.lookupHost = envOr("ZV_LAN_LOOKUP_HOST", d.lookupHost);
    d.lookupPort = portOr("ZV_LAN_LOOKUP_PORT", d.lookupPort);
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
  udp::endpoint beaconTarget;
  std::string broadcast, name = "host";
  bool running = false;
  int nextId = 1;
  struct Peer {
    ConnRef conn;
    TableRef handle;
  };
  std::map<int, Peer> peers;

  void accept() {
    auto self = shared_from_this();
    acceptor.async_accept([self](std::error_code ec, tcp::socket s) {
      if (!self->running) return;
      if (!ec) self->join(std::move(s));
      else logLine("lan: accept failed: " + ec.message());
      self->accept();
    });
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
      post("lanClientDropped", Table::make({{"client", h}, {"message", reason}}));
    };
    post("lanClientJoined", Table::make({{"client", handle}}));
  }

  bool sendTo(int id, const TableRef& message) {
    auto it = peers.find(id);
    if (it == peers.end()) return false;
    std::string p = payloadOf(message, "send");
    return !p.empty() && it->second.conn->send(p);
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
    acceptor.close(ec);
    beacon.close(ec);
    auto all = std::move(peers);
    peers.clear();
    for (auto& [id, p] : all) {
      p.conn->onClosed = nullptr;
      p.conn->close("host stopped");
    }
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
      conn->onClosed = nullptr;
      conn->close("disconnected");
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
  return !p.empty() && impl_->conn->send(p);
}

void Client::disconnect() {
  if (!impl_->conn) return;
  impl_->conn->close("disconnected");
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
