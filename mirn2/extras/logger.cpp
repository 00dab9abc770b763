// The logger and its viewer. The viewer lives in a front group that a per-frame listener keeps
// on top of the stage; showing it again replaces that group with a fresh one.
#include "mirn2/extras/logger.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/fonts.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/modules.h"
#include "engine/scrollview.h"
#include "engine/transition.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::logger {

using engine::ObjRef;
using engine::Table;

namespace {

constexpr double kTextSize = 18;

struct State {
  TableRef t;  // the logger table
  bool active = false;
  engine::PrintHandler underlying;
  bool printing = false;  // inside print: a line printed meanwhile goes straight out
  std::string font;
  engine::GroupRef front;
  std::shared_ptr<engine::ScrollView> view;
  ObjRef blackout;
  engine::TimerRef guardTimer;
};
State& S() {
  static State s;
  return s;
}

void toUnderlying(const std::string& line) {
  if (S().underlying) S().underlying(line);
}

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

void logLine(const std::string& line) {
  auto data = S().t->sub("data");
  data->push(Value(line));
  while (data->length() > kMaxLines) data->remove(1);
}

std::string stamp() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6.6lld", static_cast<long long>(std::floor(engine::nowMs())));
  return buf;
}

void printValues(const Args& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i ? " " : "") + logText(values[i]);
  logLine(stamp() + " : " + line);
}

// The global print's lines come here once activated.
void captured(const std::string& line) {
  if (S().printing) {  // a line printed while the logger prints: no second round
    toUnderlying(line);
    return;
  }
  S().printing = true;
  struct Done {
    ~Done() { S().printing = false; }
  } done;
  try {
    printValues({Value(line)});
  } catch (...) {
  }
  toUnderlying(line);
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

Value doHideFn() {
  return Value(engine::fn([]() -> Value {
    auto view = S().view;
    auto blackout = S().blackout;
    if (blackout && blackout->isValid() && blackout->alpha() == 1) {
      blackout->set("tap", Value(engine::fn([] { return true; })));
      engine::transition::to(Value(blackout), Table::make({{"alpha", 0}, {"time", 300}, {"transition", "inOutSine"}}));
      engine::transition::to(
          Value(ObjRef(view)),
          Table::make({{"y", mirn::top + 0.25 * mirn::fullh},
                       {"time", 300},
                       {"transition", "inOutSine"},
                       {"onComplete", Value(engine::fn([view, blackout] {
                          if (!view->isValid()) return;
                          view->toBack();
                          engine::transition::to(
                              Value(ObjRef(view)),
                              Table::make({{"y", mirn::bottom + mirn::fullh},
                                           {"time", 800},
                                           {"transition", "inOutSine"},
                                           {"onComplete", Value(engine::fn([view, blackout] {
                                              engine::removeObject(blackout);
                                              engine::removeObject(view);
                                            }))}}));
                        }))}}));
    }
    S().t->set("isOpen", false);
    return true;
  }));
}

void installFront() {
  S().front = engine::newGroup(nullptr);
}

}  // namespace

TableRef table() {
  if (!S().t) {
    S().t = Table::make();
    S().t->set("activate", engine::fn([] { activate(); }));
  }
  return S().t;
}

bool activated() { return S().active; }
const std::string& logFont() { return S().font; }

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

void print(const Args& values) {
  if (!S().active) return;
  bool was = S().printing;
  S().printing = true;
  try {
    printValues(values);
  } catch (...) {
  }
  S().printing = was;
  // The print in place before activation gets the call's values, joined as the script print does.
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i ? "\t" : "") + (values[i].isString() ? values[i].asString() : values[i].toString());
  toUnderlying(line);
}

void purge() {
  if (S().active) S().t->set("data", Value(Table::make()));
}

