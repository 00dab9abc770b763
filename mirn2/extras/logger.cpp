// The logger and its viewer. The viewer lives in a front group that a per-frame listener keeps
// on top of the stage; showing it again replaces that group with a fresh one.
#include "mirn2/extras/logger.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/display/fonts.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/ui/scrollview.h"
#include "engine/ui/transition.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::logger {

using engine::ObjRef;
using engine::Table;

struct Logger::State {
  Options o;
  TableRef t;  // the logger table
  bool active = false;
  int watcher = 0;        // the capture of the global print, once set up
  bool printing = false;  // inside print: a line printed meanwhile goes straight out
  std::string font;
  Layout own;  // with ownLayout: computed at set-up
  engine::GroupRef front;
  std::shared_ptr<engine::ScrollView> view;
  ObjRef blackout;
  engine::TimerRef guardTimer;

  // The print in place: the handler installed now, never one that was replaced (and may be
  // gone) since the logger was set up.
  static void toUnderlying(const std::string& line) { engine::logLineToHandler(line); }
};

namespace {

// One value as the log shows it: tables and JSON text as their flat text.
std::string logText(const Value& v) {
  if (v.isTable()) return tbl::toString(v, true);
  if (v.isString()) {
    const std::string& s = v.asString();
    size_t b = s.find_first_not_of(" \t\r\n");
    // Only text that can be JSON is tried, so plain lines stay cheap and quiet.
    if (b != std::string::npos && (s[b] == '{' || s[b] == '[' || s[b] == '"' || std::isdigit(static_cast<unsigned char>(s[b])) ||
                                   s[b] == '-' || s.compare(b, 4, "true") == 0 || s.compare(b, 5, "false") == 0 ||
                                   s.compare(b, 4, "null") == 0)) {
      engine::PrintHandler quiet = engine::setPrintHandler({});  // a failed decode is no log line
      Value d = engine::json::decode(s);
      engine::setPrintHandler(quiet);
      if (!d.isNil() || s.compare(b, 4, "null") == 0) return tbl::toString(d, true);
    }
    return s;
  }
  return v.toString();
}

std::string stamp() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6.6lld", static_cast<long long>(std::floor(engine::nowMs())));
  return buf;
}

bool fontMatches(std::string name) {
  std::string s;
  for (char c : name)
    if (c != ' ' && c != '-') s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s == "courier" || s == "couriernew";
}

void printTree(const TableRef& t, const std::string& indent, std::unordered_set<const Table*>& shown, size_t depth,
               std::vector<std::string>& out) {
  if (!tbl::printEntriesOf(t, indent, shown, depth, out)) return;
  for (auto& [k, v] : t->pairs()) {
    std::string key = k.isString() ? k.asString() : k.toString();
    if (v.isTable()) {
      out.push_back(indent + "[" + key + "] => " + v.toString() + " {");
      std::string inner = indent + std::string(key.size() + 1, ' ');
      printTree(v.table(), inner, shown, depth + 1, out);
      out.push_back(inner + "}");
    } else if (v.isString()) {
      out.push_back(indent + "[" + key + "] => \"" + v.asString() + "\"");
    } else {
      out.push_back(indent + "[" + key + "] => " + v.toString());
    }
  }
}

// Moves the viewer to y over ms with sine in-out easing; then, when given, runs at the end.
void slide(const ObjRef& view, double y, double ms, const engine::FnRef& then = nullptr) {
  auto p = Table::make({{"y", y}, {"time", ms}, {"transition", "inOutSine"}});
  if (then) p->set("onComplete", Value(then));
  engine::transition::to(Value(view), p);
}

}  // namespace

Logger::Logger(Options o) : s_(std::make_unique<State>()) { s_->o = o; }
Logger::~Logger() {
  if (s_->watcher) engine::removeLogWatcher(s_->watcher);
}

bool Logger::active() const { return s_->active; }
const std::string& Logger::font() const { return s_->font; }
const Options& Logger::options() const { return s_->o; }
Layout Logger::layout() const { return s_->o.ownLayout ? s_->own : currentLayout(); }

TableRef Logger::table() {
  if (!s_->t) s_->t = Table::make();
  return s_->t;
}

void Logger::printValues(const Args& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i ? " " : "") + logText(values[i]);
  auto data = s_->t->sub("data");
  data->push(Value(stamp() + " : " + line));
  while (data->length() > kMaxLines) data->remove(1);
}

// The global print's lines come here once captured; the handler in place prints them after.
void Logger::captured(const std::string& line) {
  if (s_->printing) return;  // a line printed while the logger prints: no second round
  s_->printing = true;
  struct Done {
    State& s;
    ~Done() { s.printing = false; }
  } done{*s_};
  try {
    printValues({Value(line)});
  } catch (...) {
  }
}

