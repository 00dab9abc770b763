// The files panel: rows of a wide button (explores the row's path), a caption, the path
// (coloured by whether it exists) and, for the folder and file tests, small action buttons.
#include "mirn2/extras/files/QXFiles_tests.h"

#include <functional>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/labels.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files/QXFiles_desktop.h"
#include "mirn2/extras/files/QXFiles_systemDocuments.h"
#include "mirn2/extras/files/QXFiles_systemResource.h"
#include "mirn2/extras/files/QXFiles_util.h"
#include "mirn2/loadMIRN.h"

namespace mirn::files::tests {

using engine::Args;
using engine::arg;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::Value;

namespace {

// Builds test rows for a list of root folders, each row showing a path in green when it exists and
// in red when it does not. folderRoots, foldersTest and filesTest walk the same list from roots(),
// draw each shown entry with buildRow() and return the bottom of the last row. The latter two also
// recolour the path at every frame and add buttons that act on the disk. The buttons and label
// handlers of a row share one Row, so a move made by one button is seen by the others.
struct Root {
  std::string caption;
  std::function<std::string(const std::string&)> path;  // the root's path of a relative name
  bool shown;
};

// An entry's position fixes its row on the screen, so a hidden entry leaves a gap instead of
// moving the later ones up.
std::vector<Root> roots() {
  bool desk = onDesktop || onSimulator;
  return {
      {"Documents Directory", documents::getPath, true},
      {"Resource Directory", resource::getPath, !onAndroid},
      {"My Documents Folder", desktop::getMyDocumentsPath, desk},
      {"Desktop Folder", desktop::getDesktopPath, desk},
      {"X:\\", [](const std::string& rel) { return desktop::getDrivePath("X:/" + rel); }, desk && onWin},
  };
}

engine::Color rgb(double r, double g, double b) { return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1}; }

// The state a row's buttons share: the path shown (it changes on "move").
struct Row {
  // Read when a button is pushed or a frame is drawn, not when the row is built, so a new value
  // takes effect without rebuilding anything.
  std::string path;       // the file or folder the actions work on
  std::string explored;   // what the wide button opens
  // Weak, so that the row does not keep a removed label alive; users must lock it and check for
  // null.
  std::weak_ptr<engine::TextObject> pathLabel;
};
using RowRef = std::shared_ptr<Row>;

void showPath(const RowRef& row, const std::string& text) {
  auto l = row->pathLabel.lock();
  if (!l) return;
  ifc::setLabelText(l, text);
  // Divides out the scale left by an earlier call, so the fit is computed from the unscaled width;
  // a scale of 0 counts as 1 to avoid dividing by zero.
  double width = l->contentWidth() / (l->xScale() != 0 ? l->xScale() : 1);
  // With fullw 320, a text 600 wide exceeds 340 and gets the scale 300 / 600 = 0.5, while one 330
  // wide keeps the scale 1.
  double s = width > fullw + 20 ? (fullw - 20) / width : 1;
  l->setXScale(s);
  l->setYScale(s);
}

// The wide button and the two labels of one row.
RowRef buildRow(const GroupRef& group, double y, const std::string& testName, const std::string& caption,
                const std::string& path, const std::string& explored) {
  auto row = std::make_shared<Row>(Row{path, explored, {}});
  // y is the row's top edge and the button is 60 high, so its centre lies 30 below and its bottom
  // at y + 60, the figure lastBottom() counts with.
  double cy = y + 30;
  std::weak_ptr<Row> weak = row;
  auto button = ifc::presetPush(group, "default", centerX, cy, fullw - 10, 60, Value(),
                                Value(engine::fn([weak] {
                                  auto r = weak.lock();
                                  if (!r) return true;
                                  engine::logLine(r->explored);
                                  // Only for the log line: explore() receives the stored path and
                                  // repairs it itself.
                                  std::string repaired = util::repairPath(r->explored);
                                  engine::logLine("Exploring " + repaired);
                                  desktop::explore(r->explored);
                                  return true;
                                })));
  // This closure does nothing when called; its captured reference is what owns the row. The other
  // handlers hold the row weakly and do nothing once it is gone.
  button->set("_row", Value(engine::fn([row] {})));  // the row lives as long as its button
  if (onDevice) ifc::disable(button);
  Value font = Value(gameFont());
  auto l1 = ifc::quickLabel(group, Value(testName + " : " + caption), left + 10, cy - 12, font, Value(16),
                            Value(_W_), Value(0));
  auto l2 = ifc::quickLabel(group, Value(""), left + 10, cy + 12, font, Value(22), Value(_W_), Value(0));
  // Must come before showPath(), which reaches the label through the row and would return without
  // writing any text.
  row->pathLabel = l2;
  showPath(row, "  => " + path);
  return row;
}

// Re-colours a label on every frame by whether its row's path exists, until the label goes.
void colourEachFrame(const RowRef& row) {
  auto l = row->pathLabel.lock();
  if (!l) return;
  std::weak_ptr<Row> weak = row;
  // The handler is stored on the label itself and has to be there before listen() adds the label
  // for the event.
  l->set("enterFrame", Value(engine::fn([weak](const Args& a) {
           Value self = arg(a, 0);
           if (autoIgnore("enterFrame", self)) return;
           auto r = weak.lock();
           // The disk is asked at every frame for each row, so the colour follows make, remove and
           // move, as well as changes from outside, without the actions having to update it.
           if (r && self.isObject()) self.obj()->setFillColor(util::exists(r->path) ? rgb(0, 1, 0) : rgb(1, 0, 0));
         })));
  listen("enterFrame", Value(ObjRef(l)));
}

struct Action {
  const char* label;
  engine::Color unsel, sel;
  std::function<void(const RowRef&)> run;
};

void addActions(const GroupRef& group, double y, const RowRef& row, const std::vector<Action>& actions) {
  // rightEdge is the right side of the wide button, and cy places the small buttons in its upper
  // half, at y + 15.
  const double rightEdge = centerX + (fullw - 10) / 2, cy = y + 30 - 15;
  // Distances of the button centres from the right edge. At 80 wide and 100 apart they leave gaps
  // of 20, and the last one spans from 90 to 10 before the edge.
  const double offsets[] = {350, 250, 150, 50};
  // Actions past the fourth have no offset and are left out.
  for (size_t i = 0; i < actions.size() && i < 4; ++i) {
    auto colour = [](const engine::Color& c) { return Value(Table::list({c.r, c.g, c.b, c.a})); };
    auto o = Table::make({{"unselRectFillColor", colour(actions[i].unsel)}, {"selRectFillColor", colour(actions[i].sel)}});
    // Copied because actions refers to a list that the callers build as a temporary, while the
    // button may be pushed long after it is gone.
    auto run = actions[i].run;
    std::weak_ptr<Row> weak = row;
    ifc::presetPush(group, "default", rightEdge - offsets[i], cy, 80, 20, Value(actions[i].label),
                    Value(engine::fn([weak, run] {
                      if (auto r = weak.lock()) run(r);
                      return true;
                    })),
                    o);
  }
}

// These four are templates for label and colours. Their run is empty, and calling it would throw
// std::bad_function_call, so they go through with() before use.
const Action kMake{"make", rgb(0.25, 0.75, 0.25), rgb(0, 1, 0), nullptr};
const Action kRemove{"remove", rgb(0.75, 0.25, 0.25), rgb(1, 0, 0), nullptr};
const Action kMove{"move", rgb(0.25, 0.75, 0.75), rgb(0, 1, 1), nullptr};
const Action kCopy{"copy", rgb(0.75, 0.75, 0.25), rgb(1, 1, 0), nullptr};
// Takes the action by value, so the shared template stays unchanged while the copy gets its
// function.
Action with(Action a, std::function<void(const RowRef&)> run) {
  a.run = std::move(run);
  return a;
}

// "a_1" <-> "a_2" at the end of the text.
std::string switchNumber(const std::string& s, const std::string& before, const std::string& after) {
  // For folders after is empty, so "t_1" becomes "t_2" and back; for files it is ".txt", so
  // "f_1.txt" becomes "f_2.txt". Only the end of the text counts: "a_1_1" gives "a_1_2".
  std::string one = before + "1" + after, two = before + "2" + after;
  // The size test comes first because the unsigned subtraction would wrap around for a text
  // shorter than the suffix.
  if (s.size() >= one.size() && s.compare(s.size() - one.size(), one.size(), one) == 0)
    return s.substr(0, s.size() - one.size()) + two;
  if (s.size() >= two.size() && s.compare(s.size() - two.size(), two.size(), two) == 0)
    return s.substr(0, s.size() - two.size()) + one;
  // Without either ending the text comes back unchanged, so a move would have the same source and
  // target.
  return s;
}

// Uses the same index-based position as the rows. With startY 100, a step of 70 and index 3 as the
// last one shown, the result is 100 + 210 + 60 = 370; if none is shown it is startY.
double lastBottom(double startY, const std::vector<Root>& rs) {
  double bottom = startY;
  for (size_t i = 0; i < rs.size(); ++i)
    if (rs[i].shown) bottom = startY + kRowStep * static_cast<double>(i) + 60;
  return bottom;
}

GroupRef orStage(const GroupRef& g) { return g ? g : engine::stage(); }

}  // namespace

