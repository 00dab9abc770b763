// HTTP requests on libcurl's multi interface. All curl calls happen on the loop's thread in the
// network stage; curl_multi_perform never waits, so a slow peer costs a frame nothing.
#include "engine/platform/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <thread>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine::http {

// Takes each HTTP request from start() to its completion event or its cancellation, with the
// shared lists held in one NetState. start() validates and configures a request, then hands it to
// curl as Active, or parks a bad one as Queued for the next pump(). pump() reports refusals,
// delivers bodies the workers have decoded, drives curl, and turns finished transfers into events
// through finish(), decodeBody() and deliver(). A request whose body is still being decoded stays
// Active, so cancel() can still silence it. The lists have no lock, so the public functions belong
// on the loop's thread too.
enum class State { Queued, Active, Done, Cancelled };

// A large body being decoded on a worker thread. The worker and the loop share only this; the
// loop reads result and diagnostic once done is set.
struct DecodeJob {
  std::function<Value(const std::string&, std::string&)> fn;
  std::string body;
  Value result;
  std::string diagnostic;
  // The release store after the worker's last write pairs with the acquire load in
  // collectDecoded(); that pairing is what lets the loop read the plain fields above without a
  // lock.
  std::atomic<bool> done{false};
};

// curl keeps raw pointers into this object (the callbacks' user pointer, errbuf, headerList, the
// text of params.body), so it must stay alive and unchanged until its easy handle is removed. The
// reference in NetState::active ensures that even when the caller drops its own.
struct Request {
  std::string url;
  std::string method;
  HttpParams params;
  Value listener;
  Callback callback;
  State state = State::Queued;

  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  // Stays empty when curl has no detail to give; finish() then falls back on curl_easy_strerror.
  char errbuf[CURL_ERROR_SIZE] = {};

  std::string text;  // body of a plain request
  std::vector<std::pair<std::string, std::string>> responseHeaders;
  long long bytes = 0;

  // Downloads.
  FILE* file = nullptr;
  std::string tempPath;
  // Non-empty marks the request as a download; makeEvent(), finish() and decodeBody() all branch
  // on that.
  std::string finalPath;

  std::string refusal;  // set: never sent, reported as a network error

  std::shared_ptr<DecodeJob> job;  // set: the body is being decoded off the loop
  TableRef decodedEvent;           // the event that waits for that

  ~Request() { release(); }
  // May run repeatedly, since each member is reset once freed. The easy handle goes before the
  // header list it points to, and must already be off the multi handle. A tempPath still set here
  // means the download was not put in place, so its file is deleted.
  void release() {
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (headerList) curl_slist_free_all(headerList);
    headerList = nullptr;
    if (file) std::fclose(file);
    file = nullptr;
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
  }
};

namespace {

// A request sits in at most one of the three lists. Those in active have their easy handle on
// multi; those in decoding have already released theirs.
struct NetState {
  CURLM* multi = nullptr;
  int stage = 0;
  std::vector<RequestRef> active;
  std::vector<RequestRef> decoding;  // completed, their bodies being decoded off the loop
  std::deque<RequestRef> refused;
  std::string caFile;

  NetState() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~NetState() {
    // Callers may hold a RequestRef longer than this object lives, so the curl handles are freed
    // here explicitly; otherwise a late ~Request would call curl after the global cleanup.
    for (auto& r : active) {
      if (multi && r->easy) curl_multi_remove_handle(multi, r->easy);
      r->release();
    }
    active.clear();
    refused.clear();
    if (multi) curl_multi_cleanup(multi);
    curl_global_cleanup();
  }
};

NetState& N() {
  static NetState s;
  return s;
}

void pump(double);

// Runs at every start() but creates the multi handle and registers pump() only once. If the multi
// handle cannot be made, adding a transfer to it fails and the request ends up as a refusal.
void ensureStage() {
  auto& n = N();
  if (!n.multi) n.multi = curl_multi_init();
  if (!n.stage) n.stage = addFrameStage(stages::kNetwork, "network", pump);
}

// Only s is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// A zero byte counts as well: the text reaches curl as a C string and would be cut short there.
bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos || s.find('\0') != std::string::npos; }

