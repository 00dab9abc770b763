// A fault proxy on loopback in front of the stand-in service: every request is passed on as it
// came, unless the rule for it says to fail it (a status of its own), cut its reply short (the
// connection closes half-way through the announced length), or stall it (no answer until the
// proxy stops); setRewrite changes what passes. The app is pointed at baseUrl() instead of the
// stand-in's.
//
//   zvtest::FaultProxy proxy;
//   proxy.start(standin.baseUrl());
//   proxy.rule = [](const std::string& path) {
//     return path.find("purchasedsongs") != std::string::npos ? zvtest::Fault::Truncate : zvtest::Fault::None;
//   };
#pragma once
#ifdef ZV_HAVE_SERVICE
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zvtest {

enum class Fault { None, Status500, Truncate, Stall };

class FaultProxy {
 public:
  FaultProxy() = default;
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;
  ~FaultProxy() { stop(); }

  // Which fault a request path (with its query) meets; read on the proxy's threads.
  void setRule(std::function<Fault(const std::string& path)> r) {
    std::lock_guard<std::mutex> lock(mutex_);
    rule_ = std::move(r);
  }

  // A change to what passes: the request's path before it is passed on, and the reply's body
  // (given the request's path as it came) before it goes back.
  void setRewrite(std::function<std::string(const std::string& path)> target,
                  std::function<std::string(const std::string& path, const std::string& body)> body) {
    std::lock_guard<std::mutex> lock(mutex_);
    mapTarget_ = std::move(target);
    rewriteBody_ = std::move(body);
  }

  // upstream: the stand-in's base URL ("http://127.0.0.1:PORT/"). False when no port was free.
  bool start(const std::string& upstream) {
    std::string hostPort = upstream.substr(upstream.find("//") + 2);
    hostPort = hostPort.substr(0, hostPort.find('/'));
    host_ = hostPort.substr(0, hostPort.find(':'));
    upstreamPort_ = std::stoi(hostPort.substr(hostPort.find(':') + 1));
    auto handler = [this](const httplib::Request& q, httplib::Response& r) { handle(q, r); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    return true;
  }
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // How many requests met a fault so far.
  int faults() const { return faults_; }

 private:
  Fault faultFor(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return rule_ ? rule_(path) : Fault::None;
  }
  void handle(const httplib::Request& q, httplib::Response& r) {
    Fault f = faultFor(q.target);
    if (f != Fault::None) ++faults_;
    if (f == Fault::Status500) {
      r.status = 500;
      r.set_content("{\"status\":\"error\",\"errors\":[\"the service is down\"]}", "application/json");
      return;
    }
    if (f == Fault::Stall) {
      // No answer while the test runs; bounded so that a forgotten proxy still ends.
      for (int i = 0; i < 6000 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      r.status = 503;
      return;
    }
    std::string target = q.target;
    std::function<std::string(const std::string&, const std::string&)> rewriteBody;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (mapTarget_) target = mapTarget_(q.target);
      rewriteBody = rewriteBody_;
    }
    httplib::Client up(host_, upstreamPort_);
    up.set_read_timeout(30, 0);
    httplib::Headers h;
    for (const char* name : {"Authorization", "Content-Type"})
      if (q.has_header(name)) h.emplace(name, q.get_header_value(name));
    std::string type = q.has_header("Content-Type") ? q.get_header_value("Content-Type") : "";
    httplib::Result res = q.method == "POST"  ? up.Post(target.c_str(), h, q.body, type.c_str())
                          : q.method == "PUT" ? up.Put(target.c_str(), h, q.body, type.c_str())
                                              : up.Get(target.c_str(), h);
    if (!res) {
      r.status = 502;
      return;
    }
    r.status = res->status;
    std::string body = rewriteBody ? rewriteBody(q.target, res->body) : res->body;
    std::string ctype = res->get_header_value("Content-Type");
    if (f != Fault::Truncate) {
      r.set_content(body, ctype.c_str());
      return;
    }
    // The whole length is announced, half of it sent, then the connection closes.
    size_t half = body.size() / 2;
    r.set_content_provider(body.size(), ctype.c_str(),
                           [body, half](size_t offset, size_t, httplib::DataSink& sink) {
                             if (offset < half) sink.write(body.data() + offset, half - offset);
                             return offset < half;
                           });
  }

  httplib::Server server_;
  std::thread thread_;
  std::string host_;
  int upstreamPort_ = 0, port_ = 0;
  std::mutex mutex_;
  std::function<Fault(const std::string&)> rule_;
  std::function<std::string(const std::string&)> mapTarget_;
  std::function<std::string(const std::string&, const std::string&)> rewriteBody_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> faults_{0};
};

}  // namespace zvtest
#endif
