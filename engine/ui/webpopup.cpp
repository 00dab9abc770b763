// The web pop-up: HTML read with gumbo into blocks of styled runs, laid out line by line into
// a scroll view, and kept above the stage's content while it is open.
#include "engine/ui/webpopup.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/ui/scrollview.h"
#include "engine/display/text.h"

namespace engine {

namespace {

constexpr const char* kBullet = "\xE2\x80\xA2";  // "•"
constexpr const char* kNotAvailable = "Page not available";
// Beyond these a page is not shown: the reader walks the element tree recursively.
constexpr size_t kMaxPageBytes = 256 * 1024;
constexpr size_t kMaxPageDepth = 200;

// Look of the page, in content units.
constexpr double kMargin = 28;
constexpr double kTopPadding = 24, kBottomPadding = 36;
constexpr double kBodySize = 24;
constexpr double kHeadingSizes[6] = {36, 32, 28, 26, 24, 24};
constexpr double kLineSpacing = 1.35;
constexpr double kBlockGap = 14;
constexpr double kListIndent = 40;
constexpr double kCloseRadius = 24;
constexpr double kCloseInset = 12;  // from the page's top and right edges
// The text column ends left of the close mark, which stays put while the page scrolls beneath.
constexpr double kRightMargin = 2 * kCloseRadius + kCloseInset + 8;
const Color kTextColor{0.12f, 0.12f, 0.14f, 1};
const Color kLinkColor{0.0f, 0.36f, 0.82f, 1};
const Color kCloseFill{0.2f, 0.2f, 0.22f, 0.75f};

// ---------------------------------------------------------------------------------------------
// HTML to blocks

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Turns the parsed tree into blocks in one depth-first pass: walk() picks the handler, text()
// collects words into cur_, and flush() moves cur_ into blocks when a block element starts or
// ends. Call finish() after the walk, or text behind the last block element stays in cur_ and is
// lost.
class PageBuilder {
 public:
  std::vector<WebBlock> blocks;

  // Bold and link travel down as arguments, so leaving an element restores them without further
  // work. The block context lives in the ctx members instead, which is why headings and list items
  // save it and put it back by hand.
  void walk(const GumboNode* n, bool bold, const std::string& href) {
    switch (n->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        // Whitespace nodes go through text() too: the blank between two inline elements, as in
        // "<b>a</b> <b>b</b>", may be the only thing separating their words.
        text(n->v.text.text, bold, href);
        return;
      case GUMBO_NODE_DOCUMENT:
        children(&n->v.document.children, bold, href);
        return;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        element(n, bold, href);
        return;
      default: return;  // comments
    }
  }

  void finish() { flush(); }

 private:
  WebBlock cur_;
  // Whitespace has been read but not yet written. It outlives a single text() call, so a gap is
  // kept across element borders, and a row of blanks shrinks to one space: "a", newline, tab, "b"
  // becomes "a b".
  bool pendingSpace_ = false;
  // What a new block inside the current element is.
  WebBlock::Type ctxType_ = WebBlock::Type::Paragraph;
  int ctxLevel_ = 0;
  // Used up by the first block that flush() emits with it; empty means the block is drawn without
  // a bullet or number.
  std::string ctxMarker_;
  int listDepth_ = 0;
  std::vector<int> counters_;  // per open list: 0 unordered, else the next number

  void children(const GumboVector* v, bool bold, const std::string& href) {
    for (unsigned i = 0; i < v->length; ++i) walk(static_cast<const GumboNode*>(v->data[i]), bold, href);
  }

  bool hasText() const {
    for (auto& r : cur_.runs)
      if (!r.text.empty()) return true;
    return false;
  }

  // Extends the last run while the style stays the same. A run holding "\n" is not extended,
  // because endsWithBreak(), flush() and buildContent() recognise a break by the run's whole text
  // being "\n".
  void append(const std::string& s, bool bold, const std::string& href) {
    if (cur_.runs.empty() || cur_.runs.back().bold != bold || cur_.runs.back().href != href ||
        cur_.runs.back().text == "\n")
      cur_.runs.push_back({"", bold, href});
    cur_.runs.back().text += s;
  }

  bool endsWithBreak() const { return !cur_.runs.empty() && cur_.runs.back().text == "\n"; }

