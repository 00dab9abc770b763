// File-library additions over engine/files.
#include "mirn2/core/extensions/io.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/loadMIRN.h"

namespace mirn::io {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

// Nil is tested first because a left-out folder is normal and should not print a diagnostic. Names
// must match exactly, case included.
Dir dirFromValue(const Value& v, Dir def) {
  if (v.isNil()) return def;
  const std::string& s = v.asString();
  if (s == "ResourceDirectory") return Dir::Resource;
  if (s == "DocumentsDirectory") return Dir::Documents;
  if (s == "TemporaryDirectory") return Dir::Temporary;
  engine::logLine("io: unknown base directory '" + v.toString() + "'");
  return def;
}

// The platform name is a parameter so that each system's rule can be run on any system. A name not
// handled below returns the path as it came.
std::string repairPathFor(const std::string& path, const std::string& platformName) {
  std::string out = path;
  if (platformName == "Mac OS X" || platformName == "Android") {
    for (auto& c : out)
      if (c == '\\') c = '/';
    std::string once;
    // Copies the path while skipping the second slash of a pair, so "a//b" becomes "a/b". It has
    // to follow the backslash step: only then is a mixed pair such as "a\/b" seen as two slashes.
    // The Windows branch does not join doubled separators.
    for (size_t i = 0; i < out.size(); ++i) {
      once += out[i];
      if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') ++i;
    }
    out = once;
  } else if (platformName == "Win") {
    for (auto& c : out)
      if (c == '/') c = '\\';
  }
  return out;
}

namespace {
// The running system is told once, when the module loads.
std::string& loadedPlatform() {
  // Returned by reference so that the module's loader can assign the name anew. A C++ call made
  // before loading still works, as the first use fills it in.
  static std::string p = engine::device().platformName;
  return p;
}
}  // namespace

std::string repairPath(const std::string& path) { return repairPathFor(path, loadedPlatform()); }

// A name that yields no path counts as not existing, and the file system is not asked.
bool exists(const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  return !p.empty() && engine::fileExists(repairPath(p));
}

// No value covers a name without a path as well as a failed read; an empty file is a different
// result, a present but empty string. The engine:: prefix on the last call matters, since the bare
// name is this function.
std::optional<std::string> readFile(const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  if (p.empty()) return std::nullopt;
  return engine::readFile(repairPath(p));
}

void writeFile(const std::string& data, const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  // Without a path nothing is written and nothing is logged.
  if (p.empty()) return;
  std::string err;
  if (!engine::writeFileAtomic(repairPath(p), data, &err))
    engine::logLine("io.writeFile: cannot write '" + fileName + "': " + err);
}

bool appendFile(const std::string& data, const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  // The by-name form below turns this result into false for the script.
  if (p.empty()) return false;
  std::string err;
  if (!engine::appendFile(p, data, &err)) engine::logLine("io.appendFile: cannot append to '" + fileName + "': " + err);
  return true;
}

// Walks from newline to newline. The last line needs no newline, and a final newline adds no extra
// empty line: "a\n\nb\n" gives "a", "" and "b". Trimming also takes off the carriage return of
// files with CR LF line ends.
TableRef readFileTable(const std::string& fileName, Dir base) {
  auto out = Table::make();
  auto text = readFile(fileName, base);
  if (!text) return out;
  size_t pos = 0;
  while (pos < text->size()) {
    size_t nl = text->find('\n', pos);
    // With no newline left the line runs to the end of the text; pos then becomes size + 1, which
    // ends the loop.
    if (nl == std::string::npos) nl = text->size();
    out->push(Value(str::trim(std::string_view(*text).substr(pos, nl - pos))));
    pos = nl + 1;
  }
  return out;
}

bool mkdir(const std::string& dirName, Dir base) {
  std::string p = engine::pathFor(dirName, base);
  if (p.empty()) return false;
  return engine::makeDirectory(repairPath(p));
}

// Only the listed characters go; letters, digits, dots and both slashes stay, so "my file (1).txt"
// becomes "myfile1.txt". Different names can come out alike, and one made only of dropped
// characters comes out empty.
std::string cleanFileName(const std::string& name) {
  static const std::string drop = " `'[]{}()!^%&$#@*=";
  std::string out;
  for (char c : name)
    if (drop.find(c) == std::string::npos) out += c;
  return out;
}

namespace {
const bool reg = engine::registerModule("mirn2/core/extensions/io", [] {
  auto lib = library("io");
  // Overwrites a name that an earlier C++ call may have cached, so paths repaired from here on
  // follow the platform name known at load time.
  loadedPlatform() = engine::device().platformName;
  bind::add(lib, {
      {"repairPath", bind::fn(repairPath)},
      {"exists", bind::fn(exists)},
      {"cleanFileName", bind::fn(cleanFileName)},
  });
  // These may exist already in the file library; the first definition stays.
  for (const bind::Entry& e : {
           bind::Entry{"readFile", bind::fn(readFile)},
           bind::Entry{"writeFile", bind::fn(writeFile)},
           // By name, a good append answers nothing and a failed one false.
           bind::Entry{"appendFile", bind::fn([](const std::string& data, const std::string& name, Dir base) {
                         return appendFile(data, name, base) ? Value() : Value(false);
                       })},
           bind::Entry{"readFileTable", bind::fn(readFileTable)},
           // By name, a made folder answers true and a failure nothing.
           bind::Entry{"mkdir", bind::fn([](const std::string& name, Dir base) { return mkdir(name, base) ? Value(true) : Value(); })},
       }) {
    // Checked entry by entry, so one name already present does not keep the others out.
    if (lib->has(e.name)) engine::logLine(std::string("ERROR! io.") + e.name + "() exists already");
    else lib->set(e.name, e.value);
  }
  return Value(lib);
});
}  // namespace

}  // namespace mirn::io