// The end also loses CR and LF, because curl passes header lines with their line ending still on.
std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// Any return value other than n makes curl abort the transfer, which is how a failed write turns
// into an error in finish().
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  size_t n = size * count;
  if (r->file) {
    if (std::fwrite(data, 1, n, r->file) != n) return 0;  // disk full: curl ends with a write error
  } else {
    r->text.append(data, n);
  }
  r->bytes += static_cast<long long>(n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    r->responseHeaders.clear();  // a new response (after 100 Continue) starts over
    return n;
  }
  size_t colon = line.find(':');
  // Covers the blank line that closes the headers. Lines that are skipped must still return n, or
  // curl would end the transfer.
  if (colon == std::string_view::npos) return n;
  std::string name = trim(line.substr(0, colon));
  std::string value = trim(line.substr(colon + 1));
  if (name.empty()) return n;
  // A repeated header is folded into one entry: values "a" and then "b" under the same name become
  // "a, b".
  for (auto& [k, v] : r->responseHeaders)
    if (k == name) {
      v += ", " + value;
      return n;
    }
  r->responseHeaders.emplace_back(std::move(name), std::move(value));
  return n;
}

// The body text moves into the event (a plain request's text is not needed after it).
TableRef makeEvent(Request& r, int status, bool isError) {
  auto headers = Table::make();
  for (auto& [k, v] : r.responseHeaders) headers->set(k, v);
  // A plain request reports whatever text arrived, even after an error. A download reports its
  // path only for a 2xx without an error, so a 404 gives an empty response with isError false.
  std::string response = r.finalPath.empty() ? std::move(r.text) : (isError || status < 200 || status > 299 ? std::string() : r.finalPath);
  return Table::make({{"name", "networkRequest"},
                      {"phase", "ended"},
                      {"url", r.url},
                      {"status", status},
                      {"isError", isError},
                      {"response", response},
                      {"responseHeaders", headers},
                      {"bytesTransferred", static_cast<double>(r.bytes)}});
}

void deliver(const RequestRef& r, const TableRef& ev) {
  // Set before the listener runs, so a listener that cancels its own request gets false and
  // changes nothing.
  r->state = State::Done;
  if (r->callback) {
    // An exception is reported and stops here; let through, it would leave pump() and the
    // remaining completions of this frame would be lost.
    try {
      r->callback(ev);
    } catch (const std::exception& e) {
      reportCallbackError("networkRequest listener", e.what());
    } catch (...) {
      reportCallbackError("networkRequest listener", "unknown exception");
    }
  } else if (!r->listener.isNil()) {
    callListener(r->listener, ev, "networkRequest");
  }
}

// Ends a transfer: the download is kept only when it completed with a 2xx status.
TableRef finish(Request& r, CURLcode code) {
  long http = 0;
  curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &http);
  bool isError = code != CURLE_OK;
  // A network error overrides a code already received: a 200 whose body is cut off by the timeout
  // reports -1.
  int status = isError || http == 0 ? -1 : static_cast<int>(http);
  if (isError) {
    std::string why = r.errbuf[0] ? std::string(r.errbuf) : curl_easy_strerror(code);
    logLine("network: " + r.method + " " + redactUrl(r.url) + " failed: " + why);
  }
  if (r.file) {
    // Buffered data may reach the disk only at fclose, so its result decides whether the file is
    // complete; the rename must wait for it.
    bool flushed = std::fclose(r.file) == 0;
    r.file = nullptr;
    if (!flushed && !isError) {
      isError = true;
      status = -1;
      logLine("network: could not finish writing " + r.finalPath);
    }
    if (!isError && status >= 200 && status <= 299) {
      std::string err;
      if (renameFile(r.tempPath, r.finalPath, &err)) {
        // The temporary name no longer belongs to this request, so release() must not unlink it.
        r.tempPath.clear();
      } else {
        logLine("network: could not put the download in place at " + r.finalPath + ": " + err);
        isError = true;
        status = -1;
      }
    }
  }
  // A large body to decode stays with the request for the worker; the event gets it back later.
  std::string body;
  // This must choose the same bodies as decodeBody() does, which recognises a large one by the
  // text left in r.text.
  bool offLoop = r.params.decode && !isError && r.finalPath.empty() && r.text.size() >= kDecodeOffLoopBytes;
  if (offLoop) body = std::move(r.text);
  auto ev = makeEvent(r, status, isError);
  if (offLoop) r.text = std::move(body);
  // The handle has to leave the multi handle before release() frees it.
  if (r.easy) curl_multi_remove_handle(N().multi, r.easy);
  r.release();  // removes a temporary file that was not put in place
  return ev;
}

