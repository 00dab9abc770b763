// The kit's file-utilities object `files` (module mirn2/extras/files): the roots of the app's
// three directories and of the desktop's Desktop and documents folders, computed once when
// the module loads, with the sub-modules util, documents, resource, temporary, desktop (and
// the self-test panel tests, when this build holds it) attached to it.
//
// C++ callers use the sub-modules' namespaces: files::documents::getRoot(),
// files::temporary::getPath("a.txt"), files::util::rmFile(path), ...
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::files {

// The file name of the app's start-up file, which marks the resource root.
inline constexpr const char* kStartupFile = "main.cpp";

// The files object (loading the module when it has not loaded yet).
engine::TableRef object();
// A backslash when onWin is set, "/" everywhere else.
std::string separator();

// The roots as computed at load, for callers that want the fields by name. On a Linux desktop
// the My Documents and Desktop roots are the user's XDG Documents and Desktop folders (from
// user-dirs.dirs, else $HOME/Documents and $HOME/Desktop), never the file system's root.
std::string documentsRoot();
std::string resourceRoot();
std::string temporaryRoot();
std::string myDocumentsRoot();
std::string desktopRoot();

}  // namespace mirn::files
