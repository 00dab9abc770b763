// The stand-in's connections: one thread waits on every open connection at once and reads each
// request head (and its announced body) as its bytes come, within a deadline; only a complete
// request is handed to a worker, which runs the routes and writes the reply, then gives the
// connection back to wait for the next request. A client that trickles its request, or keeps
// an idle connection open, holds a few bytes of memory and no worker.
#pragma once

#include <httplib.h>

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvservice {

// The routes and the reply writing of cpp-httplib, driven one request at a time by Connections.
class Router : public httplib::Server {
 public:
  bool serve(httplib::Stream &stream, bool closeAfter, bool &clientClosed) {
    return process_request(stream, closeAfter, clientClosed, nullptr);
  }
};

struct ConnectionLimits {
  int workers = 256;
  int readGapMs = 2000;        // the longest pause inside a request, and in reading a body
  int requestMs = 5000;        // a whole request head (and its announced body) from its first byte
  int writeGapMs = 5000;       // the longest pause while sending a reply
  int keepAliveMs = 5000;      // an idle connection between requests
  int keepAliveRequests = 1000;
  std::size_t maxHeadBytes = 64 * 1024;
  std::size_t maxBodyBytes = 64 * 1024;
  int backlog = 1024;
};

class Connections {
 public:
  // A request turned down before any route saw it: its method and path (when the head got that
  // far) and the status sent.
  using RefusedLog = std::function<void(const std::string &method, const std::string &path, int status)>;

  Connections(Router &router, ConnectionLimits limits, SSL_CTX *tls, RefusedLog refused);
  ~Connections();
  Connections(const Connections &) = delete;
  Connections &operator=(const Connections &) = delete;

  // Binds and listens; the port (the one picked for 0), or -1 with error set.
  int listen(const std::string &host, int port, std::string &error);
  // Serves until stop(); false when it could not run (not listening, stopped before).
  bool run();
  // Stops accepting, closes every connection waiting for a request and lets the workers end
  // the requests they are serving; run() returns once they have.
  void stop();
  bool running() const { return running_; }

  struct Conn;

 private:
  void reactor();
  void worker();
  void acceptAll();
  void onReady(Conn &c, unsigned events);
  bool examine(Conn &c);  // false once c is no longer held
  void refuse(Conn &c, int status, const std::string &method, const std::string &path);
  void handOver(Conn &c);
  void adopt(std::unique_ptr<Conn> c);
  void drop(Conn &c);
  // Takes c out of the watched set and the held list (what drop and handOver share).
  std::unique_ptr<Conn> release(Conn &c);
  void watch(Conn &c, unsigned events);
  void sweep();

  Router &router_;
  ConnectionLimits limits_;
  SSL_CTX *tls_;
  RefusedLog refused_;
  int listenFd_ = -1, epollFd_ = -1, wakeFd_ = -1;
  bool acceptPaused_ = false;
  std::atomic<bool> stopping_{false}, running_{false};
  std::vector<std::unique_ptr<Conn>> held_;  // waiting for a request (reactor thread only)

  std::mutex mutex_;
  std::condition_variable ready_;
  bool workersEnd_ = false;
  std::deque<std::unique_ptr<Conn>> work_;      // complete requests for the workers
  std::vector<std::unique_ptr<Conn>> returned_;  // served, back for the next request
};

}  // namespace zvservice
