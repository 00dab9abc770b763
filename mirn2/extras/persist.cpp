// Settings files: the record cache, the deferred saves and the flush at suspend and exit.
#include "mirn2/extras/persist.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::persist {

using engine::Args;
using engine::Table;

namespace {

constexpr const char* kPath = "mirn2/extras/persist";
constexpr double kDefaultDelay = 15;

using Key = std::pair<Dir, std::string>;

struct Pending {
  engine::TimerRef timer;
  TableRef record;
};

// A large record is written over several frames: its text is made a slice at a time on the
// loop (the values are the loop's alone), and the file is written by a worker thread.
constexpr double kSliceMs = 6;                     // text making per frame for a large record
constexpr size_t kWriteOnLoopBytes = 256 * 1024;   // smaller texts are written at once

// One save being turned into text; the encoder starts at the first slice, so a save that has
// not started yet still takes a newer record of its file. A long text goes to the worker piece
// by piece as it is made (stream names its file there), so it is never held whole.
struct Job {
  Key key;
  TableRef record;
  std::string path;
  std::optional<engine::json::Encoder> text;
  uint64_t stream = 0;
};

// The worker that writes large saves, in the order given, each atomically: a file's pieces come
// in one or more parts, the first opening its temporary file and the last putting it in place
// (or dropping it). It outlives the module's state: what was handed over is written even when
// the module starts again or the program ends without the exit event.
class FileWriter {
 public:
  struct Part {
    uint64_t file;
    Key key;
    std::string path;
    std::vector<std::string> pieces;
    bool first = false, last = false, drop = false;
  };
  struct Done {
    Key key;
    std::string error;  // empty: written (or dropped)
  };

  ~FileWriter() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void put(Part p) {
    {
      std::lock_guard<std::mutex> l(m_);
      queue_.push_back(std::move(p));
      ++busy_;
      if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    }
    cv_.notify_all();
  }

  // Every part handed over so far has been dealt with.
  void waitIdle() {
    std::unique_lock<std::mutex> l(m_);
    idle_.wait(l, [this] { return busy_ == 0; });
  }

  // The files put in place or dropped since the last call.
  std::vector<Done> takeDone() {
    std::lock_guard<std::mutex> l(m_);
    std::vector<Done> out;
    out.swap(done_);
    return out;
  }

 private:
  struct Open {
    engine::AtomicFile file;
    std::string error;
  };