// Decodes a completed request's body: on a worker for a large one (true: the event waits for
// it), else here on the loop, into the event's "decoded" field.
bool decodeBody(const RequestRef& r, const TableRef& ev) {
  // An event without a decode function, with an error or for a download goes out as it is, with no
  // "decoded" field.
  if (!r->params.decode || ev->flag("isError") || !r->finalPath.empty()) return false;
  if (r->text.size() >= kDecodeOffLoopBytes) {
    // The job gets its own copy of the function and takes over the body, so the worker never
    // touches the Request and a cancel can let go of it midway.
    auto job = std::make_shared<DecodeJob>();
    job->fn = r->params.decode;
    job->body = std::move(r->text);
    try {
      std::thread([job] {
        try {
          job->result = job->fn(job->body, job->diagnostic);
        } catch (const std::exception& e) {
          job->result = Value();
          job->diagnostic = std::string("network: the reply could not be decoded: ") + e.what();
        } catch (...) {
          job->result = Value();
          job->diagnostic = "network: the reply could not be decoded";
        }
        job->done.store(true, std::memory_order_release);
      }).detach();
      r->job = std::move(job);
      r->decodedEvent = ev;
      return true;
    } catch (const std::system_error&) {
      r->text = std::move(job->body);  // no thread to be had: decoded here after all
    }
  }
  std::string diagnostic;
  Value decoded;
  try {
    // A small body was already moved into the event by finish(), so it is read from there; r->text
    // holds it only when no thread could be started.
    decoded = r->params.decode(r->text.empty() ? ev->str("response") : r->text, diagnostic);
  } catch (const std::exception& e) {
    diagnostic = std::string("network: the reply could not be decoded: ") + e.what();
  } catch (...) {
    diagnostic = "network: the reply could not be decoded";
  }
  if (!r->text.empty()) ev->set("response", std::move(r->text));
  r->text.clear();
  if (!diagnostic.empty()) logLine(diagnostic);
  ev->set("decoded", std::move(decoded));
  return false;
}

