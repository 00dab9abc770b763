// File roots and path-level operations on real folders in a scratch directory: roots per
// simulated platform, path repair, folder walks that must not follow links or remove roots,
// copies from unreadable sources.
#include "mirn2/extras/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/json.h"
#include "engine/core/modules.h"
#include "extras_test_util.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files/QXFiles_desktop.h"
#include "mirn2/extras/files/QXFiles_systemDocuments.h"
#include "mirn2/extras/files/QXFiles_systemResource.h"
#include "mirn2/extras/files/QXFiles_systemTemporary.h"
#include "mirn2/extras/files/QXFiles_util.h"
#include "mirn2/loadMIRN.h"

namespace files = mirn::files;
namespace util = mirn::files::util;
using engine::Table;
using engine::Value;
using extrastest::LogCapture;
using extrastest::slurp;

namespace {

// Checks the file roots, path repair and the file and folder operations against real scratch
// folders. The roots are worked out when the files module loads, from the platform flags, the
// environment and the engine's directories, so a test first sets those and then calls reload
// before it reads a root. The flags and the environment are shared by the whole process; the
// fixture reloads with default flags before and after each test. Failures are checked twice over:
// by the returned value and, where a line is logged, through LogCapture.
struct Platform {
  bool win = false, osx = false, android = false;
};

// Sets the platform flags and computes the roots again, as a start on that system would.
void reload(Platform p = {}) {
  mirn::onWin = p.win;
  mirn::onOSX = p.osx;
  mirn::onAndroid = p.android;
  // A plain require would hand back the module already loaded, with the roots of the earlier
  // flags.
  engine::unrequire("mirn2/extras/files");
  engine::require("mirn2/extras/files");
}

// A failed ASSERT leaves only put itself; the calling test runs on and fails at its own checks.
void put(const std::string& path, const std::string& text) { ASSERT_TRUE(engine::writeFileAtomic(path, text)); }

struct Files : ::testing::Test {
  extrastest::ScratchDirs dirs;
  void SetUp() override { reload(); }
  // Clears the flags a test has set and drops roots it changed by hand. It runs while the scratch
  // folders still exist, since dirs is destroyed after TearDown.
  void TearDown() override { reload(); }
};

}  // namespace

TEST_F(Files, RootsOnThisDesktop) {
  EXPECT_EQ(files::documents::getRoot(), dirs.docs + "/");
  EXPECT_EQ(files::temporary::getRoot(), dirs.tmp + "/");
  // getPath joins the root and the repaired relative path, so the doubled slash comes out single.
  EXPECT_EQ(files::temporary::getPath("a//b.txt"), dirs.tmp + "/a/b.txt");
  EXPECT_EQ(files::resource::getRoot(), "");  // no start-up file here
  // The resource root is found by its start-up file: an empty one is enough, but only a reload
  // picks it up.
  put(dirs.res + "/" + files::kStartupFile, "");
  reload();
  EXPECT_EQ(files::resource::getRoot(), dirs.res + "/");
  EXPECT_EQ(files::resource::getPath("images/x.png"), dirs.res + "/images/x.png");
  EXPECT_NE(files::desktop::getDesktopRoot(), "/");
  EXPECT_NE(files::desktop::getMyDocumentsRoot(), "/");
  EXPECT_FALSE(files::desktop::explore(dirs.docs));
  EXPECT_TRUE(files::desktop::discoverWindowsDrives().empty());

  Value obj = mirn::kit()->get("files");
  ASSERT_TRUE(obj.isTable());
  for (const char* k : {"util", "documents", "resource", "temporary", "desktop"}) EXPECT_TRUE(obj.get(k).isTable()) << k;
  EXPECT_EQ(obj.get("temporary").get("getRoot")(), Value(dirs.tmp + "/"));
  // A drive path gets no root in front, just the repair.
  EXPECT_EQ(obj.get("desktop").get("getDrivePath")("a//b"), Value("a/b"));
}