void dump(const TableRef& t, double padding, const std::string& marker) {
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

void print_r(const Value& v) {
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

void hide() {
  Value h = S().t ? S().t->get("doHide") : Value();
  toUnderlying("logger.hide()\t" + h.toString());
  if (h.isFunction()) h();
}

void show() {
  if (!S().active || S().t->flag("ignoringOpenHide")) return;
  S().t->set("ignoringOpenHide", true);
  S().guardTimer = engine::performWithDelay(kShowGuardMs, [] { S().t->set("ignoringOpenHide", false); });
  if (S().t->flag("isOpen")) {
    hide();
    return;
  }
  S().t->set("isOpen", true);
  showCurrentLogs(S().t->get("data"));
}

void showCurrentLogs(const Value& content) {
  if (!S().active) return;
  engine::removeObject(S().front);
  installFront();
  auto front = S().front;

  TableRef lines;
  if (content.isTable()) {
    lines = toString_old(content, true);
  } else {
    std::string s = content.isString() ? content.asString() : content.toString();
    engine::PrintHandler quiet = engine::setPrintHandler({});
    Value d = engine::json::decode(s);
    engine::setPrintHandler(quiet);
    lines = d.isNil() ? Table::list({Value(s)}) : toString_old(d, true);
  }

  engine::ScrollViewOptions o;
  o.width = mirn::fullw - 100;
  o.height = mirn::fullh - 100;
  o.topPadding = o.bottomPadding = o.leftPadding = o.rightPadding = 15;
  o.horizontalScrollDisabled = true;
  o.x = mirn::centerX;
  o.y = mirn::bottom + mirn::fullh;
  auto view = engine::newScrollView(front, o);
  view->toBack();
  double wrap = o.width - o.leftPadding - o.rightPadding - 60;
  double y = 0;
  for (const Value& l : lines->listPart()) {
    engine::TextOptions to;
    to.text = l.isString() ? l.asString() : l.toString();
    to.width = wrap;
    to.font = S().font.empty() ? engine::kSystemFont : S().font;
    to.fontSize = kTextSize;
    auto text = engine::newText(nullptr, to);
    text->setAnchorX(0);
    text->setAnchorY(0);
    text->setFillColor({0, 0, 0, 1});
    view->insert(text);
    text->setPosition(30, y);
    y += text->height();
  }
  if (y > o.height) view->scrollTo("bottom", 1500);

  auto blackout = engine::newRect(front, mirn::centerX, mirn::centerY, mirn::fullw, mirn::fullh);
  blackout->setFillColor({0, 0, 0, 0.6f});
  blackout->setAlpha(0);
  blackout->setHitTestable(true);
  blackout->set("touch", Value(engine::fn([] { return true; })));
  blackout->addEventListener("touch", Value(ObjRef(blackout)));
  Value doHide = doHideFn();
  blackout->set("tap", Value(engine::fn([doHide] { return doHide(); })));
  blackout->addEventListener("tap", Value(ObjRef(blackout)));
  S().view = view;
  S().blackout = blackout;
  S().t->set("doHide", doHide);

  std::weak_ptr<engine::ScrollView> weakView = view;
  std::weak_ptr<engine::DisplayObject> weakBlackout = blackout;
  engine::transition::to(
      Value(ObjRef(view)),
      Table::make({{"y", mirn::top + 0.25 * mirn::fullh},
                   {"time", 800},
                   {"transition", "inOutSine"},
                   {"onComplete", Value(engine::fn([weakView, weakBlackout] {
                      auto v = weakView.lock();
                      auto b = weakBlackout.lock();
                      if (!v || !v->isValid()) return;
                      v->toFront();
                      engine::transition::to(Value(ObjRef(v)),
                                             Table::make({{"y", mirn::centerY}, {"time", 300}, {"transition", "inOutSine"}}));
                      if (b && b->isValid()) engine::transition::to(Value(b), Table::make({{"alpha", 1}}));
                    }))}}));
}

void activate() {
  auto t = table();
  if (S().active) return;
  // The table library's toString stays the kit's own (the same layout); the old list form and
  // the global rpad come with the logger.
  library("table")->set("toString_old", engine::fn([](const Args& a) {
                          return Value(toString_old(engine::arg(a, 0), engine::arg(a, 1).truthy()));
                        }));
  setGlobal("string_rpad", Value(engine::fn([](const Args& a) {
              Value ch = engine::arg(a, 2);
              return string_rpad(engine::arg(a, 0).toString(), engine::arg(a, 1).asNumber(), ch.isNil() ? " " : ch.toString());
            })));
  t->set("dump", engine::fn([](const Args& a) {
           Value pad = engine::arg(a, 1), marker = engine::arg(a, 2);
           dump(engine::arg(a, 0).table(), pad.isNil() ? 30 : pad.asNumber(), marker.isNil() ? "" : marker.toString());
         }));
  t->set("print_r", engine::fn([](const Args& a) { print_r(engine::arg(a, 0)); }));
  S().underlying = engine::printHandler();
  S().font = pickLogFont(engine::systemFontNames());
  t->set("data", Value(Table::make()));
  t->set("purge", engine::fn([] { purge(); }));
  t->set("hide", engine::fn([] { hide(); }));
  installFront();
  engine::runtime().add("enterFrame", Value(engine::fn([] {
                          if (S().front && S().front->isValid()) S().front->toFront();
                        })));
  t->set("showCurrentLogs", engine::fn([](const Args& a) { showCurrentLogs(engine::arg(a, 0)); }));
  t->set("isOpen", false);
  t->set("ignoringOpenHide", false);
  t->set("show", engine::fn([] { show(); }));
  engine::runtime().add("unhandledError", Value(engine::fn([](const Args& a) {
                          print({Value("unhandledError:\n"), engine::arg(a, 0).get("errorMessage")});
                          return false;  // not claimed: the engine's own handling goes on
                        })));
  t->set("print", engine::fn([](const Args& a) { print(a); }));
  S().active = true;
  engine::setPrintHandler(captured);
  t->set("activate", engine::fn([] {}));
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/logger", [] {
  TableRef t = table();
  kit()->set("logger", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::logger