double folderRoots(const GroupRef& groupIn, double startY) {
  engine::logLine("Running QXFiles - folderRoots( )");
  GroupRef group = orStage(groupIn);
  auto rs = roots();
  for (size_t i = 0; i < rs.size(); ++i) {
    if (!rs[i].shown) continue;
    // The empty relative name yields the root folder itself.
    std::string path = util::repairPath(rs[i].path(""), true);
    auto row = buildRow(group, startY + kRowStep * static_cast<double>(i), "Folder Roots Test", rs[i].caption, path, path);
    // Coloured once, as this test has no buttons that could create or remove the folder.
    if (auto l = row->pathLabel.lock()) l->setFillColor(util::exists(path) ? rgb(0, 1, 0) : rgb(1, 0, 0));
  }
  return lastBottom(startY, rs);
}

double foldersTest(const GroupRef& groupIn, double startY, const std::string& testFoldername) {
  engine::logLine("Running QXFiles - foldersTest( )");
  GroupRef group = orStage(groupIn);
  auto rs = roots();
  for (size_t i = 0; i < rs.size(); ++i) {
    if (!rs[i].shown) continue;
    double y = startY + kRowStep * static_cast<double>(i);
    // The number is added after the repair so that it stands at the very end, where switchNumber()
    // looks for it.
    std::string path = util::repairPath(rs[i].path(testFoldername), true) + "_1";
    auto row = buildRow(group, y, "Folders Test", rs[i].caption, path, path);
    colourEachFrame(row);
    addActions(group, y, row,
               {with(kMake, [](const RowRef& r) { util::mkFolder(r->path); }),
                with(kRemove, [](const RowRef& r) { util::rmFolder(r->path); }),
                with(kMove,
                     [](const RowRef& r) {
                       std::string to = switchNumber(r->path, "_", "");
                       util::mvFolder(r->path, to);
                       // The folder itself has moved, so the wide button must open the new name
                       // too.
                       r->path = r->explored = to;
                       showPath(r, " => " + to);
                     }),
                with(kCopy, [](const RowRef& r) { util::cpFolder(r->path, r->path + "_COPY"); })});
  }
  return lastBottom(startY, rs);
}

