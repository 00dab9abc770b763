// zorvel-standin: runs the stand-in music service until interrupted.
#include "service.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

const char *kUsage =
    "usage: zorvel-standin --port N|0 --db PATH --data DIR [options]\n"
    "\n"
    "Stand-in for the Zorvel music service: a JSON REST service under /api/public/v1/.\n"
    "\n"
    "  --port N          port to listen on; 0 picks a free one\n"
    "  --db PATH         SQLite database; created and seeded from DIR when empty\n"
    "  --data DIR        data folder: config.json, seed.json, help/, media/\n"
    "  --host ADDR       address to bind (default 127.0.0.1, loopback only)\n"
    "  --tls-cert FILE   serve HTTPS with this PEM certificate (needs --tls-key)\n"
    "  --tls-key FILE    PEM private key of the certificate\n"
    "  --client-id ID    client id of the token request (else ZORVEL_CLIENT_ID, else config.json)\n"
    "  --client-secret S client secret (else ZORVEL_CLIENT_SECRET, else config.json)\n"
    "  --print-port      also print the bare port number on a line of its own\n"
    "  --quiet           no request log on stderr\n"
    "  --help            this text\n"
    "\n"
    "On start it prints \"listening on URL\" (URL = the base URL for the client) on stdout.\n";

}  // namespace

int main(int argc, char **argv) {
  zvservice::Settings s;
  bool havePort = false, printPort = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after option a and moves i past it, so the loop does not read that value
    // as an option. An option at the very end of the line has no value and ends the program with
    // status 2, the status of the other usage errors; a service that cannot start or stops on its
    // own gives 1.
    auto value = [&](std::string &out) {
      if (i + 1 >= argc) {
        std::cerr << "zorvel-standin: " << a << " needs a value\n" << kUsage;
        std::exit(2);
      }
      out = argv[++i];
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--port") {
      value(v);
      char *end = nullptr;
      // strtol stops at the first character it cannot use, so "80x" leaves end at 'x' and is
      // refused. An empty text needs its own test, because there end already points at the
      // terminating zero. A number too large for long comes back as the largest long and fails the
      // range test.
      long p = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || p < 0 || p > 65535) {
        std::cerr << "zorvel-standin: --port wants 0 to 65535, not '" << v << "'\n";
        return 2;
      }
      s.port = static_cast<int>(p);
      havePort = true;
    } else if (a == "--db") {
      value(s.dbPath);
    } else if (a == "--data") {
      value(s.dataDir);
    } else if (a == "--host") {
      value(s.host);
    } else if (a == "--tls-cert") {
      value(s.tlsCert);
    } else if (a == "--tls-key") {
      value(s.tlsKey);
    } else if (a == "--client-id") {
      value(s.clientId);
    } else if (a == "--client-secret") {
      value(s.clientSecret);
    } else if (a == "--print-port") {
      printPort = true;
    } else if (a == "--quiet") {
      s.logRequests = false;
    } else {
      std::cerr << "zorvel-standin: unknown option '" << a << "'\n" << kUsage;
      return 2;
    }
  }
  // Port 0 is a valid choice, so s.port cannot show whether the option was given; havePort does.
  if (!havePort || s.dbPath.empty() || s.dataDir.empty()) {
    std::cerr << "zorvel-standin: --port, --db and --data are required\n" << kUsage;
    return 2;
  }

  // INT and TERM are taken by sigwait below, not by a handler: stopping the server is no work
  // for a signal handler. Blocked before any thread starts, so every thread inherits it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A blocked signal stays pending, so an interrupt that arrives while start() is still working is
  // not lost: sigwait picks it up once the waiter runs.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  zvservice::Service service(s);
  std::string error;
  if (!service.start(error)) {
    std::cerr << "zorvel-standin: " << error << "\n";
    return 1;
  }
  std::string url = service.baseUrl();
  if (!url.empty() && url.back() == '/') url.pop_back();
  std::cout << "listening on " << url << "\n";
  if (printPort) std::cout << service.port() << "\n";
  // Output to a pipe is held back in a buffer. Without the flush, a parent process waiting for the
  // URL or the port would see nothing while the server runs.
  std::cout.flush();
  // Written by the server thread and read after server.join(), which orders the two accesses, so a
  // plain bool is enough.
  bool ok = true;
  std::thread server([&] { ok = service.run(); });
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    service.stop();  // also before run() has begun: it then returns at once
  });
  server.join();
  if (!ok) {
    std::cerr << "zorvel-standin: the server stopped unexpectedly\n";
    // No signal has come in this case, so joining the waiter would block in sigwait. Destroying a
    // std::thread that is neither joined nor detached would call std::terminate.
    waiter.detach();
    return 1;
  }
  waiter.join();
  return 0;
}