// Delivers the requests whose bodies the workers have decoded.
void collectDecoded() {
  auto& n = N();
  // Finished requests leave the shared list before any listener runs, since a listener may call
  // cancel() and erase from that list during the walk.
  std::vector<RequestRef> ready;
  for (auto it = n.decoding.begin(); it != n.decoding.end();) {
    if ((*it)->job->done.load(std::memory_order_acquire)) {
      ready.push_back(*it);
      it = n.decoding.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& r : ready) {
    // This test comes first because cancel() has already dropped the job and the event.
    if (r->state == State::Cancelled) continue;
    auto job = std::move(r->job);
    TableRef ev = std::move(r->decodedEvent);
    ev->set("response", std::move(job->body));
    if (!job->diagnostic.empty()) logLine(job->diagnostic);
    ev->set("decoded", std::move(job->result));
    deliver(r, ev);
  }
}

void pump(double) {
  auto& n = N();
  if (!n.refused.empty()) {
    // Swapping the queue out lets listeners start requests freely: one refused during this loop
    // lands in n.refused and waits for the next pump().
    std::deque<RequestRef> refused;
    refused.swap(n.refused);
    for (auto& r : refused) {
      if (r->state == State::Cancelled) continue;
      logLine("network: request refused: " + r->refusal);
      deliver(r, makeEvent(*r, -1, true));
    }
  }
  if (!n.decoding.empty()) collectDecoded();
  if (!n.multi || n.active.empty()) return;
  int running = 0;
  curl_multi_perform(n.multi, &running);
  std::vector<std::pair<RequestRef, TableRef>> done;
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(n.multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(n.active.begin(), n.active.end(), [&](const RequestRef& r) { return r->easy == m->easy_handle; });
    if (it == n.active.end()) continue;
    // The copy keeps the request alive once it is erased from active, and the result code goes to
    // finish() by value because curl's message is not valid after the handle is removed.
    RequestRef r = *it;
    n.active.erase(it);
    done.emplace_back(r, finish(*r, m->data.result));
  }
  // Listeners run after curl's queue is read, so one that starts or cancels requests is safe;
  // a request cancelled by an earlier listener of this frame stays silent.
  for (auto& [r, ev] : done) {
    if (r->state == State::Cancelled) continue;
    // Workers are collected earlier in pump(), so a body handed off here is delivered on a later
    // frame at the soonest.
    if (decodeBody(r, ev)) n.decoding.push_back(r);
    else deliver(r, ev);
  }
}

const char* const kMethods[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"};

// Returns the reason for a refusal, or empty text when the request may be sent. Methods are
// compared exactly, so "get" is refused. URLs in the reasons go through redactUrl() because pump()
// logs them.
std::string validate(Request& r) {
  if (r.url.empty()) return "empty URL";
  if (!startsWithNoCase(r.url, "http://") && !startsWithNoCase(r.url, "https://"))
    return "only http and https URLs are allowed: " + redactUrl(r.url);
  if (hasLineBreak(r.url) || r.url.find(' ') != std::string::npos) return "malformed URL: " + redactUrl(r.url);
  if (std::find(std::begin(kMethods), std::end(kMethods), r.method) == std::end(kMethods))
    return "unknown method for " + redactUrl(r.url);
  for (auto& [k, v] : r.params.headers)
    if (k.empty() || hasLineBreak(k) || hasLineBreak(v) || k.find(':') != std::string::npos)
      return "malformed header for " + redactUrl(r.url);
  if (r.params.response) {
    const auto& f = *r.params.response;
    if (f.filename.empty() || !nameStaysInside(f.filename))
      return "download file name must stay inside its directory: \"" + f.filename + "\"";
  }
  return {};
}

// Opens the download's temporary file beside the target, created exclusively so nothing that
// already lies there (a link, another run's file) is written through.
std::string openTemp(Request& r) {
  r.finalPath = pathFor(r.params.response->filename, r.params.response->baseDir);
  // Being in the target's folder keeps both names on one file system, which the final rename
  // needs.
  std::string tmpl = r.finalPath + ".part-XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable buffer that ends in a zero
  // byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) return "cannot create a file for the download at " + r.finalPath;
  // Recorded before fdopen, so that release() also deletes the file when fdopen fails.
  r.tempPath = buf.data();
  r.file = ::fdopen(fd, "wb");
  if (!r.file) {
    ::close(fd);
    return "cannot write the download at " + r.finalPath;
  }
  return {};
}

// Returns empty text on success. On failure it leaves the handle, headers and file as they are,
// and start() releases them.
std::string configure(Request& r) {
  auto& p = r.params;
  CURL* e = r.easy = curl_easy_init();
  if (!e) return "out of memory";
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its timeouts, which does not mix with a program that runs
  // other threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.errbuf);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  // Seconds to whole milliseconds, so 30 gives 30000. The cap of 2.0e9 keeps the result within a
  // 32-bit long.
  auto ms = [](double seconds) { return static_cast<long>(std::min(seconds * 1000, 2.0e9)); };
  if (p.timeout == 0) {
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 0L);  // no limit on the whole transfer
  } else {
    // Negative, infinite and NaN values fall back to 30 seconds; only an exact 0 lifts the limit.
    double timeout = std::isfinite(p.timeout) && p.timeout > 0 ? p.timeout : 30;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(timeout));
  }
  if (std::isfinite(p.connectTimeout) && p.connectTimeout > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(p.connectTimeout));
  // curl takes whole seconds here: 2.9 becomes 2, and anything below 1 would become 0, which
  // switches the check off, so it is not set at all.
  if (p.lowSpeedLimit > 0 && std::isfinite(p.lowSpeedTime) && p.lowSpeedTime >= 1) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, p.lowSpeedLimit);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::min(p.lowSpeedTime, 1.0e6)));
  }
  if (!N().caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, N().caFile.c_str());

  bool hasExpect = false;
  for (auto& [k, v] : p.headers) {
    // The length test makes this an exact match, so a longer name that merely begins with "expect"
    // does not count.
    if (startsWithNoCase(k, "expect") && k.size() == 6) hasExpect = true;
    std::string line = v.empty() ? k + ";" : k + ": " + v;  // "Name;" sends a header with no value
    r.headerList = curl_slist_append(r.headerList, line.c_str());
  }
  // Skips the 100-continue round trip curl would make before a larger body.
  if (!hasExpect) r.headerList = curl_slist_append(r.headerList, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList);

  const std::string& m = r.method;
  if (m == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (m == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // CUSTOMREQUEST changes only the verb; the POST options below supply the body for PUT, PATCH
    // and DELETE. A body given with GET or HEAD is not sent.
    if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
    if (m == "POST" || m == "PUT" || m == "PATCH" || !p.body.empty()) {
      // The explicit size lets a body contain zero bytes and makes an empty POST send a length of
      // 0. curl does not copy POSTFIELDS, so params.body must not change during the transfer.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, p.body.c_str());
    }
  }
  if (p.response) {
    if (auto err = openTemp(r); !err.empty()) return err;
  }
  return {};
}

