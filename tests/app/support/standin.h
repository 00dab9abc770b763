// The stand-in service for the app tests: run in-process on a free loopback port on a thread of
// its own, and its demo client credential handed to the app as the settings read it.
#pragma once
#ifdef ZV_HAVE_SERVICE
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "config.h"
#include "engine/platform/files.h"
#include "service.h"

namespace zvtest {

class StandIn {
 public:
  StandIn() = default;
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  ~StandIn() { stop(); }

  // Opens dbPath (a missing file is seeded from the shipped data), binds a port and serves;
  // false with err set when it could not.
  bool start(const std::string& dbPath, std::string& err) {
    zvservice::Settings s;
    s.dataDir = ZVSERVICE_SEED_DIR;
    s.dbPath = dbPath;
    s.port = 0;
    s.logRequests = false;
    service_ = std::make_unique<zvservice::Service>(s);
    if (!service_->start(err)) return false;
    thread_ = std::thread([svc = service_.get()] { svc->run(); });
    return true;
  }
  // Stops serving and waits for the thread; calling it again does nothing more.
  void stop() {
    if (service_) service_->stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string baseUrl() const { return service_->baseUrl(); }

 private:
  std::unique_ptr<zvservice::Service> service_;
  std::thread thread_;
};

// The client credential is a setting: here the stand-in's demo one, read from its data and put
// in the environment (where a program started from the test reads it too).
inline void setSeedCredential() {
  auto cfg = nlohmann::json::parse(*engine::readFile(std::string(ZVSERVICE_SEED_DIR) + "/config.json"));
  ::setenv("ZORVEL_CLIENT_ID", cfg["client_id"].get<std::string>().c_str(), 1);
  ::setenv("ZORVEL_CLIENT_SECRET", cfg["client_secret"].get<std::string>().c_str(), 1);
}

// The seed credential and baseUrl as the app's settings, read again.
inline void useService(const std::string& baseUrl) {
  setSeedCredential();
  ::setenv("ZORVEL_BASE_URL", baseUrl.c_str(), 1);
  zv::config::reloadSettings();
}

}  // namespace zvtest
#endif