  void work() {
    std::map<uint64_t, Open> open;  // the worker's alone
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      cv_.wait(l, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything handed over is dealt with
      Part p = std::move(queue_.front());
      queue_.pop_front();
      l.unlock();
      std::optional<Done> done;
      Open& f = open[p.file];
      if (p.first && !f.file.open(p.path, &f.error) && f.error.empty()) f.error = "cannot open";
      for (auto& piece : p.pieces)
        if (f.error.empty() && !f.file.write(piece, &f.error) && f.error.empty()) f.error = "write failed";
      p.pieces = {};  // the text goes before the next part is taken
      if (p.drop) {
        done = Done{p.key, ""};
        open.erase(p.file);
      } else if (p.last) {
        if (f.error.empty() && !f.file.commit(&f.error) && f.error.empty()) f.error = "write failed";
        done = Done{p.key, f.error};
        open.erase(p.file);
      }
      l.lock();
      if (done) done_.push_back(std::move(*done));
      if (--busy_ == 0) idle_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_, idle_;
  std::deque<Part> queue_;
  std::vector<Done> done_;
  size_t busy_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

FileWriter& writer() {
  static FileWriter w;
  return w;
}

using Loader = Value (*)(const std::string&, Dir);
using Saver = bool (*)(const Value&, const std::string&, Dir);

Value plainLoad(const std::string& n, Dir d) { return tbl::load(n, d); }
bool plainSave(const Value& t, const std::string& n, Dir d) { return tbl::save(t, n, d); }
Value secureLoad(const std::string& n, Dir d) { return tbl::secure_load(n, d); }
bool secureSave(const Value& t, const std::string& n, Dir d) { return tbl::secure_save(t, n, d); }

struct State {
  std::map<Key, TableRef> fileCache;
  std::map<Key, Pending> deferedSaves;
  std::deque<Job> encoding;   // saves being made into text, oldest first
  std::map<Key, int> writing; // saves handed to the worker and not reported back yet
  uint64_t files = 0;         // files handed to the worker so far
  // Files that exist but did not read as a settings object: kept on disk until the member
  // changes something, so a damaged file is not replaced by a record of defaults alone.
  std::set<Key> damaged;
  double saveDelay = kDefaultDelay;
  Loader loader = plainLoad;
  Saver saver = plainSave;
  Value systemListener;
  int stageId = 0;
};

State& S() {
  static State s;
  return s;
}

void ensureLoaded() {
  if (!engine::moduleLoaded(kPath)) engine::require(kPath);
}

const char* dirName(Dir d) {
  switch (d) {
    case Dir::Documents: return "documents";
    case Dir::Temporary: return "temporary";
    case Dir::Resource: return "resource";
  }
  return "?";
}

TableRef emptyRecord() {
  auto r = Table::make();
  r->set("defaults", Value(Table::make()));
  return r;
}

// A decoded JSON object: a table without a list part (arrays decode into the list part;
// object member names stay texts).
bool isObject(const Value& v) { return v.isTable() && v.table()->listPart().empty(); }

TableRef record(const std::string& fileName, Dir base) {
  auto& s = S();
  Key key{base, fileName};
  if (auto it = s.fileCache.find(key); it != s.fileCache.end()) return it->second;
  Value doc = s.loader(fileName, base);
  TableRef rec;
  if (isObject(doc)) {
    rec = doc.table();
    if (!isObject(rec->get("defaults"))) rec->set("defaults", Value(Table::make()));
  } else {
    rec = emptyRecord();
    std::string path = engine::nameStaysInside(fileName) ? engine::pathFor(fileName, base) : "";
    if (!path.empty() && engine::fileExists(path)) {
      s.damaged.insert(key);
      // What the file held goes beside it before any save can replace it (one copy: a
      // later damaged file replaces an earlier copy).
      std::string copy = path + ".damaged";
      auto bytes = engine::readFile(path);
      bool kept = bytes && engine::writeFileAtomic(copy, *bytes);
      engine::logLine("persist: '" + fileName + "' (" + dirName(base) +
                      ") is damaged or not a settings file; using defaults" +
                      (kept ? ", and a copy of it is kept as '" + copy + "'" : ", and no copy of it could be kept"));
    }
  }
  s.fileCache[key] = rec;
  return rec;
}

void reportFailure(const Key& key) {
  engine::logLine("persist: could not save '" + key.second + "' (" + dirName(key.first) +
                  "); the earlier file is kept");
}

// The whole save at once, through the table library (encoded files, refused names).
bool write(const Key& key, const TableRef& rec) {
  if (S().saver(Value(rec), key.second, key.first)) return true;
  reportFailure(key);
  return false;
}

void writeFailed(const Key& key, const std::string& err) {
  engine::logLine("table.save: cannot write '" + key.second + "': " + err);
  reportFailure(key);
}

// What the worker has finished: failures are reported here, on the loop.
void collectWrites() {
  auto& s = S();
  if (s.writing.empty()) return;  // nothing is with the worker
  for (auto& d : writer().takeDone()) {
    if (auto it = s.writing.find(d.key); it != s.writing.end() && --it->second <= 0) s.writing.erase(it);
    if (!d.error.empty()) writeFailed(d.key, d.error);
  }
}

// The pieces made so far go to the worker; the first of them opens the file there.
void streamPieces(Job& j) {
  auto& s = S();
  std::vector<std::string> pieces = j.text->takePieces();
  if (pieces.empty()) return;
  bool first = j.stream == 0;
  if (first) {
    j.stream = ++s.files;
    ++s.writing[j.key];
  }
  writer().put({j.stream, j.key, j.path, std::move(pieces), first, false, false});
}

// The text of a job is complete: a short one is written at once, a long one (or one whose file
// still has a save with the worker, which must land first) by the worker.
void finishJob(Job& j) {
  auto& s = S();
  if (j.text->failed()) {
    if (j.stream) writer().put({j.stream, j.key, j.path, {}, false, false, true});
    reportFailure(j.key);
    return;
  }
  std::vector<std::string> pieces = j.text->takePieces();
  j.text.reset();
  if (j.stream) {
    writer().put({j.stream, j.key, j.path, std::move(pieces), false, true, false});
    return;
  }
  size_t bytes = 0;
  for (auto& p : pieces) bytes += p.size();
  collectWrites();
  if (bytes < kWriteOnLoopBytes && !s.writing.count(j.key)) {
    std::string err;
    engine::AtomicFile f;
    bool ok = f.open(j.path, &err);
    for (auto& p : pieces) ok = ok && f.write(p, &err);
    if (!(ok && f.commit(&err))) writeFailed(j.key, err);
    return;
  }
  ++s.writing[j.key];
  writer().put({++s.files, j.key, j.path, std::move(pieces), true, true, false});
}

// Makes text for about budgetMs; true once the job is done (written, handed over or failed).
// Only the save at the head of the queue streams its pieces, so the worker gets one file's
// parts in order.
bool advanceJob(Job& j, double budgetMs, bool stream) {
  if (!j.text) j.text.emplace(Value(j.record), false);
  if (!j.text->run(budgetMs)) {
    if (stream) streamPieces(j);
    return false;
  }
  finishJob(j);
  return true;
}

void finishSaves();

// Starts the save of a record. Saves of one file keep their order: a save whose file is still
// being made into text waits behind it (one waiting save per file takes every later change).
bool startSave(const Key& key, const TableRef& rec) {
  auto& s = S();
  std::string path = engine::nameStaysInside(key.second) ? engine::pathFor(key.second, key.first) : "";
  bool queued = false;
  for (auto& j : s.encoding) queued = queued || j.key == key;
  if (s.saver != plainSave || path.empty()) {
    // Written whole at once, so nothing started earlier for the file may land after it.
    collectWrites();
    if (queued || s.writing.count(key)) finishSaves();
    return write(key, rec);
  }
  for (auto& j : s.encoding)
    if (j.key == key) {
      if (!j.text) {
        j.record = rec;
        return true;
      }
    }
  Job job{key, rec, std::move(path), std::nullopt};
  if (!queued && advanceJob(job, kSliceMs, false)) return true;
  s.encoding.push_back(std::move(job));
  return true;
}

// Runs one pending save now: the entry goes first, so a change made while writing
// schedules a fresh save.
bool runPending(const Key& key) {
  auto& s = S();
  auto it = s.deferedSaves.find(key);
  if (it == s.deferedSaves.end()) return true;
  Pending p = std::move(it->second);
  s.deferedSaves.erase(it);
  mirn::timer::cancel(p.timer);
  return startSave(key, p.record);
}

// The saves being made into text, a slice of each frame's time at most.
void continueSaves(double budgetMs) {
  auto& s = S();
  collectWrites();
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(budgetMs);
  while (!s.encoding.empty()) {
    double left = std::chrono::duration<double, std::milli>(until - std::chrono::steady_clock::now()).count();
    if (std::isfinite(budgetMs) && left <= 0) return;
    Job job = std::move(s.encoding.front());
    s.encoding.pop_front();
    if (!advanceJob(job, std::isfinite(budgetMs) ? left : INFINITY, true)) {
      s.encoding.push_front(std::move(job));
      return;
    }
  }
}

// Every save started so far ends on disk (or is reported failed) before this returns.
void finishSaves() {
  continueSaves(INFINITY);
  writer().waitIdle();
  collectWrites();
}

void scheduleSave(const TableRef& rec, const std::string& fileName, Dir base) {
  auto& s = S();
  Key key{base, fileName};
  if (auto it = s.deferedSaves.find(key); it != s.deferedSaves.end()) {
    it->second.record = rec;  // the timer keeps running from the first change of the burst
    return;
  }
  Pending p;
  p.record = rec;
  p.timer = mirn::timer::performWithDelay(s.saveDelay, std::function<void()>([key] { runPending(key); }));
  s.deferedSaves.emplace(key, std::move(p));
}

void flush() {
  auto& s = S();
  std::vector<Key> keys;
  for (auto& [k, p] : s.deferedSaves) keys.push_back(k);
  for (auto& k : keys) runPending(k);
  finishSaves();
}

// A restart of the loop drops its timers (they report inactive) and starts its clock again,
// so a save still waiting for one would never be written: it is written on the next frame.
// A timer that fired or was cancelled has taken its entry away, so an entry whose timer is no
// longer active was left behind by a restart.
void catchOrphans() {
  std::vector<Key> orphans;
  for (auto& [k, p] : S().deferedSaves)
    if (!engine::timerActive(p.timer)) orphans.push_back(k);
  for (auto& k : orphans) runPending(k);
}

void saveStage(double) {
  catchOrphans();
  continueSaves(kSliceMs);
}

Value numberOrSelf(const Value& v) {
  if (v.isString()) {
    double n;
    if (engine::textToNumber(v.asString(), n)) return Value(n);
  }
  return v;
}

// ---- dynamic form -------------------------------------------------------------------------

// The base folder by name: the `base` field of an options table after the other arguments;
// Documents without one.
struct Options {
  Dir base = Dir::Documents;
};
void readParams(const TableRef& p, Options& o) {
  if (p) o.base = io::dirFromValue(p->get("base"));
}

TableRef moduleTable() {
  auto t = Table::make();
  using File = const std::string&;
  bind::add(t, {
      {"get", bind::fn([](File f, const Value& field, Options o) { return get(f, field, o.base); })},
      {"set", bind::fn([](File f, const Value& field, const Value& v, Options o) { set(f, field, v, o.base); })},
      {"setDefault",
       bind::fn([](File f, const Value& field, const Value& v, Options o) { setDefault(f, field, v, o.base); })},
      {"reset", bind::fn([](File f, Options o) { return reset(f, o.base); })},
      {"getRaw", bind::fn([](File f, Options o) { return getRaw(f, o.base); })},
      {"setSaveDelay", bind::fn(setSaveDelay)},
      {"setSecure", bind::fn(setSecure)},
      // C++ only: saveDelay and pendingSaves, the state asked by tests.
  });
  return t;
}

const bool reg = engine::registerModule(kPath, [] {
  auto& s = S();
  if (!s.systemListener.isNil()) engine::runtime().remove("system", s.systemListener);
  if (s.stageId) engine::removeFrameStage(s.stageId);
  for (auto& [k, p] : s.deferedSaves) mirn::timer::cancel(p.timer);
  // Saves already started are finished, so no write of the earlier state can land later.
  finishSaves();
  s = State{};
  s.systemListener = Value(engine::fn([](const Args& a) {
    std::string type = arg(a, 0).get("type").asString();
    if (type == "applicationSuspend" || type == "applicationExit") flush();
  }));
  engine::runtime().add("system", s.systemListener);
  s.stageId = engine::addFrameStage(engine::stages::kPersistSaves, "persist saves", saveStage);
  TableRef t = moduleTable();
  kit()->set("persist", Value(t));
  return Value(t);
});

}  // namespace

Value get(const std::string& fileName, const Value& fieldName, Dir base) {
  ensureLoaded();
  TableRef rec = record(fileName, base);
  Value v = rec->get(fieldName);
  if (v.isNil()) {
    TableRef defs = rec->sub("defaults");
    v = defs ? defs->get(fieldName) : Value();
    if (!v.isNil()) rec->set(fieldName, v);
  }
  return numberOrSelf(v);
}

void set(const std::string& fileName, const Value& fieldName, Value value, Dir base) {
  ensureLoaded();
  TableRef rec = record(fileName, base);
  rec->set(fieldName, std::move(value));
  S().damaged.erase({base, fileName});
  scheduleSave(rec, fileName, base);
}

void setDefault(const std::string& fileName, const Value& fieldName, Value value, Dir base) {
  ensureLoaded();
  TableRef rec = record(fileName, base);
  TableRef defs = rec->sub("defaults");
  if (!defs) {
    defs = Table::make();
    rec->set("defaults", Value(defs));
  }
  defs->set(fieldName, std::move(value));
  // Defaults are set again at every start; alone they are no reason to replace a damaged file.
  if (!S().damaged.count({base, fileName})) scheduleSave(rec, fileName, base);
}

TableRef reset(const std::string& fileName, Dir base) {
  ensureLoaded();
  auto& s = S();
  TableRef rec = emptyRecord();
  s.fileCache[{base, fileName}] = rec;
  s.damaged.erase({base, fileName});
  scheduleSave(rec, fileName, base);
  return rec;
}

TableRef getRaw(const std::string& fileName, Dir base) {
  ensureLoaded();
  return record(fileName, base);
}

void setSaveDelay(const Value& delay) {
  ensureLoaded();
  double d = kDefaultDelay;
  if (delay.isNumber() || delay.isString()) d = delay.asNumber(kDefaultDelay);
  if (!(d > 0) || !std::isfinite(d)) d = kDefaultDelay;
  S().saveDelay = d;
}

void setSecure() {
  ensureLoaded();
  S().loader = secureLoad;
  S().saver = secureSave;
}

double saveDelay() {
  ensureLoaded();
  return S().saveDelay;
}

size_t pendingSaves() {
  ensureLoaded();
  collectWrites();
  auto& s = S();
  size_t n = s.deferedSaves.size() + s.encoding.size();
  for (auto& [k, count] : s.writing) n += static_cast<size_t>(count);
  return n;
}

}  // namespace mirn::persist
