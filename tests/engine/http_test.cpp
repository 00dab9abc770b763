// Requests and downloads against a real HTTP server on loopback.
#include "engine/platform/http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>
#include <thread>

#include "engine/platform/files.h"
#include "engine/core/loop.h"
#include "support/log_capture.h"
#include "support/loopback.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // designated initialisers leave the rest defaulted

using namespace engine;
namespace http = engine::http;

namespace {

std::string formEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') out += static_cast<char>(c);
    else if (c == ' ') out += '+';
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string bigBody() {
  std::string s;
  for (int i = 0; i < 20000; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

using zvtest::unusedPort;

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = std::string(ZV_BUILD_DIR) + "/test-scratch";
    makeDirectories(base);
    std::string tmpl = base + "/http-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    scratch = tmpl;
    setDirectories(scratch, scratch + "/docs", scratch + "/tmp");
    initLoop({.fps = 30, .virtualClock = true});

    svr.Get("/echo", [](const httplib::Request& q, httplib::Response& s) {
      s.set_header("X-Reply", "yes");
      s.set_content("GET " + q.get_header_value("X-Test") + " " + q.get_header_value("Content-Type"), "text/plain");
    });
    svr.Post("/echo", [](const httplib::Request& q, httplib::Response& s) {
      s.set_content(q.get_header_value("X-Test") + "|" + q.get_param_value("name") + "|" + q.get_param_value("v") + "|" + q.body,
                    "text/plain");
    });
    svr.Put("/echo", [](const httplib::Request& q, httplib::Response& s) { s.set_content("PUT " + q.body, "text/plain"); });
    svr.Get(R"(/status/(\d+))", [](const httplib::Request& q, httplib::Response& s) {
      s.status = std::stoi(q.matches[1]);
      if (s.status != 204) s.set_content("code " + std::string(q.matches[1]), "text/plain");
    });
    svr.Get("/slow", [this](const httplib::Request&, httplib::Response& s) {
      for (int i = 0; i < 60 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      s.set_content("late", "text/plain");
    });
    svr.Get("/file", [](const httplib::Request&, httplib::Response& s) { s.set_content(bigBody(), "application/octet-stream"); });
    // Promises the whole file, sends a part, then drops the connection.
    svr.Get("/broken", [this](const httplib::Request&, httplib::Response& s) {
      s.set_content_provider(100000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) {
          for (int i = 0; i < 10 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return false;
        }
        std::string part(4000, 'x');
        sink.write(part.data(), part.size());
        return true;
      });
    });
    // Sends a part, then stalls until the server stops.
    svr.Get("/stall", [this](const httplib::Request&, httplib::Response& s) {
      s.set_content_provider(100000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) {
          for (int i = 0; i < 100 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
          return false;
        }
        std::string part(4000, 'y');
        sink.write(part.data(), part.size());
        return true;
      });
    });
    // A slow line: 8 pieces of 1000 bytes, a quarter second apart (2 s in all).
    svr.Get("/trickle", [this](const httplib::Request&, httplib::Response& s) {
      s.set_content_provider(8000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (stopping) return false;
        std::string part(1000, 't');
        sink.write(part.data(), part.size());
        return true;
      });
    });
    svr.set_keep_alive_max_count(1);  // no idle connection holds the server open at the end
    port = svr.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    server = std::thread([this] { svr.listen_after_bind(); });
    for (int i = 0; i < 200 && !svr.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void TearDown() override {
    stopping = true;
    svr.stop();
    if (server.joinable()) server.join();
    std::filesystem::remove_all(scratch);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // Sends one request and runs the loop until its event arrives.
  TableRef send(const std::string& path, const std::string& method = "GET", http::HttpParams p = {}) {
    TableRef got;
    http::request(url(path), method, std::move(p), [&](const TableRef& ev) { got = ev; });
    EXPECT_TRUE(http::runUntil([&] { return got != nullptr; }, 10000)) << path;
    return got ? got : Table::make();
  }

  std::string scratch;
  httplib::Server svr;
  std::thread server;
  std::atomic<bool> stopping{false};
  int port = 0;
};

TEST_F(Http, GetAndPostCarryHeadersAndAFormBodyIntact) {
  auto get = send("/echo", "GET", {.headers = {{"X-Test", "hello there"}, {"Content-Type", "application/x-www-form-urlencoded"}}});
  EXPECT_EQ(get->str("name"), "networkRequest");
  EXPECT_EQ(get->str("phase"), "ended");
  EXPECT_EQ(get->num("status"), 200);
  EXPECT_FALSE(get->flag("isError", true));
  EXPECT_EQ(get->str("url"), url("/echo"));
  EXPECT_EQ(get->str("response"), "GET hello there application/x-www-form-urlencoded");
  EXPECT_EQ(get->num("bytesTransferred"), get->str("response").size());
  ASSERT_NE(get->sub("responseHeaders"), nullptr);
  EXPECT_EQ(get->sub("responseHeaders")->str("X-Reply"), "yes");

  const std::string tricky = "a&b=c+d e%";
  std::string body = "name=Ann&v=" + formEncode(tricky);
  auto post = send("/echo", "POST",
                   {.headers = {{"X-Test", "t1"}, {"Content-Type", "application/x-www-form-urlencoded"}}, .body = body});
  EXPECT_EQ(post->num("status"), 200);
  EXPECT_EQ(post->str("response"), "t1|Ann|" + tricky + "|" + body);

  auto put = send("/echo", "PUT", {.body = "app_id=1"});
  EXPECT_EQ(put->str("response"), "PUT app_id=1");
}

TEST_F(Http, ListenerValueFormGetsTheEventOnALaterFrame) {
  TableRef got;
  bool insideCall = true;
  auto listener = Table::make();
  listener->set("networkRequest", Value(fn([&](const Args& a) {
                  EXPECT_FALSE(insideCall);
                  if (a.size() == 2 && a[1].isTable()) got = a[1].table();
                })));
  http::request(url("/status/200"), "GET", {}, Value(listener));
  insideCall = false;
  EXPECT_EQ(http::pendingRequests(), 1u);
  ASSERT_TRUE(http::runUntilIdle(10000));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->str("response"), "code 200");
}

TEST_F(Http, StatusCodesReachTheCallerUnchanged) {
  for (int code : {200, 300, 301, 404, 500, 204}) {
    auto ev = send("/status/" + std::to_string(code));
    EXPECT_EQ(ev->num("status"), code);
    EXPECT_FALSE(ev->flag("isError", true)) << code;
    EXPECT_EQ(ev->str("response"), code == 204 ? "" : "code " + std::to_string(code));
  }
}

TEST_F(Http, NetworkErrorsAndTimeoutsAreFlaggedWithoutLeakingSecrets) {
  zvtest::LogCapture log;
  const auto& lines = log.lines;
  http::HttpParams secret{.headers = {{"Authorization", "Bearer tok-SECRET-123"}}, .body = "user=a%40b&pass=hunter2"};

  TableRef refused;
  http::request("http://user:pw-SECRET@127.0.0.1:" + std::to_string(unusedPort()) + "/x?sig=SIG-SECRET", "POST", secret,
                [&](const TableRef& ev) { refused = ev; });
  http::HttpParams slow = secret;
  slow.timeout = 1;
  TableRef late;
  http::request(url("/slow"), "POST", slow, [&](const TableRef&) {});
  http::request(url("/slow"), "GET", slow, [&](const TableRef& ev) { late = ev; });
  ASSERT_TRUE(http::runUntilIdle(15000));

  ASSERT_NE(refused, nullptr);
  EXPECT_TRUE(refused->flag("isError"));
  EXPECT_EQ(refused->num("status"), -1);
  ASSERT_NE(late, nullptr);
  EXPECT_TRUE(late->flag("isError"));
  EXPECT_EQ(late->num("status"), -1);

  EXPECT_FALSE(lines.empty());
  for (auto& l : lines)
    for (const char* s : {"SECRET", "hunter2", "Bearer", "Authorization"}) EXPECT_EQ(l.find(s), std::string::npos) << l;
}

TEST_F(Http, RequestsThatCannotBeSentEndWithAnErrorEvent) {
  struct Case {
    std::string url, method;
    http::HttpParams params;
  } cases[] = {
      {"", "GET", {}},
      {"file:///etc/passwd", "GET", {}},
      {url("/echo"), "FETCH", {}},
      {url("/echo"), "GET", {.headers = {{"X-Test", "a\r\nX-Evil: 1"}}}},
      {url("/file"), "GET", {.response = http::ResponseFile{"../escape.bin", Dir::Temporary}}},
      {url("/file"), "GET", {.response = http::ResponseFile{"a/../../escape.bin", Dir::Temporary}}},
      {url("/file"), "GET", {.response = http::ResponseFile{"/tmp/abs.bin", Dir::Temporary}}},
  };
  int events = 0;
  for (auto& c : cases) {
    auto req = http::request(c.url, c.method, c.params, [&, u = c.url](const TableRef& ev) {
      ++events;
      EXPECT_TRUE(ev->flag("isError")) << u;
      EXPECT_EQ(ev->num("status"), -1) << u;
      EXPECT_EQ(ev->str("response"), "") << u;
    });
    EXPECT_NE(req, nullptr);
  }
  EXPECT_EQ(events, 0);  // never inside the call
  ASSERT_TRUE(http::runUntilIdle(5000));
  EXPECT_EQ(events, static_cast<int>(std::size(cases)));
  EXPECT_FALSE(fileExists(scratch + "/escape.bin"));
  EXPECT_FALSE(fileExists("/tmp/abs.bin"));
}

TEST_F(Http, DownloadLandsInPlaceWithNoTemporaryFileLeft) {
  auto ev = send("/file", "GET", {.response = http::ResponseFile{"song.mp3", Dir::Temporary}});
  EXPECT_EQ(ev->num("status"), 200);
  EXPECT_FALSE(ev->flag("isError", true));
  std::string path = pathFor("song.mp3", Dir::Temporary);
  EXPECT_EQ(ev->str("response"), path);
  EXPECT_EQ(readFile(path).value_or(""), bigBody());
  EXPECT_EQ(ev->num("bytesTransferred"), bigBody().size());
  EXPECT_EQ(listDirectory(dirPath(Dir::Temporary)).value_or(std::vector<std::string>{}), std::vector<std::string>{"song.mp3"});
}

TEST_F(Http, FailedDownloadsLeaveNoFileBehind) {
  // An older copy of another file stays; the failing names never appear, not even half-written.
  writeFileAtomic(pathFor("keep.jpg", Dir::Temporary), "old");
  auto missing = send("/status/404", "GET", {.response = http::ResponseFile{"gone.mp3", Dir::Temporary}});
  EXPECT_EQ(missing->num("status"), 404);
  EXPECT_FALSE(missing->flag("isError", true));
  EXPECT_EQ(missing->str("response"), "");

  auto broken = send("/broken", "GET", {.response = http::ResponseFile{"half.mp3", Dir::Temporary}});
  EXPECT_TRUE(broken->flag("isError"));
  EXPECT_EQ(broken->num("status"), -1);

  auto timedOut = send("/stall", "GET", {.timeout = 1, .response = http::ResponseFile{"stall.mp3", Dir::Temporary}});
  EXPECT_TRUE(timedOut->flag("isError"));

  EXPECT_EQ(listDirectory(dirPath(Dir::Temporary)).value_or(std::vector<std::string>{}), std::vector<std::string>{"keep.jpg"});
}

// A download on a slow line outlasts any whole-transfer limit: it is held only to a time to
// connect and a least speed, and one that stops moving is still ended.
TEST_F(Http, SlowDownloadsFinishStalledOnesEnd) {
  http::HttpParams slowLine{.timeout = 0, .connectTimeout = 5, .lowSpeedLimit = 100, .lowSpeedTime = 1};
  slowLine.response = http::ResponseFile{"slow.mp3", Dir::Temporary};
  auto slow = send("/trickle", "GET", slowLine);
  EXPECT_FALSE(slow->flag("isError", true));
  EXPECT_EQ(readFile(pathFor("slow.mp3", Dir::Temporary)).value_or("").size(), 8000u);

  // The same 2 s transfer under a 1 s whole-transfer limit never arrives.
  auto cut = send("/trickle", "GET", {.timeout = 1, .response = http::ResponseFile{"cut.mp3", Dir::Temporary}});
  EXPECT_TRUE(cut->flag("isError"));

  slowLine.response = http::ResponseFile{"stall.mp3", Dir::Temporary};
  auto stalled = send("/stall", "GET", slowLine);
  EXPECT_TRUE(stalled->flag("isError"));
  EXPECT_FALSE(fileExists(pathFor("stall.mp3", Dir::Temporary)));
}

TEST_F(Http, CancelledRequestsNeverReachTheirListener) {
  int calls = 0;
  auto slow = http::request(url("/slow"), "GET", {}, [&](const TableRef&) { ++calls; });
  auto dl = http::request(url("/stall"), "GET", {.response = http::ResponseFile{"part.mp3", Dir::Temporary}},
                          [&](const TableRef&) { ++calls; });
  auto bad = http::request(url("/x"), "GET", {.response = http::ResponseFile{"../x", Dir::Temporary}}, [&](const TableRef&) { ++calls; });
  // Let the download begin writing its temporary file.
  http::runUntil([&] { return listDirectory(dirPath(Dir::Temporary)).value_or(std::vector<std::string>{}).size() == 1; }, 300);
  EXPECT_TRUE(http::cancel(slow));
  EXPECT_TRUE(http::cancel(dl));
  EXPECT_TRUE(http::cancel(bad));
  EXPECT_FALSE(http::cancel(slow));
  EXPECT_EQ(http::pendingRequests(), 0u);
  http::runUntil([] { return false; }, 300);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(listDirectory(dirPath(Dir::Temporary)).value_or(std::vector<std::string>{"x"}).empty());

  // A listener may cancel a request whose end arrives in the same frame.
  http::RequestRef second;
  http::request("", "GET", {}, [&](const TableRef&) { EXPECT_TRUE(http::cancel(second)); });
  second = http::request("", "GET", {}, [&](const TableRef&) { ++calls; });
  ASSERT_TRUE(http::runUntilIdle(1000));
  EXPECT_EQ(calls, 0);
}

// A body to decode is decoded with the transfer: a large one on another thread, whose value
// (and diagnostic, logged on the loop) the event hands over at completion; a small one on the
// loop. A request cancelled while its body is being decoded stays silent.
TEST_F(Http, LargeRepliesAreDecodedOffTheLoop) {
  std::mutex m;
  std::vector<std::thread::id> decodedOn;
  auto counting = [&](const std::string& body, std::string& diagnostic) -> Value {
    {
      std::lock_guard<std::mutex> lock(m);
      decodedOn.push_back(std::this_thread::get_id());
    }
    diagnostic = "decoded " + std::to_string(body.size());
    return Value(Table::make({{"bytes", static_cast<double>(body.size())}}));
  };
  zvtest::LogCapture logs;
  TableRef big = send("/file", "GET", {.decode = counting});
  const std::string body = bigBody();
  ASSERT_GE(body.size(), http::kDecodeOffLoopBytes);
  EXPECT_EQ(big->str("response"), body);
  ASSERT_TRUE(big->get("decoded").isTable());
  EXPECT_EQ(big->sub("decoded")->num("bytes"), static_cast<double>(body.size()));
  EXPECT_TRUE(logs.has("decoded " + std::to_string(body.size())));
  TableRef small = send("/echo", "GET", {.decode = counting});
  EXPECT_EQ(small->sub("decoded")->num("bytes"), static_cast<double>(small->str("response").size()));
  ASSERT_EQ(decodedOn.size(), 2u);
  EXPECT_NE(decodedOn[0], std::this_thread::get_id()) << "the large body was decoded on the loop";
  EXPECT_EQ(decodedOn[1], std::this_thread::get_id());
  EXPECT_EQ(send("/status/500", "GET", {.decode = counting})->num("status"), 500);  // bodies of errors too

  std::atomic<bool> entered{false}, release{false};
  int calls = 0;
  auto req = http::request(url("/file"), "GET", {.decode = [&](const std::string&, std::string&) -> Value {
                             entered = true;
                             for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                             return Value(Table::make());
                           }},
                           [&](const TableRef&) { ++calls; });
  ASSERT_TRUE(http::runUntil([&] { return entered.load(); }, 10000));
  EXPECT_EQ(http::pendingRequests(), 1u);  // completed, not yet delivered
  EXPECT_TRUE(http::cancel(req));
  EXPECT_EQ(http::pendingRequests(), 0u);
  release = true;
  http::runUntil([] { return false; }, 200);
  EXPECT_EQ(calls, 0);
}

// Certificates and host names are checked: an unknown authority and a certificate for another
// host both fail, and the CA setting makes a private authority trusted.
TEST(HttpTls, CertificatesAndHostNamesAreVerified) {
  std::string dir = std::string(ZV_BUILD_DIR) + "/test-scratch";
  makeDirectories(dir);
  std::string tmpl = dir + "/tls-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  dir = tmpl;
  initLoop({.fps = 30, .virtualClock = true});
  auto makeCert = [&](const std::string& name, const std::string& san) {
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name + " -addext subjectAltName=" + san +
                      " -keyout " + dir + "/" + name + ".key -out " + dir + "/" + name + ".pem >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  };
  ASSERT_TRUE(makeCert("loopback", "IP:127.0.0.1"));
  ASSERT_TRUE(makeCert("elsewhere", "DNS:elsewhere.example"));

  struct Tls {
    httplib::SSLServer svr;
    std::thread th;
    int port = 0;
    Tls(const std::string& cert, const std::string& key) : svr(cert.c_str(), key.c_str()) {
      svr.set_keep_alive_max_count(1);
      svr.Get("/hi", [](const httplib::Request&, httplib::Response& s) { s.set_content("secure", "text/plain"); });
      port = svr.bind_to_any_port("127.0.0.1");
      th = std::thread([this] { svr.listen_after_bind(); });
      for (int i = 0; i < 200 && !svr.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Tls() {
      svr.stop();
      th.join();
    }
  };
  Tls good(dir + "/loopback.pem", dir + "/loopback.key");
  Tls wrongHost(dir + "/elsewhere.pem", dir + "/elsewhere.key");
  ASSERT_TRUE(good.svr.is_valid());

  auto fetch = [](int port) {
    TableRef got;
    http::request("https://127.0.0.1:" + std::to_string(port) + "/hi", "GET", {.timeout = 10}, [&](const TableRef& ev) { got = ev; });
    EXPECT_TRUE(http::runUntil([&] { return got != nullptr; }, 15000));
    return got ? got : Table::make();
  };
  auto untrusted = fetch(good.port);
  EXPECT_TRUE(untrusted->flag("isError"));

  http::setCaFile(dir + "/loopback.pem");
  auto trusted = fetch(good.port);
  EXPECT_FALSE(trusted->flag("isError", true));
  EXPECT_EQ(trusted->str("response"), "secure");

  http::setCaFile(dir + "/elsewhere.pem");
  auto mismatch = fetch(wrongHost.port);
  EXPECT_TRUE(mismatch->flag("isError"));
  http::setCaFile("");
  std::filesystem::remove_all(dir);
}

TEST(HttpUrl, RedactionDropsCredentialsAndQuery) {
  EXPECT_EQ(http::redactUrl("https://u:p@host.example/a/b.mp3?Signature=abc&Key=k"), "https://host.example/a/b.mp3");
  EXPECT_EQ(http::redactUrl("http://host/path@x"), "http://host/path@x");
  EXPECT_EQ(http::redactUrl("http://host/p#frag"), "http://host/p");
  http::setCaFile("/some/ca.pem");
  EXPECT_EQ(http::caFile(), "/some/ca.pem");
}

}  // namespace