// Always returns a request, never null. Any failure, from validation to adding the handle, takes
// the same path: resources are released and the reason is queued, so the listener hears of it from
// pump() and not inside this call.
RequestRef start(std::string url, std::string method, HttpParams params, Value listener, Callback cb) {
  ensureStage();
  auto r = std::make_shared<Request>();
  r->url = std::move(url);
  r->method = std::move(method);
  r->params = std::move(params);
  r->listener = std::move(listener);
  r->callback = std::move(cb);
  std::string err = validate(*r);
  if (err.empty()) err = configure(*r);
  if (err.empty() && curl_multi_add_handle(N().multi, r->easy) != CURLM_OK) err = "the transfer could not be started";
  if (!err.empty()) {
    r->release();
    r->finalPath.clear();
    r->refusal = std::move(err);
    r->state = State::Queued;
    N().refused.push_back(r);
    return r;
  }
  r->state = State::Active;
  N().active.push_back(r);
  return r;
}

}  // namespace

RequestRef request(std::string url, std::string method, HttpParams params, Value listener) {
  return start(std::move(url), std::move(method), std::move(params), std::move(listener), nullptr);
}

RequestRef request(std::string url, std::string method, HttpParams params, Callback callback) {
  return start(std::move(url), std::move(method), std::move(params), Value(), std::move(callback));
}

bool cancel(const RequestRef& req) {
  if (!req) return false;
  auto& n = N();
  // Queued means refused but not yet reported. If pump() has already swapped the queue out, the
  // erase finds nothing and the state alone silences the request.
  if (req->state == State::Queued) {
    req->state = State::Cancelled;
    std::erase(n.refused, req);
    return true;
  }
  if (req->state != State::Active) return false;
  // pump() and collectDecoded() may hold this request in a local list at this moment; they check
  // the state before delivering.
  req->state = State::Cancelled;
  if (req->easy) curl_multi_remove_handle(n.multi, req->easy);
  req->release();
  std::erase(n.active, req);
  std::erase(n.decoding, req);
  req->job.reset();  // a worker still decoding keeps its own share and drops it when done
  req->decodedEvent.reset();
  return true;
}

size_t pendingRequests() { return N().active.size() + N().decoding.size() + N().refused.size(); }

// Read when a request is configured, so a change affects only requests started afterwards.
void setCaFile(std::string path) { N().caFile = std::move(path); }
const std::string& caFile() { return N().caFile; }

// pred() is tested before the time, so it gets at least one check even when maxRealMs is 0.
bool runUntil(const std::function<bool()>& pred, double maxRealMs) {
  auto begin = std::chrono::steady_clock::now();
  for (;;) {
    if (pred()) return true;
    double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (spent >= maxRealMs) return false;
    // One frame's share of a second: 60 fps advances about 16.7, and an fps of 0 counts as 1 to
    // avoid dividing by zero.
    if (loopConfig().virtualClock) advance(1000.0 / std::max(1, loopConfig().fps));
    else runFrame();
    auto& n = N();
    // Wakes early on socket activity. With nothing on curl, only workers or refusals can be
    // pending, and a short sleep avoids spinning.
    if (n.multi && !n.active.empty()) curl_multi_poll(n.multi, nullptr, 0, 5, nullptr);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool runUntilIdle(double maxRealMs) {
  return runUntil([] { return pendingRequests() == 0; }, maxRealMs);
}

std::string redactUrl(const std::string& url) {
  std::string out = url;
  // The query and fragment go first, so an "@" or "://" inside them cannot mislead the search for
  // the host.
  size_t cut = out.find_first_of("?#");
  if (cut != std::string::npos) out.erase(cut);
  size_t scheme = out.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t hostEnd = out.find('/', hostStart);
  // Takes the last "@" before the path, so a password containing "@" is removed whole. For
  // "user:pw@host/a@b?k=1" the host part ends at 12 and the "@" is at 7, which leaves "host/a@b".
  size_t at = out.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
  if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
  return out;
}

}  // namespace engine::http