// Sets an environment variable while it lives, then puts back what was there.
struct EnvVar {
  // The old value is kept as a copy, since getenv's pointer may not outlive the setenv below. had
  // tells a variable that was unset from one that was empty, so the destructor can restore either
  // state.
  std::string name, old;
  bool had;
  EnvVar(const char* n, const char* v) : name(n), had(std::getenv(n) != nullptr) {
    if (had) old = std::getenv(n);
    if (v) setenv(n, v, 1);
    else unsetenv(n);
  }
  ~EnvVar() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

TEST_F(Files, UserFoldersOnThisLinuxDesktopAreTheXdgOnesNeverTheRoot) {
  const std::string home = dirs.root + "/home";
  // Both guards end with the test body, before TearDown, so the fixture's last reload already sees
  // the real environment again.
  EnvVar h("HOME", home.c_str());
  EnvVar c("XDG_CONFIG_HOME", nullptr);
  engine::makeDirectory(home);
  engine::makeDirectory(home + "/.config");
  struct Case {
    const char* what;
    const char* dirsFile;  // user-dirs.dirs, nullptr for none
    std::string desktop, documents;
  };
  // $HOME in a value is replaced by the home folder, and a root ends in exactly one slash whether
  // or not the file wrote one. A relative value or a bare / is refused, and that folder falls back
  // to its default name under home. A key the file leaves out falls back the same way, as
  // Documents does in the third case.
  const Case cases[] = {
      {"no user-dirs file", nullptr, home + "/Desktop/", home + "/Documents/"},
      {"the folders it names",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
       "XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n",
       home + "/Schreibtisch/", "/srv/papers/"},
      {"a folder set to the home folder", "XDG_DESKTOP_DIR=\"$HOME\"\n", home + "/", home + "/Documents/"},
      {"a value that is no path", "XDG_DESKTOP_DIR=\"Desktop\"\nXDG_DOCUMENTS_DIR=\"/\"\n", home + "/Desktop/",
       home + "/Documents/"},
  };
  for (auto& k : cases) {
    // Removed first so that a case without a file finds none, wherever it stands in the list.
    std::remove((home + "/.config/user-dirs.dirs").c_str());
    if (k.dirsFile) put(home + "/.config/user-dirs.dirs", k.dirsFile);
    reload();
    EXPECT_EQ(files::desktop::getDesktopRoot(), k.desktop) << k.what;
    EXPECT_EQ(files::desktop::getMyDocumentsRoot(), k.documents) << k.what;
  }
  {
    // XDG_CONFIG_HOME moves the configuration folder.
    engine::makeDirectory(dirs.root + "/cfg");
    // The last case's file is still in home/.config and would give home/Desktop/, so Bureau shows
    // that the moved folder is the one read.
    put(dirs.root + "/cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EnvVar moved("XDG_CONFIG_HOME", (dirs.root + "/cfg").c_str());
    reload();
    EXPECT_EQ(files::desktop::getDesktopRoot(), home + "/Bureau/");
  }
  {
    EnvVar noHome("HOME", "/");
    reload();
    EXPECT_NE(files::desktop::getDesktopRoot(), "/") << "a home of / falls back to the user's own folder";
    EXPECT_NE(files::desktop::getMyDocumentsRoot(), "/");
  }
}

TEST_F(Files, UserFoldersOnMacOS) {
  // The steps below add one source at a time and so show their order: USER wins over HOME, and
  // HOME over LOGNAME, which counts only while HOME is of no use.
  unsetenv("USER");
  unsetenv("LOGNAME");
  setenv("HOME", "/", 1);
  {
    // The capture has to be in place before the reload, because these lines are logged while the
    // module loads.
    LogCapture log;
    reload({.osx = true});
    // With no user name to be had from any source, the roots hold this placeholder instead of
    // pointing at the top of the disk.
    EXPECT_EQ(files::myDocumentsRoot(), "TBD/");
    EXPECT_EQ(files::desktopRoot(), "TBD/");
    EXPECT_TRUE(log.has("Found $HOME == \t/"));
    EXPECT_FALSE(log.has("Got USER from $HOME"));
  }
  setenv("LOGNAME", "lena", 1);
  reload({.osx = true});
  EXPECT_EQ(files::desktopRoot(), "/Users/lena/Desktop/");
  // LOGNAME is still lena here, yet the name in HOME is taken.
  setenv("HOME", "/Users/hal", 1);
  reload({.osx = true});
  EXPECT_EQ(files::myDocumentsRoot(), "/Users/hal/Documents/");
  setenv("USER", "ursula", 1);
  LogCapture log;
  reload({.osx = true});
  EXPECT_TRUE(log.has("Found $USER == ursula"));
  EXPECT_EQ(files::desktop::getMyDocumentsPath("x//y"), "/Users/ursula/Documents/x/y");
}

TEST_F(Files, RootsAndPathsOnWindowsAndAndroid) {
  std::string home = dirs.root + "/";
  // The user's folder is what stands before AppData/Roaming in this variable. A value without that
  // tail, such as D:\Roaming further down, is used whole as the root.
  setenv("appdata", (home + "AppData/Roaming").c_str(), 1);
  reload({.win = true});
  EXPECT_EQ(files::myDocumentsRoot(), home + "My Documents\\");
  EXPECT_EQ(files::desktopRoot(), home + "Desktop\\");
  // Documents is preferred once it exists; until then the root is My Documents. The choice is made
  // at load, hence the reload.
  ASSERT_TRUE(engine::makeDirectory(home + "Documents"));
  reload({.win = true});
  EXPECT_EQ(files::myDocumentsRoot(), home + "Documents\\");
  EXPECT_EQ(files::temporary::getRoot().back(), '\\');
  std::string p = files::temporary::getPath("a//b.txt");
  // The tail a\b.txt is 7 characters long.
  EXPECT_EQ(p.substr(p.size() - 7), "a\\b.txt");
  EXPECT_EQ(p.find('/'), std::string::npos);
  setenv("appdata", "D:\\Roaming", 1);
  reload({.win = true});
  EXPECT_EQ(files::desktopRoot(), "D:\\Roaming\\");

  reload({.android = true});
  EXPECT_EQ(files::resource::getPath("images/x.png"), "images/x.png");
}

TEST_F(Files, RepairPath) {
  struct Case {
    Platform p;
    const char* in;
    bool force;
    const char* out;
  };
  // Doubled slashes are merged in a single pass, so a///b becomes a//b and not a/b. On Windows a
  // doubled backslash stays, while C:/x//y gets single ones. Without a platform flag backslashes
  // are left alone unless force is set, since they are legal in Linux file names.
  const Case cases[] = {{{.osx = true}, "a\\b//c", false, "a/b/c"},
                        {{.win = true}, "C:/x//y", false, "C:\\x\\y"},
                        {{.win = true}, "a\\\\b", false, "a\\\\b"},
                        {{}, "a///b", false, "a//b"},
                        {{.osx = true}, "a///b", false, "a//b"},
                        {{}, "a\\b", false, "a\\b"},
                        {{}, "a\\b", true, "a/b"},
                        {{.android = true}, "x\\y", false, "x/y"}};
  for (const auto& c : cases) {
    // Set without a reload: repairPath goes by the flags at the time of the call, and no root is
    // read here.
    mirn::onWin = c.p.win;
    mirn::onOSX = c.p.osx;
    mirn::onAndroid = c.p.android;
    EXPECT_EQ(util::repairPath(c.in, c.force), c.out) << c.in;
  }
}

TEST_F(Files, RmFolderRefusesShortPathsAndRoots) {
  // Stands in for the real desktop, so the guard can be tried on a folder that may be lost. The
  // guard reads this entry when called.
  files::object()->set("desktopRoot", dirs.root + "/desk/");
  ASSERT_TRUE(engine::makeDirectory(dirs.root + "/desk"));
  put(dirs.root + "/desk/keep", "d");
  put(dirs.docs + "/keep", "k");
  // Besides very short paths, the list has roots with and without the closing slash, the parent
  // that holds them all, and a detour through .. that ends at the documents root again.
  const std::string refused[] = {"", "/", "C:/", "abc", dirs.root + "/desk", dirs.root + "/desk/", dirs.docs,
                                 dirs.docs + "/", dirs.tmp, dirs.root, dirs.docs + "/../docs"};
  for (const auto& path : refused) {
    LogCapture log;
    EXPECT_FALSE(util::rmFolder(path)) << path;
    EXPECT_TRUE(log.has("Woah!  Looks like you're trying to wipe out a whole drive, my documents, or desktop! ")) << path;
  }
  EXPECT_EQ(slurp(dirs.root + "/desk/keep"), "d");
  EXPECT_EQ(slurp(dirs.docs + "/keep"), "k");
  // rmFile does remove an empty folder, as the listings test does with sub, so the roots need
  // guarding here too.
  EXPECT_FALSE(util::rmFile(dirs.tmp));  // an empty root is no file to remove either
  EXPECT_TRUE(engine::isDirectory(dirs.tmp));
}

TEST_F(Files, FolderWalksNeverFollowLinks) {
  std::string work = dirs.docs + "/work", outside = dirs.root + "/outside";
  ASSERT_TRUE(engine::makeDirectories(work + "/a/deep"));
  ASSERT_TRUE(engine::makeDirectory(outside));
  put(work + "/a/f.txt", "f");
  put(work + "/a/deep/g.txt", "g");
  put(outside + "/keep.txt", "keep");
  // Three kinds of link: to a folder outside, to a file outside, and to the walk's own starting
  // folder, which a walk that followed it would enter again and again.
  ASSERT_EQ(symlink(outside.c_str(), (work + "/out").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (work + "/a/keep.txt").c_str()), 0);
  ASSERT_EQ(symlink(work.c_str(), (work + "/a/loop").c_str()), 0);

  // In the tree a real folder is a nested table, while a link is a plain name like a file.
  Value tree = Value(util::findAllFiles(work));
  EXPECT_EQ(tree.get("out"), Value("out"));
  EXPECT_EQ(tree.get("a").get("loop"), Value("loop"));
  EXPECT_EQ(tree.get("a").get("deep").get("g.txt"), Value("g.txt"));
  // a/keep.txt carries the name looked for but is a link, so it is no match.
  EXPECT_FALSE(util::findFileInPath(work, "keep.txt").has_value());
  EXPECT_EQ(util::findFileInPath(work, "g.txt"), work + "/a/deep/g.txt");

  std::string copy = dirs.tmp + "/copy";
  EXPECT_TRUE(util::cpFolder(work, copy));
  EXPECT_EQ(slurp(copy + "/a/deep/g.txt"), "g");
  // The link targets still exist, so a false here means that nothing was copied, not that a copied
  // link is broken.
  EXPECT_FALSE(engine::fileExists(copy + "/out"));
  EXPECT_FALSE(engine::fileExists(copy + "/a/keep.txt"));
  EXPECT_FALSE(engine::fileExists(copy + "/a/loop"));
  // The target lies inside the source, so the copy would meet its own output. It is refused before
  // the folder is made.
  EXPECT_FALSE(util::cpFolder(work, work + "/a/inner"));  // into itself
  EXPECT_FALSE(engine::fileExists(work + "/a/inner"));

  std::string linkTop = dirs.docs + "/linkTop";
  ASSERT_EQ(symlink(outside.c_str(), linkTop.c_str()), 0);
  // A link given as the folder itself is refused; links found inside work are removed with it, and
  // the file they lead to stays.
  EXPECT_FALSE(util::rmFolder(linkTop));
  EXPECT_TRUE(util::rmFolder(work));
  EXPECT_FALSE(engine::fileExists(work));
  EXPECT_EQ(slurp(outside + "/keep.txt"), "keep");
}

TEST_F(Files, CpFileFromAnUnreadableSourceFailsAndWritesNothing) {
  std::string dst = dirs.tmp + "/dst.txt";
  // A missing file and a folder both count as unreadable.
  for (const std::string& src : {dirs.tmp + "/missing.txt", dirs.docs}) {
    LogCapture log;
    EXPECT_FALSE(util::cpFile(src, dst)) << src;
    EXPECT_TRUE(log.has("cpFile: cannot read")) << src;
    EXPECT_FALSE(engine::fileExists(dst)) << src;
  }
  // A failed read must leave an existing target with its old text, not cut it to nothing.
  put(dst, "old");
  EXPECT_FALSE(util::cpFile(dirs.tmp + "/missing.txt", dst));
  EXPECT_EQ(slurp(dst), "old");
  put(dirs.tmp + "/src.txt", "new");
  EXPECT_TRUE(util::cpFile(dirs.tmp + "/src.txt", dst));
  EXPECT_EQ(slurp(dst), "new");
}

TEST_F(Files, WholeFilesAndListings) {
  std::string d = dirs.tmp;
  util::writeFile("one\r\ntwo\n", d + "/t.txt");  // content first
  util::appendFile("three", d + "/t.txt");
  auto lines = util::readFileToTable(d + "/t.txt");
  // Lines lose their \r as well as the \n, and the last one needs no line end.
  EXPECT_EQ(engine::json::encode(Value(lines)), "[\"one\",\"two\",\"three\"]");
  // 9 bytes from the first write, with \r\n counted as two, and 5 appended.
  EXPECT_EQ(util::size(d + "/t.txt"), 14);
  EXPECT_EQ(util::size(d + "/none"), 0);
  EXPECT_TRUE(util::readFileToTable(d + "/none")->empty());
  EXPECT_FALSE(util::writeFile("x", d + "/no/such/folder.txt"));
  put(d + "/.DS_Store", "");
  ASSERT_TRUE(engine::makeDirectory(d + "/sub"));
  // The listing is in name order and leaves out .DS_Store.
  EXPECT_EQ(*util::getFilesInFolder(d), (std::vector<std::string>{"sub", "t.txt"}));
  EXPECT_FALSE(util::getFilesInFolder("").has_value());
  EXPECT_TRUE(util::isFolder(d + "/sub"));
  EXPECT_TRUE(util::isFile(d + "/t.txt"));
  EXPECT_TRUE(util::exists(d + "//t.txt"));
  EXPECT_TRUE(util::mkFolder(d + "/t.txt"));  // something is there already
  EXPECT_TRUE(util::isFile(d + "/t.txt"));

  LogCapture log;
  EXPECT_FALSE(util::rmFile(d + "/gone.txt"));
  EXPECT_TRUE(log.has("Tried to remove " + d + "/gone.txt and failed: "));
  // mkFolder makes one level only: x is missing, so x/y fails.
  EXPECT_FALSE(util::mkFolder(d + "/x/y"));
  EXPECT_TRUE(log.has("Tried to make folder " + d + "/x/y and failed: "));
  EXPECT_FALSE(util::mvFile(d + "/gone.txt", d + "/b.txt"));
  EXPECT_TRUE(log.has("Tried to move/rename " + d + "/gone.txt to " + d + "/b.txt and failed: "));
  EXPECT_TRUE(util::rmFile(d + "/sub"));
}

TEST_F(Files, TreesAndNameSets) {
  auto tree = Table::make({{"a", "a"}, {"d", Value(Table::make({{"b.png", "b.png"}, {"m.cpp", "m.cpp"}}))}, {"e", Value(Table::make())}});
  auto flat = util::flattenNames(Value(tree), "/", "p/");
  // The names are a, d/b.png and d/m.cpp; the empty table e adds none.
  EXPECT_EQ(flat->count(), 3u);
  EXPECT_EQ(flat->get("p/d/b.png"), Value("p/d/b.png"));
  EXPECT_EQ(flat->get("p/a"), Value("p/a"));
  // A bare name is treated as a tree of one entry.
  EXPECT_EQ(util::flattenNames(Value("x"), "/", "p/")->get("p/x"), Value("p/x"));
  // A script name loses its extension and has dots for slashes, so d/m.cpp becomes d.m. What is no
  // script, here a and d/b.png, goes to the resource files.
  EXPECT_EQ(util::getScriptFiles(Value(tree))->get("d.m"), Value("d.m"));
  EXPECT_EQ(util::getScriptFiles(Value(tree))->count(), 1u);
  auto res = util::getResourceFiles(Value(tree));
  EXPECT_EQ(res->count(), 2u);
  EXPECT_TRUE(res->has(Value("d/b.png")));

  auto exts = Table::list({".png"});
  auto kept = util::keepFileTypes(util::flattenNames(Value(tree)), exts);
  EXPECT_EQ(kept->count(), 1u);
  EXPECT_TRUE(kept->has(Value("d/b.png")));
  // keepFileTypes strips the leading dot in the caller's own list, so a list passed in comes back
  // changed.
  EXPECT_EQ(exts->get(1), Value("png"));
}

TEST_F(Files, TableFiles) {
  std::string path = dirs.docs + "/t.json";
  auto t = Table::make({{"a", 1}});
  EXPECT_TRUE(util::saveTable(Value(t), path));
  EXPECT_EQ(util::loadTable(path).get("a"), Value(1));
  EXPECT_TRUE(util::prettySaveTable(Value(t), path));
  EXPECT_NE(slurp(path).find('\n'), std::string::npos);
  std::string before = slurp(path);
  // With the flag set but no key the save is refused, and the file keeps its earlier content
  // instead of getting plain text.
  EXPECT_FALSE(util::saveTable(Value(Table::make({{"b", 2}})), path, true));  // no encoder key
  EXPECT_EQ(slurp(path), before);
  put(dirs.docs + "/bad.json", "{oops");
  // Broken JSON and a missing file both load as nil, so a caller cannot tell them apart by the
  // result.
  EXPECT_TRUE(util::loadTable(dirs.docs + "/bad.json").isNil());
  EXPECT_TRUE(util::loadTable(dirs.docs + "/none.json").isNil());
}

// The by-name faces: writes answer nothing when they worked and false when not, a missing
// file reads as nil, listings come as lists, a nil relative path reads as "".
TEST_F(Files, ByName) {
  auto u = engine::require("mirn2/extras/files/QXFiles_util").table();
  auto call = [&](const char* name, engine::Args a) { return u->get(name).call(a); };
  std::string f = dirs.docs + "/a.txt";
  EXPECT_TRUE(call("writeFile", {Value("hi"), Value(f)}).isNil());
  EXPECT_EQ(call("writeFile", {Value("hi"), Value(dirs.docs + "/no/such/b.txt")}), Value(false));
  EXPECT_EQ(call("readFile", {Value(f)}), Value("hi"));
  EXPECT_TRUE(call("readFile", {Value(dirs.docs + "/none.txt")}).isNil());
  Value list = call("getFilesInFolder", {Value(dirs.docs)});
  ASSERT_TRUE(list.isTable());
  // Just the one name: the failed write above left nothing behind.
  EXPECT_EQ(list.table()->listPart().size(), 1u);
  EXPECT_EQ(list.table()->listPart()[0], Value("a.txt"));
  // A folder that is not there gives an empty list; nil comes back only when no path is given.
  Value none = call("getFilesInFolder", {Value(dirs.docs + "/none")});
  ASSERT_TRUE(none.isTable());
  EXPECT_TRUE(none.table()->listPart().empty());
  EXPECT_TRUE(call("getFilesInFolder", {}).isNil());
  EXPECT_EQ(call("exists", {Value(f)}), Value(true));
  EXPECT_EQ(call("exists", {}), Value(false));

  auto docs = engine::require("mirn2/extras/files/QXFiles_systemDocuments").table();
  EXPECT_EQ(docs->get("getPath").call({}), Value(dirs.docs + "/"));
  EXPECT_EQ(docs->get("getPath").call({Value("a.txt")}), Value(f));
  auto desk = engine::require("mirn2/extras/files/QXFiles_desktop").table();
  EXPECT_TRUE(desk->get("discoverWindowsDrives").call({}).isTable());
}
