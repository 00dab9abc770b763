// The file utilities' developer panel `tests` of the kit's files object (module
// mirn2/extras/files/QXFiles_tests): one row per app folder root that exercises the roots and
// the file and folder operations on the real file system. Each returns the y of the last row
// button's bottom edge.
//
//   double y = mirn::files::tests::folderRoots(view, 20);
//   y = mirn::files::tests::foldersTest(view, y + 20);
//   mirn::files::tests::filesTest(view, y + 20);
#pragma once
#include <string>

#include "engine/display/display.h"

namespace mirn::files::tests {

// Rows are this far apart, from startY down.
inline constexpr double kRowStep = 65;

// The folder and file names the tests make under each root.
inline constexpr const char* kFoldersTestFolder = "pinkUnicorns";
inline constexpr const char* kFilesTestFolder = "pinkUnicorns_1";
inline constexpr const char* kFilesTestFile = "super1337Coders";

double folderRoots(const engine::GroupRef& group = nullptr, double startY = 0);
double foldersTest(const engine::GroupRef& group = nullptr, double startY = 0,
                   const std::string& testFoldername = kFoldersTestFolder);
double filesTest(const engine::GroupRef& group = nullptr, double startY = 0,
                 const std::string& testFoldername = kFilesTestFolder,
                 const std::string& testFilename = kFilesTestFile);

}  // namespace mirn::files::tests
