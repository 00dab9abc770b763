// The web pop-up: a local HTML page shown as readable text above everything on the stage, in
// a scrolling view with a close button in its top-right corner.
//
//   engine::showWebPopup(0, 120, 640, 840, "tnc.html", {.baseUrl = engine::Dir::Documents});
//   engine::cancelWebPopup();
//
// The page is read as text, never run: headings (larger, bold), paragraphs, list items with
// bullets (numbers in ordered lists), line breaks, and links drawn underlined in the link
// colour. Scripts, styles and embedded content are skipped; an image shows only a placeholder
// ("[image]" or "[image: its alt text]"); nothing is ever fetched. A tap on a link to another
// page in the base directory opens that page in the pop-up; any other link (another site, a
// mail address, a path leaving the base directory) is only reported to the listener.
//
// The listener (a function, or a table/object with a field named like the event) hears
//   {name = "urlRequest", url, type = "other"}   a page was opened; on failure also
//                                                 errorCode (-1) and errorMessage
//   {name = "urlRequest", url, type = "link"}    a link was tapped (followed only when local)
//   {name = "webPopupClosed", url}               the close button closed the pop-up
// A page that cannot be read (missing, unreadable, outside the base directory, not a local file
// name, over 256 KB or nested deeper than 200 elements) shows "Page not available" and logs a
// diagnostic.
#pragma once
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace engine {

struct WebPopupOptions {
  Dir baseUrl = Dir::Documents;  // the directory the page's file name (and its links) are in
  Value listener;
  bool hasBackground = true;     // false: the page's text over whatever lies beneath
};
// The options record form: baseUrl (a Dir number: 0 resource, 1 documents, 2 temporary, or
// the names "resource", "documents", "temporary"), listener, hasBackground.
WebPopupOptions webPopupOptionsFrom(const TableRef& t);

// Opens the pop-up with its top-left corner at x, y (content coordinates); an open pop-up is
// closed first. True when the page was read; false when it shows "Page not available".
bool showWebPopup(double x, double y, double width, double height, const std::string& url,
                  const WebPopupOptions& options = {});
// Closes the pop-up; false when none is open.
bool cancelWebPopup();
bool webPopupOpen();

// ---- what tests and tools can see --------------------------------------------------------------
// The text shown: one line per block (heading, paragraph, list item...), list items with their
// bullet or number, whatever the wrapping on screen. Empty when no pop-up is open.
std::string currentWebPopupText();
// The page shown (the file name given, or the local link followed).
std::string currentWebPopupUrl();
// The group the pop-up is drawn in (nullptr when none is open).
GroupRef webPopupGroup();
// Scrolling: the offset (0 at the top, negative further down) and a jump to an offset, clamped
// to the page's extent. False / 0 when no pop-up is open.
double webPopupScrollY();
bool scrollWebPopupTo(double y);
// The furthest offset down (0 when the page fits).
double webPopupMaxScroll();
// Content bounds of the close button, and of the n-th link (1-based) as drawn at the current
// scroll offset (its first piece when it wraps). False when there is none.
bool webPopupCloseBounds(Bounds& out);
bool webPopupLinkBounds(int n, Bounds& out);
// Closes any pop-up without events (tests and a clean restart).
void resetWebPopup();

// ---- the page as text (no display needed) ------------------------------------------------------
struct WebRun {
  std::string text;
  bool bold = false;
  std::string href;  // non-empty for link text
};
struct WebBlock {
  enum class Type { Heading, Paragraph, ListItem } type = Type::Paragraph;
  int level = 0;       // heading 1..6; list nesting depth from 1
  std::string marker;  // list items: "•" or "3."
  std::vector<WebRun> runs;  // a run holding "\n" is a line break
  std::string plainText() const;
};
// Parses an HTML text into blocks as the pop-up shows them. A page over 256 KB or nesting
// elements deeper than 200 is refused: no blocks, and the reason in *why (cleared otherwise).
std::vector<WebBlock> parseWebPage(const std::string& html, std::string* why = nullptr);

}  // namespace engine
