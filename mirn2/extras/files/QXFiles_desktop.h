// Desktop operations `desktop` of the kit's file-utilities object (module
// mirn2/extras/files/QXFiles_desktop): the user's Desktop and documents folders, opening a
// folder in the desktop's file browser, and the drive letters that exist.
#pragma once
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace mirn::files::desktop {

std::string getDesktopRoot();
std::string getDesktopPath(const std::string& relativePath);
std::string getMyDocumentsRoot();
std::string getMyDocumentsPath(const std::string& relativePath);
// The path repaired (util::repairPath itself).
std::string getDrivePath(const std::string& path, bool forceForward = false);
// Opens the folder in the file browser on the desktop systems (the path is one argument of
// the program, no shell); false on every other system or when the browser cannot start.
bool explore(const std::string& path);
// "c:/" to "z:/" that exist, in order.
std::vector<std::string> discoverWindowsDrives();

// The module's `attach(files)`: keeps the files object and stores `desktop` (and
// `getDrivePath` under its second name) in it.
void attach(const engine::TableRef& files);

}  // namespace mirn::files::desktop
