// File-library additions (module mirn2/core/extensions/io; not loaded in html5 mode).
// io.f of the script library is mirn::io::f here; base is an app folder, Documents by default.
#pragma once
#include <optional>
#include <string>

#include "engine/platform/files.h"
#include "engine/core/value.h"
#include "mirn2/core/bind.h"

namespace mirn::io {

using engine::Dir;

// A base-folder argument of the dynamic form: "ResourceDirectory", "DocumentsDirectory",
// "TemporaryDirectory" (or nil for def); anything else gives def with a diagnostic.
Dir dirFromValue(const engine::Value& v, Dir def = Dir::Documents);

// Separators made native for the running system: this build's platform name ("Linux")
// is none of "Win", "Mac OS X", "Android", so paths come back unchanged.
std::string repairPath(const std::string& path);
// The repair for a given platform name (what repairPath does on that system).
std::string repairPathFor(const std::string& path, const std::string& platformName);
bool exists(const std::string& fileName, Dir base = Dir::Documents);
std::optional<std::string> readFile(const std::string& fileName, Dir base = Dir::Documents);
// Replaces the file's content. It reports nothing, but a failed write leaves the earlier
// file whole (temporary file and rename) and prints a diagnostic.
void writeFile(const std::string& data, const std::string& fileName, Dir base = Dir::Documents);
// False when the name gives no path; otherwise true (a failed append prints a diagnostic).
bool appendFile(const std::string& data, const std::string& fileName, Dir base = Dir::Documents);
// Trimmed lines; empty when the file cannot be read.
engine::TableRef readFileTable(const std::string& fileName, Dir base = Dir::Documents);
// Makes the folder dirName inside base; false when it cannot be made.
bool mkdir(const std::string& dirName, Dir base = Dir::Documents);
std::string cleanFileName(const std::string& name);

}  // namespace mirn::io

// A base-folder parameter of a by-name face reads as dirFromValue does: Documents when absent.
template <>
struct mirn::bind::Read<engine::Dir> {
  static engine::Dir get(const engine::Value& v, engine::Dir) { return io::dirFromValue(v); }
};
