// Settings files: the record cache, the deferred saves and the flush at suspend and exit.
#include "mirn2/extras/persist.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "engine/events.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/modules.h"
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

using Loader = Value (*)(const std::string&, Dir);
using Saver = bool (*)(const Value&, const std::string&, Dir);

Value plainLoad(const std::string& n, Dir d) { return tbl::load(n, d); }
bool plainSave(const Value& t, const std::string& n, Dir d) { return tbl::save(t, n, d); }
Value secureLoad(const std::string& n, Dir d) { return tbl::secure_load(n, d); }
bool secureSave(const Value& t, const std::string& n, Dir d) { return tbl::secure_save(t, n, d); }

struct State {
  std::map<Key, TableRef> fileCache;
  std::map<Key, Pending> deferedSaves;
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

bool write(const Key& key, const TableRef& rec) {
  if (S().saver(Value(rec), key.second, key.first)) return true;
  engine::logLine("persist: could not save '" + key.second + "' (" + dirName(key.first) +
                  "); the earlier file is kept");
  return false;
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
  return write(key, p.record);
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
}

// A restart of the loop drops its timers (they report inactive) and starts its clock again,
// so a save still waiting for one would never be written: it is written on the next frame.
// A timer that fired or was cancelled has taken its entry away, so an entry whose timer is no
// longer active was left behind by a restart.
void catchOrphans(double) {
  std::vector<Key> orphans;
  for (auto& [k, p] : S().deferedSaves)
    if (!engine::timerActive(p.timer)) orphans.push_back(k);
  for (auto& k : orphans) runPending(k);
}

Value numberOrSelf(const Value& v) {
  if (v.isString()) {
    double n;
    if (engine::textToNumber(v.asString(), n)) return Value(n);
  }
  return v;
}

// ---- dynamic form -------------------------------------------------------------------------

using engine::arg;
std::string nameArg(const Args& a) {
  Value v = arg(a, 0);
  return v.isString() ? v.asString() : v.isNil() ? std::string() : v.toString();
}
Dir baseArg(const Args& a, size_t i) {
  Value p = arg(a, i);
  return p.isTable() ? io::dirFromValue(p.table()->get("base")) : Dir::Documents;
}

TableRef moduleTable() {
  auto t = Table::make();
  t->set("get", engine::fn([](const Args& a) { return get(nameArg(a), arg(a, 1), baseArg(a, 2)); }));
  t->set("set", engine::fn([](const Args& a) { set(nameArg(a), arg(a, 1), arg(a, 2), baseArg(a, 3)); }));
  t->set("setDefault", engine::fn([](const Args& a) { setDefault(nameArg(a), arg(a, 1), arg(a, 2), baseArg(a, 3)); }));
  t->set("reset", engine::fn([](const Args& a) { return Value(reset(nameArg(a), baseArg(a, 1))); }));
  t->set("getRaw", engine::fn([](const Args& a) { return Value(getRaw(nameArg(a), baseArg(a, 1))); }));
  t->set("setSaveDelay", engine::fn([](const Args& a) { setSaveDelay(arg(a, 0)); }));
  t->set("setSecure", engine::fn([] { setSecure(); }));
  return t;
}

const bool reg = engine::registerModule(kPath, [] {
  auto& s = S();
  if (!s.systemListener.isNil()) engine::runtime().remove("system", s.systemListener);
  if (s.stageId) engine::removeFrameStage(s.stageId);
  for (auto& [k, p] : s.deferedSaves) mirn::timer::cancel(p.timer);
  s = State{};
  s.systemListener = Value(engine::fn([](const Args& a) {
    std::string type = arg(a, 0).get("type").asString();
    if (type == "applicationSuspend" || type == "applicationExit") flush();
  }));
  engine::runtime().add("system", s.systemListener);
  s.stageId = engine::addFrameStage(350, "persist saves", catchOrphans);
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
  return S().deferedSaves.size();
}

}  // namespace mirn::persist
