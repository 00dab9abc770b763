// The app's folders and file access: resource, documents and temporary roots, reads, atomic
// writes, folder listing and the desktop opener for links.
#include "engine/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "engine/core/log.h"

// Keeps the app's three root folders in one static record and offers file calls over POSIX and
// stdio. pathFor joins a name to a root, creating the writable roots on first use; the file calls
// take whole paths and report failure by their return value. AtomicFile runs open, write, commit:
// bytes gather in a locked temporary beside the target and a rename puts it in place, while
// discard drops an unfinished one. removeStaleTemporaryFiles relies on the same names and locks to
// clear what a dead writer left.
extern char** environ;

namespace engine {

namespace {

// The app's own folder name under the per-user roots; the app's configuration gives it.
std::string& folderName() {
  static std::string name = "mirn-app";
  return name;
}

// A variable that is set but empty counts as unset. With only HOME=/home/u this gives
// /home/u/.local/share/mirn-app.
std::string defaultDocuments() {
  std::string base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
  else base = "/tmp";
  return base + "/" + folderName();
}

// The user id keeps users who share /tmp apart: id 1000 gets /tmp/mirn-app-1000.
std::string defaultTemporary() {
  std::string base;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) base = x;
  else if (const char* t = std::getenv("TMPDIR"); t && *t) base = t;
  else base = "/tmp";
  return base + "/" + folderName() + "-" + std::to_string(static_cast<long>(getuid()));
}

struct Dirs {
  std::string resource = ZV_RESOURCE_DIR;
  std::string documents = defaultDocuments();
  std::string temporary = defaultTemporary();
  bool documentsSet = false, temporarySet = false;  // given by setDirectories, not defaults
  bool made = false;
};

Dirs& D() {
  static Dirs d;
  return d;
}

// The flag goes up before the work, so a folder that cannot be made is not tried again until a
// setter lowers it. The resource root is never created.
void ensureMade() {
  if (D().made) return;
  D().made = true;
  makeDirectories(D().documents);
  makeDirectories(D().temporary);
  ::chmod(D().temporary.c_str(), 0700);
}

void setErr(std::string* err, const std::string& what) {
  if (err) *err = what;
}

}  // namespace

// An empty argument leaves that root as it was. Roots given here are marked, so setAppFolderName
// will not replace them.
void setDirectories(const std::string& resource, const std::string& documents, const std::string& temporary) {
  if (!resource.empty()) D().resource = resource;
  if (!documents.empty()) D().documents = documents, D().documentsSet = true;
  if (!temporary.empty()) D().temporary = temporary, D().temporarySet = true;
  D().made = false;
}

void setAppFolderName(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    logLine("files: '" + name + "' is not a folder name; keeping '" + folderName() + "'");
    return;
  }
  folderName() = name;
  if (!D().documentsSet) D().documents = defaultDocuments();
  if (!D().temporarySet) D().temporary = defaultTemporary();
  D().made = false;
}

const std::string& dirPath(Dir d) {
  ensureMade();
  switch (d) {
    case Dir::Resource: return D().resource;
    case Dir::Documents: return D().documents;
    case Dir::Temporary: return D().temporary;
  }
  return D().documents;
}

// Joins the name as given; whether ".." climbs out of the root is for nameStaysInside to answer.
std::string pathFor(const std::string& name, Dir d) {
  if (name.empty()) return {};
  return dirPath(d) + "/" + name;
}

// Works on the text alone, tracking depth: "a/../b" goes 1, 0, 1 and passes, "a/../../b" reaches
// -1 and is refused. Symbolic links are not looked at.
bool nameStaysInside(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  int depth = 0;
  size_t i = 0;
  // The bound includes size() so that a trailing slash yields one last empty part, which changes
  // nothing.
  while (i <= name.size()) {
    size_t j = name.find('/', i);
    if (j == std::string::npos) j = name.size();
    std::string part = name.substr(i, j - i);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    i = j + 1;
  }
  return true;
}

std::optional<std::string> readFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread gives 0 both at the end and on an error; only ferror tells them apart. An empty file
  // thus returns "", not nullopt.
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return std::nullopt;
  return out;
}

bool writeFileAtomic(const std::string& path, const std::string& data, std::string* err) {
  AtomicFile f;
  return f.open(path, err) && f.write(data, err) && f.commit(err);
}

AtomicFile::~AtomicFile() { discard(); }

// Drops any unfinished write first. The temporary sits in the target's own folder, as rename
// cannot cross file systems.
bool AtomicFile::open(const std::string& path, std::string* err) {
  discard();
  // One generator per thread: files may be written by a worker while the loop writes too.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0;; ++attempt) {
    // The modulo keeps the suffix to nine digits at most, the limit isAtomicTemporaryName accepts.
    std::string tmp = path + ".tmp" + std::to_string(rng() % 1000000000ULL);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // O_EXCL refuses a name already taken; another number is drawn, up to nine tries in all.
      if (errno == EEXIST && attempt < 8) continue;
      setErr(err, std::strerror(errno));
      return false;
    }
    // The lock says "being written": the start-up clean-up of any instance leaves a locked
    // temporary alone and removes one whose writer is gone (its lock went with it). The file
    // is checked to still be at its name once locked, as a clean-up may have taken it between
    // the two steps.
    struct stat byFd, byName;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &byFd) == 0 &&
        (::stat(tmp.c_str(), &byName) != 0 || byName.st_ino != byFd.st_ino || byName.st_dev != byFd.st_dev) &&
        attempt < 8) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = path;
    tmp_ = std::move(tmp);
    return true;
  }
}