void Logger::print(const Args& values) {
  if (!s_->active) return;
  bool was = s_->printing;
  s_->printing = true;
  try {
    printValues(values);
  } catch (...) {
  }
  s_->printing = was;
  // The print in place at set-up gets the call's values, joined as the script print does.
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i ? "\t" : "") + (values[i].isString() ? values[i].asString() : values[i].toString());
  s_->toUnderlying(line);
}

void Logger::purge() {
  if (s_->active) s_->t->set("data", Value(Table::make()));
}

void Logger::dump(const TableRef& t, double padding, const std::string& marker) {
  auto entries = t ? t->pairs() : std::vector<std::pair<Value, Value>>{};
  auto text = [](const Value& v) { return v.isString() ? v.asString() : v.toString(); };
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return text(a.first) < text(b.first); });
  print({Value("Table Dump:")});
  print({Value("-----")});
  for (auto& [k, v] : entries)
    print({Value(string_rpad(text(k) + " (" + k.typeName() + ")", padding) + " == " +
                 string_rpad(text(v) + " (" + v.typeName() + ")", padding))});
  if (entries.empty()) print({Value("empty")});
  print({Value(marker + "-----\n")});
}

void Logger::print_r(const Value& v) {
  if (!v.isTable()) {
    print({Value(" " + (v.isString() ? v.asString() : v.toString()))});
    return;
  }
  std::vector<std::string> lines{v.toString() + " {"};
  std::unordered_set<const Table*> shown;
  printTree(v.table(), " ", shown, 0, lines);
  lines.push_back("}");
  for (auto& l : lines) print({Value(l)});
}

Value Logger::makeHide() {
  return Value(engine::fn([this]() -> Value {
    auto view = s_->view;
    auto blackout = s_->blackout;
    const Layout L = layout();
    if (blackout && blackout->isValid() && blackout->alpha() == 1) {
      blackout->set("tap", Value(engine::fn([] { return true; })));
      engine::transition::to(Value(blackout), Table::make({{"alpha", 0}, {"time", 300}, {"transition", "inOutSine"}}));
      slide(view, L.top + 0.25 * L.fullh, 300, engine::fn([view, blackout, L] {
              if (!view->isValid()) return;
              view->toBack();
              slide(view, L.bottom + L.fullh, 800, engine::fn([view, blackout] {
                      engine::removeObject(blackout);
                      engine::removeObject(view);
                    }));
            }));
    }
    s_->t->set("isOpen", false);
    return true;
  }));
}

void Logger::hide() {
  Value h = s_->t ? s_->t->get("doHide") : Value();
  s_->toUnderlying("logger.hide()\t" + h.toString());
  if (h.isFunction()) h();
}

void Logger::show() {
  State* s = s_.get();
  if (!s->active) return;
  // The guard lasts while its timer runs; one dropped with a new start of the loop guards no more.
  if (s->t->flag("ignoringOpenHide") && !engine::timerActive(s->guardTimer)) s->t->set("ignoringOpenHide", false);
  if (s->t->flag("ignoringOpenHide")) return;
  s->t->set("ignoringOpenHide", true);
  s->guardTimer = engine::performWithDelay(kShowGuardMs, [s] { s->t->set("ignoringOpenHide", false); });
  if (s->t->flag("isOpen")) {
    hide();
    return;
  }
  s->t->set("isOpen", true);
  showCurrentLogs(s->t->get("data"));
}

