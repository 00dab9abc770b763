// The stand-in music service: a real HTTP(S) server over SQLite that answers every request of
// the game's service client. Programs and tests build a Service, start() it (which binds the
// port, so clients may connect at once) and run() it on a thread of their choosing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zvservice {

struct Settings {
  std::string host = "127.0.0.1";  // loopback unless asked otherwise
  int port = 0;                    // 0: any free port
  std::string dbPath;              // created and seeded from dataDir when empty
  std::string dataDir;             // config.json, seed.json, help/, media/
  std::string tlsCert, tlsKey;     // both set: HTTPS
  // Client credential of the token request; empty: ZORVEL_CLIENT_ID / ZORVEL_CLIENT_SECRET,
  // then config.json of the data folder.
  std::string clientId, clientSecret;
  bool logRequests = true;  // one line per request on stderr: method, path, status
  // Limits per connection: worker threads (a connection holds one only while its request is
  // served, never while the request arrives), the longest gap while reading a request and while
  // sending a reply, the time a whole request head (with its announced body) may take from its
  // first byte, and the largest request body (larger ones get 413 unread).
  int threads = 256;
  int readTimeoutMs = 2000;
  int writeTimeoutMs = 5000;
  int requestTimeoutMs = 5000;
  std::size_t maxBodyBytes = 64 * 1024;
};

class Service {
 public:
  explicit Service(Settings settings);
  ~Service();
  Service(const Service &) = delete;
  Service &operator=(const Service &) = delete;

  // Reads the settings and the data folder, opens (and seeds) the database and binds the port.
  // False with a message in error on any failure.
  bool start(std::string &error);
  // Serves until stop(); returns false when the server could not run. A stop() before run()
  // makes run() return at once.
  bool run();
  // Stops accepting and closes every connection that waits for a request (idle keep-alive ones
  // too, so a client's pooled connection holds up nothing); requests being served are finished.
  void stop();
  // True while run() is accepting connections.
  bool running() const;

  int port() const;
  // "http://127.0.0.1:PORT/" (or https): the base URL clients append request paths to.
  std::string baseUrl() const;
  // The download URL for a file of a type ("song", "artistphotos") valid until expiresAt
  // (seconds since the epoch); what the signed-URL request hands out.
  std::string signedUrl(const std::string &fileType, const std::string &fileName,
                        std::int64_t expiresAt) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zvservice
