// Asynchronous HTTP(S) requests and downloads over libcurl's multi interface, pumped by the
// event loop's network stage (order 200) on the loop's one thread: nothing here ever blocks a
// frame, and every listener runs on the loop.
//
// Completion event (a Table, also handed to the C++ callback form):
//   name="networkRequest", phase="ended", url, status (the HTTP code; -1 when no response
//   arrived), isError (true for a network-level failure: refused, timed out, TLS, write error),
//   response (the body text; for a download the full path of the finished file, or the empty
//   text when it failed), responseHeaders (name -> value), bytesTransferred (body bytes received),
//   and decoded (what HttpParams::decode made of the body, when it was given).
//
// Redirects are not followed: a 3xx reaches the caller with its own status.
// Downloads stream into "<name>.part-XXXXXX" beside the target and are renamed into place only
// after a complete transfer with a 2xx status; anything else removes the partial file.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace engine::http {

struct Request;
using RequestRef = std::shared_ptr<Request>;

// A download target: a file name inside one of the app directories.
struct ResponseFile {
  std::string filename;
  Dir baseDir = Dir::Documents;
};

struct HttpParams {
  // Sent in this order; names and values may not hold line breaks.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;          // sent as is (the caller encodes form fields)
  double timeout = 30;       // seconds for the whole transfer; 0: no limit (long downloads)
  double connectTimeout = 0; // seconds to connect; 0: the whole-transfer limit alone
  // A transfer slower than lowSpeedLimit bytes a second for lowSpeedTime seconds is ended
  // as timed out (0: no such check).
  long lowSpeedLimit = 0;
  double lowSpeedTime = 0;
  std::optional<ResponseFile> response;  // set: download into this file
  // Set (plain requests): the body of a completed transfer is decoded by this, and the event
  // carries the result as "decoded". A body of kDecodeOffLoopBytes or more is decoded on a
  // worker thread and the event follows on a frame after that, so a large reply costs the loop
  // no long frame; a smaller one is decoded on the loop at completion. The function must be safe
  // on any thread: it may build values of its own and must touch nothing of the loop's (no
  // tables it did not make, no log lines); a reason to report goes into diagnostic, which is
  // logged on the loop.
  std::function<Value(const std::string& body, std::string& diagnostic)> decode;
};

constexpr size_t kDecodeOffLoopBytes = 64 * 1024;

using Callback = std::function<void(const TableRef& event)>;

// Starts a request; the listener (a function, or a table/object with a "networkRequest" field)
// gets the completion event on a later frame, never inside this call. Bad input (empty URL, a
// scheme other than http/https, an unknown method, a header with a line break, a download name
// that climbs out of its directory) gives the same event with isError true on the next frame.
// The method is upper-case text: GET, POST, PUT, DELETE, PATCH or HEAD.
RequestRef request(std::string url, std::string method, HttpParams params, Value listener);
RequestRef request(std::string url, std::string method, HttpParams params, Callback callback);

// Stops a request that has not completed; its listener is never called and a download's
// partial file is removed. false when the request had already completed or was cancelled.
bool cancel(const RequestRef& req);

// Requests started and not yet delivered to their listener.
size_t pendingRequests();

// The file of trusted certificate authorities for HTTPS; empty uses the system's default.
// Certificate and host-name checks are always on.
void setCaFile(std::string path);
const std::string& caFile();

// For tests and tools: runs the loop (virtual or real clock) while real time passes, waiting on
// the sockets a few milliseconds between frames, until pred() holds or maxRealMs of real time
// has gone. true when pred() held.
bool runUntil(const std::function<bool()>& pred, double maxRealMs);
// runUntil(no request pending).
bool runUntilIdle(double maxRealMs);

// The URL as it may appear in a log line: no user name or password, no query (signed URLs
// carry their signature there).
std::string redactUrl(const std::string& url);

}  // namespace engine::http