double filesTest(const GroupRef& groupIn, double startY, const std::string& testFoldername,
                 const std::string& testFilename) {
  engine::logLine("Running QXFiles - filesTest( )");
  GroupRef group = orStage(groupIn);
  auto rs = roots();
  for (size_t i = 0; i < rs.size(); ++i) {
    if (!rs[i].shown) continue;
    double y = startY + kRowStep * static_cast<double>(i);
    // The wide button opens this folder, while the small buttons and the colour work on the file
    // inside it.
    std::string folder = util::repairPath(rs[i].path(testFoldername), true);
    std::string path = folder + "/" + testFilename + "_1.txt";
    auto row = buildRow(group, y, "Files Test", rs[i].caption, path, folder);
    colourEachFrame(row);
    addActions(group, y, row,
               {with(kMake, [](const RowRef& r) { util::writeFile("hello", r->path); }),
                with(kRemove, [](const RowRef& r) { util::rmFile(r->path); }),
                with(kMove, [](const RowRef& r) {
                  std::string to = switchNumber(r->path, "_", ".txt");
                  util::mvFile(r->path, to);
                  // explored stays as it is, because renaming the file does not change its folder.
                  r->path = to;
                  showPath(r, " => " + to);
                })});
  }
  return lastBottom(startY, rs);
}

namespace {
// This table has no attach function, so the files module stores it under `tests` itself when it
// finds this module registered.
const bool reg = engine::registerModule("mirn2/extras/files/QXFiles_tests", [] {
  auto t = Table::make();
  bind::add(t, {
      {"folderRoots", bind::fn(folderRoots)},
      {"foldersTest", bind::fn(foldersTest, std::string(kFoldersTestFolder))},
      {"filesTest", bind::fn(filesTest, std::string(kFilesTestFolder), std::string(kFilesTestFile))},
  });
  return Value(t);
});
}  // namespace

}  // namespace mirn::files::tests