  // Splits at whitespace and writes a gap just before the next word, so blanks at the start or end
  // of a block leave nothing behind. For "Hello <a>you</a>" the gap is pending when the link
  // starts; it is added to the plain run, giving "Hello " and then a link run "you".
  void text(const char* s, bool bold, const std::string& href) {
    std::string word;
    auto emit = [&] {
      if (word.empty()) return;
      // The space between words belongs to the text before it (a link's underline starts
      // at its first letter).
      if (pendingSpace_ && hasText() && !endsWithBreak()) cur_.runs.back().text += " ";
      pendingSpace_ = false;
      append(word, bold, href);
      word.clear();
    };
    for (const char* p = s; *p; ++p) {
      if (isSpace(*p)) {
        emit();
        pendingSpace_ = true;
      } else {
        word += *p;
      }
    }
    emit();
  }

  void lineBreak() {
    if (!hasText()) return;  // a break opening a block adds nothing
    // A break is a run of its own, without style. Two in a row make two such runs, which the
    // layout turns into an empty line between the texts.
    cur_.runs.push_back({"\n", false, ""});
    pendingSpace_ = false;
  }

  // Ends the current block. Trailing breaks and blanks are dropped first, and a block left without
  // text is not emitted; its marker then stays for the next one, so "<li><p>text</p></li>" still
  // gets its bullet. Calling it again with nothing collected adds no block.
  void flush() {
    while (!cur_.runs.empty() && (cur_.runs.back().text == "\n" || cur_.runs.back().text.empty())) cur_.runs.pop_back();
    if (!cur_.runs.empty()) {
      std::string& last = cur_.runs.back().text;
      while (!last.empty() && last.back() == ' ') last.pop_back();
    }
    if (hasText()) {
      cur_.type = ctxType_;
      cur_.level = ctxLevel_;
      cur_.marker = ctxMarker_;
      blocks.push_back(std::move(cur_));
      // Later blocks of the same list item continue under its text, without a bullet.
      ctxMarker_.clear();
    }
    // The moved-from block is replaced by a fresh one, so that no runs, type or marker carry over
    // into the next block.
    cur_ = WebBlock{};
    pendingSpace_ = false;
  }

  // An absent attribute and an empty one both come back as the empty string; callers treat them
  // alike.
  static std::string attr(const GumboNode* n, const char* name) {
    const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, name);
    return a && a->value ? a->value : "";
  }

