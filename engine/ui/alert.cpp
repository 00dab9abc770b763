// The native alert: a queue of alerts, the drawing of the open one in a group kept on top of
// the stage, its buttons' touch handling and the completions delivered from the loop.
#include "engine/ui/alert.h"

#include <algorithm>
#include <deque>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/system.h"

namespace engine::alert {

struct Alert {
  int id = 0;
  std::string title, message;
  std::vector<std::string> buttons;
  Value listener;
  std::function<void(int)> onDone;
  enum class State { Queued, Open, Done } state = State::Queued;
  TableRef handle;
};

namespace {

// Look of the card, in content units.
constexpr double kCardWidth = 520;
constexpr double kPadding = 28;
constexpr double kGap = 12;
constexpr double kButtonHeight = 84;
constexpr double kTitleSize = 30;
constexpr double kMessageSize = 24;
constexpr double kButtonSize = 28;
const Color kDim{0, 0, 0, 1};
constexpr double kDimAlpha = 0.45;
const Color kCard{1, 1, 1, 1};
const Color kTitleColor{0.08, 0.08, 0.1, 1};
const Color kMessageColor{0.25, 0.25, 0.28, 1};
const Color kButtonColor{0.0, 0.45, 0.95, 1};
const Color kSeparator{0.82, 0.82, 0.85, 1};
const Color kPressed{0.88, 0.89, 0.92, 1};

struct State {
  std::deque<AlertRef> queue;  // waiting, oldest first
  AlertRef open;
  GroupRef group;              // the open alert's drawing
  std::vector<std::shared_ptr<RectObject>> buttons;  // hit areas, one per button
  std::vector<std::shared_ptr<RectObject>> highlights;
  int nextId = 1;
};
State& S() {
  static State s;
  return s;
}

bool inside(const DisplayObject& o, double x, double y) {
  Bounds b = o.contentBounds();
  return x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}

void setHighlight(size_t i, bool on) {
  auto& s = S();
  if (i < s.highlights.size() && s.highlights[i]->isValid()) s.highlights[i]->setVisible(on);
}

void finish(AlertRef a, const char* action, int index);
void ensureDrawn();

// A button's touch handler: pressed on ended inside the button that took the touch; a touch
// that is cancelled or leaves the button only takes the highlight away again.
Value buttonTouch(const std::weak_ptr<RectObject>& weak, size_t i, const TableRef& ev) {
  auto rect = weak.lock();
  auto& s = S();
  if (!rect || !rect->isValid() || !ev) return Value(true);
  std::string phase = ev->str("phase");
  int id = static_cast<int>(ev->num("id", 1));
  double x = ev->num("x"), y = ev->num("y");
  bool held = focusOf(id) == rect;
  if (phase == "began") {
    setFocus(rect, id);
    setHighlight(i, true);
  } else if (phase == "moved") {
    if (held) setHighlight(i, inside(*rect, x, y));
  } else if (phase == "ended" || phase == "cancelled") {
    setHighlight(i, false);
    if (held) setFocus(nullptr, id);
    if (held && phase == "ended" && inside(*rect, x, y) && s.open && i < s.open->buttons.size())
      finish(s.open, "clicked", static_cast<int>(i) + 1);
  }
  return Value(true);
}

std::shared_ptr<TextObject> addText(const GroupRef& g, const std::string& text, const char* font, double size,
                                    double wrap, const Color& c) {
  TextOptions o;
  o.text = text;
  o.font = font;
  o.fontSize = size;
  o.width = wrap;
  o.align = "center";
  auto t = newText(g, o);
  if (t) t->setFillColor(c);
  return t;
}

void build(const Alert& a) {
  auto& s = S();
  const auto& m = screen();
  double vw = m.actualContentWidth, vh = m.actualContentHeight;
  double cx = m.screenOriginX + vw / 2, cy = m.screenOriginY + vh / 2;
  s.group = newGroup(stage());
  // Whatever is put on the stage later stays below the alert.
  keepOnTop(s.group, kAlertLayer);
  const Group* drawn = s.group.get();
  s.group->addEventListener("finalize", Value(fn([drawn] {
                              // The stage was cleared beneath the open alert: it is drawn again
                              // at the start of the next frame.
                              if (S().open && S().group.get() == drawn) postToLoop(ensureDrawn);
                            })));
  s.buttons.clear();
  s.highlights.clear();

  auto dim = newRect(s.group, cx, cy, vw + 2, vh + 2);
  dim->setFillColor(kDim);
  dim->setAlpha(kDimAlpha);
  dim->setHitTestable(true);
  // What lies beneath gets neither touches nor taps while the alert is up.
  auto swallow = Value(fn([] { return true; }));
  dim->addEventListener("touch", swallow);
  dim->addEventListener("tap", swallow);

  double cw = std::min(kCardWidth, vw - 60);
  double textW = cw - 2 * kPadding;
  auto card = newRoundedRect(s.group, cx, cy, cw, 100, 22);
  card->setFillColor(kCard);
  card->setHitTestable(true);

  std::shared_ptr<TextObject> title, message;
  if (!a.title.empty()) title = addText(s.group, a.title, kSystemFontBold, kTitleSize, textW, kTitleColor);
  // A long message gets a smaller font rather than a card taller than the screen.
  double msgSize = kMessageSize;
  auto heightFor = [&] {
    double h = kPadding + (title ? title->height() : 0) + (title && message ? kGap : 0) +
               (message ? message->height() : 0) + kPadding + kButtonHeight;
    return h;
  };
  if (!a.message.empty()) message = addText(s.group, a.message, kSystemFont, msgSize, textW, kMessageColor);
  while (message && heightFor() > vh - 40 && msgSize > 12) {
    msgSize -= 2;
    message->setFontSize(msgSize);
  }
  double ch = heightFor();
  double top = cy - ch / 2;
  card->setHeight(ch);
  double yy = top + kPadding;
  if (title) {
    title->setAnchorY(0);
    title->setPosition(cx, yy);
    yy += title->height() + (message ? kGap : 0);
  }
  if (message) {
    message->setAnchorY(0);
    message->setPosition(cx, yy);
  }

  double rowTop = top + ch - kButtonHeight;
  double left = cx - cw / 2;
  auto sep = newLine(s.group, left, rowTop, left + cw, rowTop);
  sep->setStrokeColor(kSeparator);
  sep->setStrokeWidth(2);
  size_t n = a.buttons.size();
  double bw = cw / static_cast<double>(n);
  for (size_t i = 0; i < n; ++i) {
    double bx = left + (static_cast<double>(i) + 0.5) * bw, by = rowTop + kButtonHeight / 2;
    if (i > 0) {
      auto v = newLine(s.group, left + static_cast<double>(i) * bw, rowTop, left + static_cast<double>(i) * bw,
                       rowTop + kButtonHeight);
      v->setStrokeColor(kSeparator);
      v->setStrokeWidth(2);
    }
    auto hl = newRoundedRect(s.group, bx, by + 1, bw - 10, kButtonHeight - 10, 14);
    hl->setFillColor(kPressed);
    hl->setVisible(false);
    s.highlights.push_back(hl);
    auto label = addText(s.group, a.buttons[i], i + 1 == n && n > 1 ? kSystemFontBold : kSystemFont, kButtonSize,
                         0, kButtonColor);
    if (label) {
      label->setPosition(bx, by);
      double room = bw - 16;
      if (label->width() > room && label->width() > 0) {
        double k = room / label->width();
        label->setXScale(k);
        label->setYScale(k);
      }
    }
    auto hit = newRect(s.group, bx, by, bw, kButtonHeight);
    hit->setFillColor({1, 1, 1, 0});
    hit->setHitTestable(true);
    std::weak_ptr<RectObject> weak = hit;
    hit->addEventListener("touch", Value(fn([weak, i](const Args& args) {
                            return buttonTouch(weak, i, args.empty() ? nullptr : args[0].table());
                          })));
    hit->addEventListener("tap", swallow);
    s.buttons.push_back(hit);
  }
}

// The drawing of an answered alert stays, unseen, until the next frame starts: the tap that
// follows the ended touch of its button must not fall through to what lies beneath.
void retireDrawing() {
  auto& s = S();
  GroupRef g = s.group;
  s.group.reset();
  s.buttons.clear();
  s.highlights.clear();
  if (!g || !g->isValid()) return;
  g->setAlpha(0);
  g->setHitTestable(true);
  postToLoop([g] { removeObject(g); });
}

void ensureDrawn() {
  auto& s = S();
  if (s.open && (!s.group || !s.group->isValid())) build(*s.open);  // the stage was cleared beneath it
}

void showNext() {
  auto& s = S();
  if (s.open || s.queue.empty()) return;
  s.open = s.queue.front();
  s.queue.pop_front();
  s.open->state = Alert::State::Open;
  build(*s.open);
}

void deliver(const AlertRef& a, const std::string& action, int index) {
  postToLoop([a, action, index] {
    try {
      if (a->onDone) a->onDone(index);
      if (!a->listener.isNil()) {
        auto ev = Table::make({{"name", "completion"}, {"action", action}, {"index", index}});
        callListener(a->listener, ev, "completion");
      }
    } catch (const std::exception& e) {
      reportCallbackError("alert completion", e.what());
    }
  });
}

void finish(AlertRef a, const char* action, int index) {  // by value: callers pass the open slot itself
  auto& s = S();
  if (!a || a->state == Alert::State::Done) return;
  if (s.open == a) {
    retireDrawing();
    s.open.reset();
  } else {
    std::erase(s.queue, a);
  }
  a->state = Alert::State::Done;
  deliver(a, action, index);
  showNext();
}

AlertRef queueAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                    Value listener, std::function<void(int)> onDone) {
  auto& s = S();
  auto a = std::make_shared<Alert>();
  a->id = s.nextId++;
  a->title = title;
  a->message = message;
  a->buttons = buttons.empty() ? std::vector<std::string>{"OK"} : std::move(buttons);
  a->listener = std::move(listener);
  a->onDone = std::move(onDone);
  a->handle = Table::make({{"alertId", a->id}});
  s.queue.push_back(a);
  showNext();
  return a;
}

}  // namespace