void Logger::showCurrentLogs(const Value& content) {
  if (!s_->active) return;
  engine::removeObject(s_->front);
  s_->front = engine::newGroup(nullptr);
  auto front = s_->front;
  const Layout L = layout();

  TableRef lines;
  if (content.isTable()) {
    lines = toString_old(content, true);
  } else {
    std::string s = content.isString() ? content.asString() : content.toString();
    bool was = s_->printing;
    s_->printing = true;  // a failed decode is no log line
    engine::PrintHandler quiet = engine::setPrintHandler({});
    Value d = engine::json::decode(s);
    engine::setPrintHandler(quiet);
    s_->printing = was;
    lines = d.isNil() ? Table::list({Value(s)}) : toString_old(d, true);
  }

  engine::ScrollViewOptions o;
  o.width = L.fullw - 100;
  o.height = L.fullh - 100;
  o.topPadding = o.bottomPadding = o.leftPadding = o.rightPadding = 15;
  o.horizontalScrollDisabled = true;
  o.x = L.centerX;
  o.y = L.bottom + L.fullh;
  auto view = engine::newScrollView(front, o);
  view->toBack();
  // It swallows taps: a tap on the log text is no tap on the black-out behind it.
  view->addEventListener("tap", Value(engine::fn([] { return true; })));
  double wrap = o.width - o.leftPadding - o.rightPadding - 60;
  double y = 0;
  for (const Value& l : lines->listPart()) {
    engine::TextOptions to;
    to.text = l.isString() ? l.asString() : l.toString();
    to.width = wrap;
    to.font = s_->font.empty() ? engine::kSystemFont : s_->font;
    to.fontSize = s_->o.textSize;
    auto text = engine::newText(nullptr, to);
    text->setAnchorX(0);
    text->setAnchorY(0);
    text->setFillColor({0, 0, 0, 1});
    view->insert(text);
    text->setPosition(30, y);
    y += text->height();
  }
  if (y > o.height) view->scrollTo("bottom", 1500);

  auto blackout = engine::newRect(front, L.centerX, L.centerY, L.fullw, L.fullh);
  blackout->setFillColor({0, 0, 0, 0.6f});
  blackout->setAlpha(0);
  blackout->setHitTestable(true);
  blackout->set("touch", Value(engine::fn([] { return true; })));
  blackout->addEventListener("touch", Value(ObjRef(blackout)));
  Value doHide = makeHide();
  blackout->set("tap", Value(engine::fn([doHide] { return doHide(); })));
  blackout->addEventListener("tap", Value(ObjRef(blackout)));
  s_->view = view;
  s_->blackout = blackout;
  s_->t->set("doHide", doHide);

  std::weak_ptr<engine::ScrollView> weakView = view;
  std::weak_ptr<engine::DisplayObject> weakBlackout = blackout;
  slide(view, L.top + 0.25 * L.fullh, 800, engine::fn([weakView, weakBlackout, L] {
          auto v = weakView.lock();
          auto b = weakBlackout.lock();
          if (!v || !v->isValid()) return;
          v->toFront();
          slide(v, L.centerY, 300);
          if (b && b->isValid()) engine::transition::to(Value(b), Table::make({{"alpha", 1}}));
        }));
}

void Logger::setUp() {
  auto t = table();
  if (s_->active) return;
  State* s = s_.get();
  if (s->o.ownLayout) s->own = layoutOf(engine::screen());
  using TableText = std::string (*)(const Value&, bool);
  bind::add(library("table"), {
      {"toString", bind::fn(static_cast<TableText>(tbl::toString))},
      {"toString_old", bind::fn(toString_old)},
  });
  // The text is printed as the script layer prints any value (nil: "nil").
  setGlobal("string_rpad", Value(bind::fn([](const Value& text, double length, const std::string& ch) {
              return string_rpad(text.toString(), length, ch);
            }, std::string(kRpadText))));
  s->font = pickLogFont(engine::systemFontNames());
  s->front = engine::newGroup(nullptr);
  engine::runtime().add("enterFrame", Value(engine::fn([s] {
                          if (s->front && s->front->isValid()) s->front->toFront();
                        })));
  engine::runtime().add("unhandledError", Value(engine::fn([this](const Args& a) {
                          print({Value("unhandledError:\n"), engine::arg(a, 0).get("errorMessage")});
                          return false;  // not claimed: the engine's own handling goes on
                        })));
  bind::add(t, {
      // A padding given but not a number is 0.
      {"dump", bind::fn([this](const TableRef& table, const Value& padding, const std::string& marker) {
         dump(table, padding.isNil() ? kDumpPadding : padding.asNumber(), marker);
       })},
      {"print_r", bind::fn([this](const Value& v) { print_r(v); })},
      {"data", Value(Table::make())},
      {"purge", bind::fn([this] { purge(); })},
      {"hide", bind::fn([this] { hide(); })},
      {"showCurrentLogs", bind::fn([this](const Value& content) { showCurrentLogs(content); })},
      {"isOpen", false},
      {"ignoringOpenHide", false},
      {"show", bind::fn([this] { show(); })},
      {"print", bind::fn([this](const Args& values) { print(values); })},
  });
  s->active = true;
  if (s->o.capturePrint) s->watcher = engine::addLogWatcher([this](const std::string& line) { captured(line); });
}

// ---- shared helpers ----

std::string pickLogFont(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string found;
  for (auto& n : names)
    if (fontMatches(n)) found = n;
  return found;
}

std::string string_rpad(const std::string& text, double length, const std::string& ch) {
  return str::rpad(text, length, ch.empty() ? " " : ch);
}

TableRef toString_old(const Value& t, bool flat) {
  auto out = Table::make();
  for (auto& l : tbl::toStringLines(t, flat)) out->push(Value(l));
  return out;
}

// ---- the kit's logger ----

Logger& kitLogger() {
  static Logger l(Options{});
  return l;
}

TableRef table() {
  Logger& l = kitLogger();
  TableRef t = l.table();
  if (!l.active() && t->get("activate").isNil()) t->set("activate", bind::fn(activate));
  return t;
}

void activate() {
  TableRef t = table();
  if (kitLogger().active()) return;
  kitLogger().setUp();
  t->set("activate", bind::fn([] {}));  // activated: nothing more to do
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/logger", [] {
  TableRef t = table();
  kit()->set("logger", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::logger
