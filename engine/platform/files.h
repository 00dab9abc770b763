// App directories and the file operations the kit builds on. Every write that replaces a
// file goes through a temporary file and a rename, so a failed write never leaves half a file.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The three app directories. Resource: the app's own files (read-only in spirit);
// Documents: per-user data under $XDG_DATA_HOME/<app>; Temporary: an app-private folder
// (never a shared system folder itself).
enum class Dir { Resource, Documents, Temporary };

// Sets the folders (tests point them at a scratch folder). Empty arguments keep the default.
void setDirectories(const std::string& resource, const std::string& documents, const std::string& temporary);
// The app's folder name in the default Documents and Temporary paths ("mirn-app" until the app
// gives its own); folders set by setDirectories stay as they are.
void setAppFolderName(const std::string& name);
const std::string& dirPath(Dir d);
// The path of a file name in a directory; nothing for an empty name.
std::string pathFor(const std::string& name, Dir d = Dir::Documents);
// True when the name stays inside its directory: not absolute, and no ".." part climbs out.
bool nameStaysInside(const std::string& name);

std::optional<std::string> readFile(const std::string& path);
// Replaces the file atomically (temporary file in the same folder, then rename).
bool writeFileAtomic(const std::string& path, const std::string& data, std::string* err = nullptr);
// The same a part at a time: open makes the temporary file beside the target (and holds a lock
// on it, see removeStaleTemporaryFiles), write adds to it, commit puts it in the target's place. A failed write or commit, discard, or destruction
// before commit removes the temporary file and leaves the target as it was.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  bool open(const std::string& path, std::string* err = nullptr);
  bool write(std::string_view data, std::string* err = nullptr);
  bool commit(std::string* err = nullptr);
  void discard();

 private:
  int fd_ = -1;
  std::string path_, tmp_;
};
bool appendFile(const std::string& path, const std::string& data, std::string* err = nullptr);
bool fileExists(const std::string& path);  // a file or a folder
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool isSymlink(const std::string& path);
// Folder entries (names only, without "." and ".."), sorted; nothing when not a folder.
std::optional<std::vector<std::string>> listDirectory(const std::string& path, std::string* err = nullptr);
bool removeFile(const std::string& path, std::string* err = nullptr);
bool renameFile(const std::string& from, const std::string& to, std::string* err = nullptr);
bool makeDirectory(const std::string& path, std::string* err = nullptr);   // one level
bool makeDirectories(const std::string& path, std::string* err = nullptr); // every missing level
bool removeDirectory(const std::string& path, std::string* err = nullptr); // empty folders only
long long fileSize(const std::string& path);  // -1 when absent
double fileModified(const std::string& path); // seconds since the epoch; -1 when absent

// Removes what interrupted atomic writes left behind under folder (and its sub-folders,
// without following links): regular files named "<name>.tmp<digits>" that no writer holds.
// A writer keeps a lock on its temporary file until it is renamed into place or removed, and a
// killed writer's lock goes with it; so whatever its age, a locked file is a write going on (in
// this program or a second one on the same folder) and is kept. Returns how many were removed.
int removeStaleTemporaryFiles(const std::string& folder);

// Starts a program with an argument list (no shell involved); returns at once. The child is
// reaped when it ends.
bool startProgram(const std::string& program, const std::vector<std::string>& args, std::string* err = nullptr);

}  // namespace engine