AlertRef showAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                   Value listener) {
  return queueAlert(title, message, std::move(buttons), std::move(listener), nullptr);
}

AlertRef showAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                   std::function<void(int)> onDone) {
  return queueAlert(title, message, std::move(buttons), Value(), std::move(onDone));
}

bool cancelAlert(const AlertRef& a) {
  if (!isPending(a)) return false;
  finish(a, "cancelled", 0);
  return true;
}

bool cancelAlert(const Value& handle) {
  AlertRef a = fromHandle(handle);
  if (!a && !handle.isNil() && !handle.get("alertId").isNumber())
    logLine("alert: cancelAlert needs an alert handle, got a " + std::string(handle.typeName()));
  return cancelAlert(a);
}

bool isPending(const AlertRef& a) { return a && a->state != Alert::State::Done; }

Value handleValue(const AlertRef& a) { return a ? Value(a->handle) : Value(); }

AlertRef fromHandle(const Value& handle) {
  auto& s = S();
  if (!handle.isTable()) return nullptr;
  if (s.open && s.open->handle == handle.table()) return s.open;
  for (auto& a : s.queue)
    if (a->handle == handle.table()) return a;
  return nullptr;
}

std::optional<AlertView> currentAlert() {
  auto& s = S();
  if (!s.open) return std::nullopt;
  return AlertView{s.open->title, s.open->message, s.open->buttons};
}

size_t pendingCount() {
  auto& s = S();
  return s.queue.size() + (s.open ? 1 : 0);
}

bool pressAlertButton(int index) {
  auto& s = S();
  if (!s.open || index < 1 || index > static_cast<int>(s.open->buttons.size())) return false;
  finish(s.open, "clicked", index);
  return true;
}

bool buttonBounds(int index, Bounds& out) {
  auto& s = S();
  ensureDrawn();
  if (!s.open || index < 1 || index > static_cast<int>(s.buttons.size())) return false;
  out = s.buttons[static_cast<size_t>(index) - 1]->contentBounds();
  return true;
}

GroupRef overlayGroup() {
  auto& s = S();
  ensureDrawn();
  return s.open ? s.group : nullptr;
}

void resetAlerts() {
  auto& s = S();
  for (auto& a : s.queue) a->state = Alert::State::Done;
  s.queue.clear();
  if (s.open) s.open->state = Alert::State::Done;
  s.open.reset();
  if (s.group && s.group->isValid()) removeObject(s.group);
  s.group.reset();
  s.buttons.clear();
  s.highlights.clear();
}

}  // namespace engine::alert