  void element(const GumboNode* n, bool bold, const std::string& href) {
    GumboTag tag = n->v.element.tag;
    const GumboVector* kids = &n->v.element.children;
    switch (tag) {
      // Never shown, never run, never fetched.
      case GUMBO_TAG_HEAD: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TEMPLATE:
      case GUMBO_TAG_IFRAME: case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED: case GUMBO_TAG_APPLET:
      case GUMBO_TAG_SVG: case GUMBO_TAG_MATH: case GUMBO_TAG_CANVAS: case GUMBO_TAG_VIDEO:
      case GUMBO_TAG_AUDIO: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_FRAME: case GUMBO_TAG_SELECT:
      case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
      case GUMBO_TAG_BASE: case GUMBO_TAG_TITLE:
        return;
      case GUMBO_TAG_IMG: {
        std::string alt = attr(n, "alt");
        std::string ph = alt.empty() ? "[image]" : "[image: " + alt + "]";
        // Going through text() gives the placeholder the surrounding style, so an image inside a
        // link can be tapped like the link's words.
        text(ph.c_str(), bold, href);
        return;
      }
      case GUMBO_TAG_BR:
        lineBreak();
        return;
      case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
      case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: {
        flush();
        // The context is saved after flush(), since that call may have used up the marker; saving
        // earlier would bring the bullet back for a second block.
        auto saved = std::make_tuple(ctxType_, ctxLevel_, ctxMarker_);
        ctxType_ = WebBlock::Type::Heading;
        // Relies on gumbo numbering H1 to H6 consecutively: H3 gives 1 + 2 = 3.
        ctxLevel_ = 1 + static_cast<int>(tag - GUMBO_TAG_H1);
        // A heading inside a list item shows no bullet. The saved marker comes back afterwards, so
        // the item's first ordinary text still receives it.
        ctxMarker_.clear();
        children(kids, true, href);
        flush();
        std::tie(ctxType_, ctxLevel_, ctxMarker_) = saved;
        return;
      }
      case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_MENU: {
        flush();
        int start = 1;
        if (tag == GUMBO_TAG_OL) {
          double v = 0;
          // A start value that does not convert, is not finite or reaches 1e9 in size leaves the
          // count at 1. The limit also keeps the cast within the range of int.
          if (textToNumber(attr(n, "start"), v) && std::isfinite(v) && std::fabs(v) < 1e9) start = static_cast<int>(v);
        }
        // Each open list has its own counter on the stack, so an outer numbered list carries on
        // where it was once a nested list has been popped.
        counters_.push_back(tag == GUMBO_TAG_OL ? start : 0);
        ++listDepth_;
        children(kids, bold, href);
        flush();
        --listDepth_;
        counters_.pop_back();
        return;
      }
      case GUMBO_TAG_LI: {
        flush();
        auto saved = std::make_tuple(ctxType_, ctxLevel_, ctxMarker_);
        ctxType_ = WebBlock::Type::ListItem;
        // An item outside any list has depth 0 and is indented as if it were at level 1; with no
        // counter open it gets a bullet.
        ctxLevel_ = std::max(1, listDepth_);
        // The number is taken and then advanced: with start 3 the items read "3.", "4." and so on.
        if (!counters_.empty() && counters_.back() != 0) ctxMarker_ = std::to_string(counters_.back()++) + ".";
        else ctxMarker_ = kBullet;
        children(kids, bold, href);
        flush();
        std::tie(ctxType_, ctxLevel_, ctxMarker_) = saved;
        return;
      }
      case GUMBO_TAG_A: {
        std::string h = attr(n, "href");
        // An anchor without an href keeps the link it is nested in, or stays plain text when there
        // is none.
        children(kids, bold, h.empty() ? href : h);
        return;
      }
      case GUMBO_TAG_B: case GUMBO_TAG_STRONG: case GUMBO_TAG_TH:
        // A table row is one block and its cells are parted by a space alone. Without the flag on
        // both sides, "<td>a</td><td>b</td>" would read "ab".
        if (tag == GUMBO_TAG_TH) pendingSpace_ = true;
        children(kids, true, href);
        if (tag == GUMBO_TAG_TH) pendingSpace_ = true;
        return;
      case GUMBO_TAG_TD:
        pendingSpace_ = true;
        children(kids, bold, href);
        pendingSpace_ = true;
        return;
      case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE:
      case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_MAIN: case GUMBO_TAG_NAV:
      case GUMBO_TAG_ASIDE: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FIGCAPTION:
      case GUMBO_TAG_ADDRESS: case GUMBO_TAG_PRE: case GUMBO_TAG_TR: case GUMBO_TAG_DT: case GUMBO_TAG_DD:
      case GUMBO_TAG_DL: case GUMBO_TAG_FORM: case GUMBO_TAG_FIELDSET: case GUMBO_TAG_TABLE:
      case GUMBO_TAG_CENTER: case GUMBO_TAG_HR: case GUMBO_TAG_CAPTION: case GUMBO_TAG_BODY:
      case GUMBO_TAG_DETAILS: case GUMBO_TAG_SUMMARY:
        // The first flush() closes the text standing before this element, the second closes the
        // element's own text, so loose text after it starts a new block: "a<div>b</div>c" gives
        // three blocks.
        flush();
        children(kids, bold, href);
        flush();
        return;
      default:
        // Other elements, such as span, are transparent: their text joins the current block in the
        // current style.
        children(kids, bold, href);
        return;
    }
  }
};

// ---------------------------------------------------------------------------------------------
// The open pop-up

struct LinkArea {
  std::string href;
  // Weak, because the page's view holds the rectangle; once that page is replaced, the entry must
  // not keep its hit area alive.
  std::weak_ptr<RectObject> hit;  // the first piece of the link
};

// The one pop-up there can be at a time. group holds both the view and the close button's group,
// so removing it takes down the whole drawing. opts is left as it was by takeDown() and replaced
// by the next showWebPopup().
struct State {
  bool open = false;
  double x = 0, y = 0, w = 0, h = 0;
  WebPopupOptions opts;
  std::string url;
  std::vector<WebBlock> blocks;
  GroupRef group;
  ScrollViewRef view;
  std::shared_ptr<CircleObject> close;
  std::vector<LinkArea> links;
};
State& S() {
  static State s;
  return s;
}

void notify(const TableRef& ev) {
  auto& s = S();
  if (s.opts.listener.isNil()) return;
  Value l = s.opts.listener;  // the listener may close or reopen the pop-up
  callListener(l, ev, ev->str("name"));
}

// A scheme is a letter followed by letters, digits, '+', '-' or '.' up to the first colon.
// "mailto:someone" has one; "dir/a:b.html" has none, as the slash comes before the colon.
bool hasScheme(const std::string& u) {
  size_t colon = u.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(u[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = u[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The file name a local link points to, relative to the base directory; empty when the link
// leaves it (another site, a scheme, an absolute path, a climb out) or names no file.
std::string localTarget(const std::string& from, const std::string& href) {
  if (href.empty() || hasScheme(href) || href[0] == '/' || href[0] == '\\' || href.rfind("//", 0) == 0) return {};
  // Query and fragment are not part of the file name. A bare "#top" leaves nothing and so counts
  // as no local page.
  std::string name = href.substr(0, href.find_first_of("?#"));
  if (name.empty()) return {};
  size_t slash = from.find_last_of('/');
  // The link is relative to the directory of the page it stands on: from "help/index.html",
  // "more.html#a" becomes "help/more.html". The check for climbing out has to come after this
  // join, since ".." may be fine below a subdirectory.
  if (slash != std::string::npos) name = from.substr(0, slash + 1) + name;
  if (!nameStaysInside(name)) return {};
  return name;
}

// Reads a page by its file name in the base directory; the reason when it cannot.
bool readPage(const std::string& url, Dir base, std::string& html, std::string& why) {
  // The comma operator stores the reason and then returns false. The same form is used for the
  // failures below.
  if (url.empty()) return why = "no page named", false;
  if (hasScheme(url)) return why = "only local files are shown, not " + url, false;
  std::string name = url.substr(0, url.find_first_of("?#"));
  if (name.empty() || !nameStaysInside(name)) return why = "the page name leaves its directory: " + url, false;
  std::string path = pathFor(name, base);
  if (!isRegularFile(path)) return why = "no such page: " + path, false;
  auto data = readFile(path);
  if (!data) return why = "cannot read " + path, false;
  html = std::move(*data);
  return true;
}

double sizeFor(const WebBlock& b) {
  // The clamp keeps the index inside the six-entry table whatever level a block carries: level 1
  // gives 36, level 6 gives 24.
  return b.type == WebBlock::Type::Heading ? kHeadingSizes[std::clamp(b.level, 1, 6) - 1] : kBodySize;
}

double measure(const std::string& text, bool bold, double size) {
  if (text.empty()) return 0;
  TextOptions o;
  o.text = text;
  o.font = bold ? kSystemFontBold : kSystemFont;
  o.fontSize = size;
  double w = 0, h = 0;
  measureText(o, w, h);
  return w;
}

void openLink(const std::string& href);
void takeDown(bool deferred);

// One drawn piece of a line: a style and its text.
struct Piece {
  std::string text;
  bool bold;
  std::string href;
};

// Lays out the blocks into the view's content, top to bottom, greedy word wrap to the width.
void buildContent() {
  auto& s = S();
  const GroupRef& content = s.view->content();
  double y = 0;
  std::string lastHref;
  for (const WebBlock& b : s.blocks) {
    double size = sizeFor(b);
    double lineH = size * kLineSpacing;
    double left = kMargin + (b.type == WebBlock::Type::ListItem ? kListIndent * b.level : 0);
    double right = s.w - kRightMargin;
    // For a page 640 wide the right edge is 640 - 68 = 572, so a paragraph has 572 - 28 = 544 and
    // an item at level 2 has 572 - 108 = 464. Deep nesting could push this below zero; one font
    // size is the least that is used.
    double room = std::max(size, right - left);
    if (b.type == WebBlock::Type::Heading && y > 0) y += kBlockGap / 2;

    // Words of every run, each with the space that follows it in the run.
    std::vector<std::vector<Piece>> lines(1);
    std::vector<double> widths(1, 0);
    auto newLine = [&] {
      lines.emplace_back();
      widths.push_back(0);
    };
    auto place = [&](std::string word, bool bold, const std::string& href) {
      std::string trimmed = word;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      double full = measure(word, bold, size), bare = measure(trimmed, bold, size);
      // Tested without the trailing space, which may hang over the edge. With 544 of room and 500
      // used, a word of 40 plus a space of 6 stays, while a bare word of 50 moves to the next
      // line.
      if (widths.back() > 0 && widths.back() + bare > room) newLine();
      if (widths.back() == 0 && bare > room) {
        // A word wider than the page (a long address) is cut between characters.
        std::string part;
        for (size_t i = 0; i < trimmed.size();) {
          // n grows over UTF-8 continuation bytes (binary 10xxxxxx), so a cut falls between code
          // points and not inside one.
          size_t n = 1;
          while (i + n < trimmed.size() && (static_cast<unsigned char>(trimmed[i + n]) & 0xC0) == 0x80) ++n;
          std::string next = part + trimmed.substr(i, n);
          // A line is closed only when it already holds something. Even a character wider than the
          // room is therefore placed, and the loop moves on.
          if (!part.empty() && measure(next, bold, size) > room) {
            lines.back().push_back({part, bold, href});
            widths.back() = room;
            newLine();
            next = trimmed.substr(i, n);
          }
          part = next;
          i += n;
        }
        word = part + " ";
        full = measure(word, bold, size);
      }
      lines.back().push_back({word, bold, href});
      widths.back() += full;
    };
    for (const WebRun& r : b.runs) {
      // A break starts a line even when the current one is empty, which is what makes consecutive
      // breaks visible as blank lines.
      if (r.text == "\n") {
        newLine();
        continue;
      }
      size_t i = 0;
      while (i < r.text.size()) {
        size_t sp = r.text.find(' ', i);
        // The space goes with the word before it, so that joining the pieces again gives back the
        // run's exact text.
        size_t end = sp == std::string::npos ? r.text.size() : sp + 1;
        place(r.text.substr(i, end - i), r.bold, r.href);
        i = end;
      }
    }

    if (!b.marker.empty()) {
      TextOptions mo;
      mo.text = b.marker;
      mo.font = kSystemFont;
      mo.fontSize = size;
      auto m = newText(content, mo);
      m->setFillColor(kTextColor);
      // Anchored at its right edge, so "9." and "10." line up on the side facing the text.
      m->setAnchorX(1);
      m->setAnchorY(0);
      m->setPosition(left - 10, y + (lineH - size * 1.17) / 2);
    }
    for (auto& line : lines) {
      // Neighbouring pieces of one style are drawn as one text.
      std::vector<Piece> merged;
      for (auto& p : line) {
        // Since neighbouring words of a link become one piece, its underline and hit area also
        // cover the spaces between them.
        if (!merged.empty() && merged.back().bold == p.bold && merged.back().href == p.href) merged.back().text += p.text;
        else merged.push_back(p);
      }
      double x = left;
      for (auto& p : merged) {
        std::string shown = p.text;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        // Two widths are needed: the full one moves x past the trailing space, the shown one keeps
        // underline and hit area from reaching beyond the last letter.
        double wFull = measure(p.text, p.bold, size), wShown = measure(shown, p.bold, size);
        if (!shown.empty()) {
          TextOptions o;
          o.text = shown;
          o.font = p.bold ? kSystemFontBold : kSystemFont;
          o.fontSize = size;
          auto t = newText(content, o);
          t->setFillColor(p.href.empty() ? kTextColor : kLinkColor);
          t->setAnchorX(0);
          t->setAnchorY(0);
          double ty = y + (lineH - t->height()) / 2;
          t->setPosition(x, ty);
          if (!p.href.empty()) {
            auto u = newRect(content, x + wShown / 2, ty + t->height() - 3, wShown, 2);
            u->setFillColor(kLinkColor);
            auto hit = newRect(content, x + wShown / 2, y + lineH / 2, wShown, lineH);
            // Not drawn, yet it still takes taps, over the full line height rather than just the
            // letters.
            hit->setVisible(false);
            hit->setHitTestable(true);
            std::string href = p.href;
            // The handler captures a copy of the href, since p is gone when layout ends.
            hit->addEventListener("tap", Value(fn([href] {
                                    // Opening a page rebuilds the content this area is in.
                                    postToLoop([href] { openLink(href); });
                                    return true;
                                  })));
            // A link that wraps or changes to bold midway continues with the same href and is
            // listed once. Plain text in between resets lastHref, so a later link to the same page
            // gets its own entry.
            if (href != lastHref) s.links.push_back({href, hit});  // a link's first piece
          }
        }
        lastHref = p.href;
        x += wFull;
      }
      y += lineH;
    }
    y += kBlockGap;
    lastHref.clear();
  }
  // Keeps the bottom padding below the last line when the view measures the content.
  auto end = newRect(content, s.w / 2, y, 1, 1);
  end->setFillColor({1, 1, 1, 0});
}

// False when no pop-up is open; one whose drawing went with a cleared stage counts as closed.
bool alive() {
  auto& s = S();
  // Outside code may have removed the group together with the stage's content; the stale state is
  // dropped here, before a caller can use it.
  if (s.open && (!s.group || !s.group->isValid())) takeDown(false);
  return s.open;
}

// The state is emptied before the drawing is removed, so the pop-up already counts as closed while
// removal runs. With deferred set, the posted function holds the group until then; a pop-up opened
// in between has its own group and is not touched.
void takeDown(bool deferred) {
  auto& s = S();
  GroupRef g = s.group;
  s.open = false;
  s.group.reset();
  s.view.reset();
  s.close.reset();
  s.links.clear();
  s.blocks.clear();
  s.url.clear();
  if (!g || !g->isValid()) return;
  if (!deferred) {
    removeObject(g);
    return;
  }
  // Unseen but still in place until the next frame: the tap that follows the close button's
  // touch must not fall through to what lies beneath.
  g->setAlpha(0);
  g->setHitTestable(true);
  postToLoop([g] {
    if (g->isValid()) removeObject(g);
  });
}

// Behaves as a button: the touch is captured on "began", and the pop-up closes only if that same
// touch ends inside the circle's bounds. Sliding off before letting go, or a cancelled touch,
// releases the focus and leaves the page open.
Value closeTouch(const std::weak_ptr<CircleObject>& weak, const TableRef& ev) {
  auto c = weak.lock();
  if (!c || !c->isValid() || !ev) return Value(true);
  std::string phase = ev->str("phase");
  int id = static_cast<int>(ev->num("id", 1));
  if (phase == "began") {
    setFocus(c, id);
  } else if (phase == "ended" || phase == "cancelled") {
    bool held = focusOf(id) == c;
    if (held) setFocus(nullptr, id);
    Bounds b = c->contentBounds();
    double x = ev->num("x"), y = ev->num("y");
    // The last test makes sure the circle belongs to the pop-up open now, not to one replaced
    // while the finger was down.
    if (held && phase == "ended" && x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax && S().close == c) {
      // Taken before takeDown(), which clears the url. The listener is called last, when the
      // pop-up is already closed, so it may open a new one.
      std::string url = S().url;
      Value listener = S().opts.listener;
      takeDown(true);
      if (!listener.isNil())
        callListener(listener, Table::make({{"name", "webPopupClosed"}, {"url", url}}), "webPopupClosed");
    }
  }
  return Value(true);
}

// Shows a page in the open pop-up's frame (a new view each time); true when it was read.
bool load(const std::string& url) {
  auto& s = S();
  std::string html, why;
  bool ok = readPage(url, s.opts.baseUrl, html, why);
  if (ok) {
    s.blocks = parseWebPage(html, &why);
    // An empty list of blocks is not a failure, since a page may hold no text; the reason is what
    // tells a refused page apart.
    ok = why.empty();
  }
  if (!ok) {
    logLine("webPopup: " + why);
    WebBlock b;
    b.runs.push_back({kNotAvailable, false, ""});
    s.blocks = {b};
  }
  s.url = url;
  s.links.clear();
  if (s.view && s.view->isValid()) removeObject(s.view);
  ScrollViewOptions vo;
  vo.width = s.w;
  vo.height = s.h;
  vo.left = s.x;
  vo.top = s.y;
  vo.topPadding = kTopPadding;
  vo.bottomPadding = kBottomPadding;
  vo.hideBackground = !s.opts.hasBackground;
  vo.backgroundColor = Color{1, 1, 1, 1};
  vo.horizontalScrollDisabled = true;
  vo.horizontalBounce = false;
  s.view = newScrollView(s.group, vo);
  buildContent();
  // The new view was added to the group after the close button's group and would cover it;
  // bringing that group forward restores the order on every page change.
  if (s.close && s.close->isValid()) s.close->parent()->toFront();
  auto ev = Table::make({{"name", "urlRequest"}, {"url", url}, {"type", "other"}});
  if (!ok) {
    ev->set("errorCode", -1);
    ev->set("errorMessage", kNotAvailable);
  }
  // Sent last, with the page fully in place, because the listener may close or replace the pop-up.
  // After it only the local result is used.
  notify(ev);
  return ok;
}

void openLink(const std::string& href) {
  auto& s = S();
  // The tap was posted to the loop, so the pop-up may have been closed before this runs.
  if (!s.open) return;
  notify(Table::make({{"name", "urlRequest"}, {"url", href}, {"type", "link"}}));
  if (!s.open) return;  // the listener closed it
  std::string target = localTarget(s.url, href);
  if (target.empty()) {
    logLine("webPopup: link not followed (not a page here): " + href);
    return;
  }
  load(target);
}

}  // namespace

std::string WebBlock::plainText() const {
  std::string out = marker.empty() ? "" : marker + " ";
  for (auto& r : runs) out += r.text;
  return out;
}

// How deep the element tree goes, counted without recursion.
static size_t treeDepth(const GumboNode* root) {
  size_t deepest = 0;
  std::vector<std::pair<const GumboNode*, size_t>> todo{{root, 0}};
  while (!todo.empty()) {
    auto [n, d] = todo.back();
    todo.pop_back();
    deepest = std::max(deepest, d);
    const GumboVector* kids = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children
                              : (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE)
                                  ? &n->v.element.children
                                  : nullptr;
    if (!kids) continue;
    for (unsigned i = 0; i < kids->length; ++i) todo.push_back({static_cast<const GumboNode*>(kids->data[i]), d + 1});
  }
  return deepest;
}

std::vector<WebBlock> parseWebPage(const std::string& html, std::string* why) {
  // Cleared first so that an empty reason means success. Without why, a caller cannot tell a
  // refused page from one with no text.
  if (why) why->clear();
  if (html.size() > kMaxPageBytes) {
    if (why) *why = "the page is larger than " + std::to_string(kMaxPageBytes / 1024) + " KB";
    return {};
  }
  // The parser's error list copies its stack of open elements for every error, which costs
  // memory quadratic in the nesting; the pop-up never shows the errors, so none are kept.
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* out = gumbo_parse_with_options(&options, html.data(), html.size());
  if (!out) {
    if (why) *why = "the page could not be read as HTML";
    return {};
  }
  PageBuilder b;
  if (treeDepth(out->document) > kMaxPageDepth) {
    if (why) *why = "the page nests deeper than " + std::to_string(kMaxPageDepth) + " elements";
  } else {
    b.walk(out->document, false, "");
    b.finish();
  }
  // The tree can go now: the blocks hold their own copies of its text and attributes.
  gumbo_destroy_output(&options, out);
  return std::move(b.blocks);
}

WebPopupOptions webPopupOptionsFrom(const TableRef& t) {
  WebPopupOptions o;
  if (!t) return o;
  Value bd = t->get("baseUrl");
  if (bd.isNumber()) {
    // Numbers beyond the range are pulled to its ends, so 7 selects the temporary directory and -1
    // the resource directory.
    o.baseUrl = static_cast<Dir>(std::clamp(bd.asInt(), 0, 2));
  } else if (bd.isString()) {
    const std::string& n = bd.asString();
    if (n == "resource" || n == "ResourceDirectory") o.baseUrl = Dir::Resource;
    else if (n == "documents" || n == "DocumentsDirectory") o.baseUrl = Dir::Documents;
    else if (n == "temporary" || n == "TemporaryDirectory") o.baseUrl = Dir::Temporary;
    else logLine("webPopup: unknown baseUrl \"" + n + "\"; the documents directory is used");
  }
  o.listener = t->get("listener");
  o.hasBackground = t->flag("hasBackground", true);
  return o;
}

bool showWebPopup(double x, double y, double width, double height, const std::string& url,
                  const WebPopupOptions& options) {
  auto& s = S();
  if (s.open) takeDown(false);
  // Written as !(width > 0) so that NaN is caught too. Bad values are logged and replaced, 1 for a
  // size and 0 for a position, and the pop-up still opens.
  if (!(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y)) {
    logLine("webPopup: the pop-up needs a position and a positive width and height");
    width = std::max(1.0, std::isfinite(width) ? width : 1.0);
    height = std::max(1.0, std::isfinite(height) ? height : 1.0);
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
  }
  s.open = true;
  s.x = x, s.y = y, s.w = width, s.h = height;
  s.opts = options;
  s.group = newGroup(stage());
  keepOnTop(s.group, kWebPopupLayer);  // content made later still draws beneath it

  // The close button sits above the page, in its top-right corner.
  auto closeGroup = newGroup(s.group);
  // With x = 0 and width = 640 the centre lies at 640 - 24 - 12 = 604, and 36 below the top edge.
  double cx = x + width - kCloseRadius - kCloseInset, cy = y + kCloseRadius + kCloseInset;
  s.close = newCircle(closeGroup, cx, cy, kCloseRadius);
  s.close->setFillColor(kCloseFill);
  double d = kCloseRadius * 0.38;
  for (int k = 0; k < 2; ++k) {
    // The two rounds draw the two diagonals of the cross: first from top left to bottom right,
    // then from bottom left to top right.
    auto l = newLine(closeGroup, cx - d, cy + (k ? d : -d), cx + d, cy + (k ? -d : d));
    l->setStrokeColor({1, 1, 1, 1});
    l->setStrokeWidth(3);
  }
  // A strong reference inside the circle's own listener would keep the circle alive through
  // itself.
  std::weak_ptr<CircleObject> weak = s.close;
  s.close->addEventListener("touch", Value(fn([weak](const Args& a) {
                              return closeTouch(weak, a.empty() ? nullptr : a[0].table());
                            })));
  s.close->addEventListener("tap", Value(fn([] { return true; })));
  return load(url);
}

bool cancelWebPopup() {
  if (!alive()) return false;
  takeDown(false);
  return true;
}

bool webPopupOpen() { return alive(); }

std::string currentWebPopupText() {
  auto& s = S();
  if (!alive()) return {};
  std::string out;
  for (auto& b : s.blocks) {
    if (!out.empty()) out += "\n";
    out += b.plainText();
  }
  return out;
}

std::string currentWebPopupUrl() { return alive() ? S().url : std::string(); }
GroupRef webPopupGroup() { return alive() ? S().group : nullptr; }

double webPopupScrollY() {
  auto& s = S();
  return alive() && s.view ? s.view->getContentPosition().second : 0;
}

double webPopupMaxScroll() {
  auto& s = S();
  return alive() && s.view ? s.view->minContentY() : 0;
}

bool scrollWebPopupTo(double y) {
  auto& s = S();
  if (!alive() || !s.view || !std::isfinite(y)) return false;
  // Offsets run from minContentY() at the bottom up to 0 at the top: with a minimum of -300, a
  // request for -500 stops at -300 and one for 20 at 0. The x position is left alone, and time 0
  // makes it a jump.
  s.view->scrollToPosition(std::nullopt, std::clamp(y, s.view->minContentY(), 0.0), 0);
  return true;
}

bool webPopupCloseBounds(Bounds& out) {
  auto& s = S();
  if (!alive() || !s.close) return false;
  out = s.close->contentBounds();
  return true;
}

bool webPopupLinkBounds(int n, Bounds& out) {
  auto& s = S();
  if (!alive() || n < 1 || n > static_cast<int>(s.links.size())) return false;
  // The list is 1-based for callers. The hit area may have been removed along with its page, so it
  // is checked before its bounds are read.
  auto hit = s.links[n - 1].hit.lock();
  if (!hit || !hit->isValid()) return false;
  out = hit->contentBounds();
  return true;
}

void resetWebPopup() { takeDown(false); }

}  // namespace engine
