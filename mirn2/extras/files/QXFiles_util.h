// Path-level file operations `util` of the kit's file-utilities object (module
// mirn2/extras/files/QXFiles_util). Everything takes full platform paths, runs to its end
// before it returns, and reports failure by its result and one diagnostic line.
//
// Folder walks (removing, copying, searching, trees) never follow symbolic links: a link is
// removed as a link, and copied or searched not at all. rmFolder refuses the app's and the
// desktop's roots (and any folder that holds one).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace mirn::files::util {

using engine::TableRef;
using engine::Value;

// The extension of the kit's module sources, which getScriptFiles turns into module names.
inline constexpr const char* kScriptExtension = ".cpp";

// Separators repaired for the running system (forward slashes everywhere when forced), then
// "//" made "/" in one left-to-right pass.
std::string repairPath(const std::string& path, bool forceForward = false);
bool isFolder(const std::string& path);  // not repaired; false for ""
bool isFile(const std::string& path);
bool exists(const std::string& path);    // repaired first
void dumpAttributes(const std::string& path);
double size(const std::string& path);    // 0 when it cannot be opened

std::optional<std::string> readFile(const std::string& path);
// Replaces the file through a temporary file and a rename, so a failed write leaves the
// earlier file whole; false with a diagnostic on failure.
bool writeFile(const std::string& content, const std::string& path);
bool appendFile(const std::string& data, const std::string& path);
TableRef readFileToTable(const std::string& path);
// False with a diagnostic, writing nothing, when the source cannot be read.
bool cpFile(const std::string& src, const std::string& dst);
bool mvFile(const std::string& src, const std::string& dst);
bool rmFile(const std::string& path);

bool mkFolder(const std::string& path, bool makeFailOK = false);
// False when src is no folder, dst cannot be made, or dst lies inside src.
bool cpFolder(const std::string& src, const std::string& dst);
bool mvFolder(const std::string& src, const std::string& dst);
// False when refused (see above); true once the walk ran (failures are printed).
bool rmFolder(const std::string& path);

// Entry names in listing order, without ".", ".." and ".DS_Store"; nothing for "", an empty
// list (with a diagnostic) for a folder that cannot be listed.
std::optional<std::vector<std::string>> getFilesInFolder(const std::string& path);
TableRef findAllFiles(const std::string& path);
inline constexpr const char* kNameSeparator = "/";
TableRef flattenNames(const Value& tree, const std::string& sep = kNameSeparator, const std::string& prefix = "");
TableRef getScriptFiles(const Value& tree);
TableRef getResourceFiles(const Value& tree);
// Dots are removed from the caller's list in place; the set is not changed.
TableRef keepFileTypes(const TableRef& set, const TableRef& extensions);
// The path of the first file of that name in the folder tree.
std::optional<std::string> findFileInPath(const std::string& folder, const std::string& fileName);

bool saveTable(const Value& t, const std::string& path, bool secure = false);
bool prettySaveTable(const Value& t, const std::string& path, bool secure = false);
Value loadTable(const std::string& path, bool secure = false);

// The module's `attach(files)`: keeps the files object and stores `util` in it.
void attach(const TableRef& files);
TableRef moduleTable();

}  // namespace mirn::files::util