// May be called repeatedly; the data adds up. After a failure the temporary is gone and further
// calls report "not open".
bool AtomicFile::write(std::string_view data, std::string* err) {
  if (fd_ < 0) {
    setErr(err, "not open");
    return false;
  }
  size_t off = 0;
  while (off < data.size()) {
    ssize_t w = ::write(fd_, data.data() + off, data.size() - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      // The message is taken before discard, whose own system calls may change errno.
      setErr(err, std::strerror(errno));
      discard();
      return false;
    }
    // The system may accept less than asked: if 6 of 10 bytes go, the next round sends the
    // remaining 4.
    off += static_cast<size_t>(w);
  }
  return true;
}

bool AtomicFile::commit(std::string* err) {
  if (fd_ < 0) {
    setErr(err, "not open");
    return false;
  }
  // Synced before the rename, so the target's name does not come to point at data still unwritten.
  // EINVAL means the file cannot be synced and is let through.
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    setErr(err, std::strerror(errno));
    discard();
    return false;
  }
  // Renamed while still open, so the lock holds until the temporary has left its name.
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    setErr(err, std::strerror(errno));
    discard();
    return false;
  }
  int fd = fd_;
  // Cleared before closing, so the destructor neither closes the number again nor unlinks the old
  // temporary name.
  fd_ = -1;
  if (::close(fd) != 0) {
    setErr(err, std::strerror(errno));
    return false;
  }
  return true;
}

// Does nothing once fd_ is -1, so error paths, open and the destructor can all call it.
void AtomicFile::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
}

// The name writeFileAtomic gives its temporary file: the target's name, ".tmp", digits.
static bool isAtomicTemporaryName(const std::string& name) {
  size_t at = name.rfind(".tmp");
  if (at == std::string::npos || at == 0) return false;
  // For "a.tmp12", at is 1 and the size 7, leaving 2 digits.
  size_t digits = name.size() - (at + 4);
  if (digits == 0 || digits > 9) return false;
  return std::all_of(name.begin() + static_cast<long>(at + 4), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Walks the whole tree below the folder; an error in the walk itself ends it, and the count so far
// is returned.
int removeStaleTemporaryFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    // Kept apart from ec, so one entry that cannot be examined is skipped without ending the walk.
    std::error_code fe;
    if (!e.is_regular_file(fe) || e.is_symlink(fe) || !isAtomicTemporaryName(e.path().filename().string())) continue;
    // The name may have changed since the check: O_NOFOLLOW refuses a link, O_NONBLOCK avoids
    // waiting on a pipe, and fstat checks the type again.
    int fd = ::open(e.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Locked: a write going on now (in this instance or another one); kept.
    bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ours && ::unlink(e.path().c_str()) == 0) {
      ++removed;
      logLine("files: removed " + e.path().string() + ", left by an interrupted write");
    }
    ::close(fd);
  }
  return removed;
}

bool appendFile(const std::string& path, const std::string& data, std::string* err) {
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    setErr(err, std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Small data may leave the stdio buffer only here, so a full disk can first show up at the
  // close.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) setErr(err, std::strerror(errno));
  return ok;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat looks at the link itself, so a dangling link gives true here and false from fileExists.
bool isSymlink(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::vector<std::string>> listDirectory(const std::string& path, std::string* err) {
  DIR* d = ::opendir(path.c_str());
  if (!d) {
    setErr(err, std::strerror(errno));
    return std::nullopt;
  }
  std::vector<std::string> out;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.emplace_back(e->d_name);
  }
  ::closedir(d);
  // readdir promises no order. Sorting is by byte, so "B" comes before "a".
  std::sort(out.begin(), out.end());
  return out;
}

bool removeFile(const std::string& path, std::string* err) {
  if (::unlink(path.c_str()) != 0) {
    setErr(err, std::strerror(errno));
    return false;
  }
  return true;
}

// An existing file at the new name is replaced; a move to another file system fails.
bool renameFile(const std::string& from, const std::string& to, std::string* err) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    setErr(err, std::strerror(errno));
    return false;
  }
  return true;
}

// Unlike makeDirectories, this fails when the folder already exists or its parent is missing.
bool makeDirectory(const std::string& path, std::string* err) {
  if (::mkdir(path.c_str(), 0755) != 0) {
    setErr(err, std::strerror(errno));
    return false;
  }
  return true;
}

bool makeDirectories(const std::string& path, std::string* err) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  // Starts at 1 to pass over a leading slash: "/tmp/a/b" tries "/tmp", "/tmp/a", then "/tmp/a/b".
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (!isDirectory(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
        setErr(err, std::strerror(errno));
        return false;
      }
    }
  }
  return true;
}

bool removeDirectory(const std::string& path, std::string* err) {
  if (::rmdir(path.c_str()) != 0) {
    setErr(err, std::strerror(errno));
    return false;
  }
  return true;
}

long long fileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

double fileModified(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<double>(st.st_mtime);
}

// True means the program was started, not that it succeeded. Arguments are passed as they are,
// with no shell to interpret them.
bool startProgram(const std::string& program, const std::vector<std::string>& args, std::string* err) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    // posix_spawnp returns its error number, so errno is not consulted.
    setErr(err, std::strerror(rc));
    return false;
  }
  // Reaped when it ends, by a thread that waits for this child alone (never for children that
  // others started), so no opener is left a zombie and the loop never waits.
  auto reap = [pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  };
  try {
    std::thread(reap).detach();
  } catch (const std::system_error&) {
    int status;
    // A result of 0 means the child still runs; one that has already ended is reaped by this very
    // call.
    if (::waitpid(pid, &status, WNOHANG) == 0) logLine("files: cannot watch the started program; it stays a zombie once it ends");
  }
  return true;
}

}  // namespace engine
