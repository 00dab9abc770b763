// The scroll view widget: a clipping container whose content group moves under the finger,
// keeps moving with momentum after a flick, stretches elastically past its ends and springs
// back, and scrolls to a position over a time on the loop's clock.
//
//   auto v = engine::newScrollView(nullptr, {.width = 600, .height = 800, .x = 320, .y = 480});
//   v->insert(engine::newRect(nullptr, 300, 50, 600, 100));   // content coordinates
//   v->scrollToPosition(std::nullopt, -400, 500);             // lands at 500 ms exactly
//
// Content coordinates: (0, 0) is the top-left corner of the view inside its top and left
// padding; the content position is (0, 0) at rest at the top and negative when scrolled down.
//
// Touches: a touch that reaches the view (through rows without a touch listener of their own,
// or through its background) gets the view's touch focus at once, so every later phase comes to
// it. The view's listener gets {name="scrollView", phase, x, y, xStart, yStart, id, time, target,
// direction (moved: "up", "down", "left", "right")} for each phase, and the phase-less notice
// {name="scrollView", limitReached=true, direction, target} when momentum stops at an end.
// Objects inside the content that also heard the "began" through their own touch listener get a
// "cancelled" touch once the finger has moved more than kFocusDistance (the touch is a drag).
// A row that keeps a touch for itself (its listener answers true) hands it over with
// takeFocus(event): the row then gets "cancelled" and the view scrolls from where the touch
// began.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/loop.h"
#include "engine/core/value.h"

namespace engine {

struct ScrollViewOptions {
  double width = 0, height = 0;          // 0: the content area's width or height
  double x = 0, y = 0;                   // the view's centre...
  std::optional<double> left, top;       // ...or its top-left corner, when given
  double topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
  bool hideBackground = false;           // the background still takes touches
  std::optional<Color> backgroundColor;  // default: from the widget theme
  bool verticalBounce = true, horizontalBounce = true;
  bool horizontalScrollDisabled = false, verticalScrollDisabled = false;
  double scrollWidth = 0, scrollHeight = 0;  // least content size; the content grows past it
  double friction = 0.972;               // momentum kept per 60th of a second (0..1)
  Value listener;                        // function (event), or a table with a scrollView field
};
// The options record form: width, height, x, y, left, top, topPadding, bottomPadding,
// leftPadding, rightPadding, hideBackground, backgroundColor (colour list), isBounceEnabled
// (vertical, and horizontal unless isHorizontalBounceEnabled says otherwise),
// isHorizontalBounceEnabled, horizontalScrollDisabled, verticalScrollDisabled, scrollWidth,
// scrollHeight, friction, listener.
ScrollViewOptions scrollViewOptionsFrom(const TableRef& t);

// The look of every widget built afterwards: "light" (the default: white background) or
// "dark". An unknown name is reported and leaves the theme unchanged (false).
bool setWidgetTheme(const std::string& name);
const std::string& widgetTheme();

class ScrollView : public Container {
 public:
  // Past this distance (in x or in y) from where it began, a touch is a drag.
  static constexpr double kFocusDistance = 10;
  // Elastic stretch past an end: the content moves this share of the finger's way.
  static constexpr double kElastic = 0.5;
  static constexpr double kSpringBackMs = 400;
  static constexpr double kDefaultScrollMs = 400;

  // Built through newScrollView (or newScrollViewOf for a subclass).
  explicit ScrollView(const ScrollViewOptions& o);
  ~ScrollView() override;

  // Inserts into the content (content coordinates), on top; false when refused.
  bool insert(const ObjRef& obj) override;
  bool insertAt(int index, const ObjRef& obj) override;
  const GroupRef& content() const { return content_; }
  const ObjRef& background() const { return background_; }

  // The scroll offset: (0, 0) at the top, negative further down.
  std::pair<double, double> getContentPosition() const;
  // Scrolls to a content position (an axis left out keeps its offset) over timeMs; 0 jumps.
  // onComplete (a function or listener) gets {name="scrollComplete", target} when it lands, at
  // exactly timeMs on the loop's clock. The position is not clamped to the ends. A touch that
  // begins meanwhile stops the scroll without onComplete.
  void scrollToPosition(std::optional<double> x, std::optional<double> y, double timeMs = kDefaultScrollMs,
                        const Value& onComplete = {});
  // "top", "bottom", "left" or "right"; anything else is reported and ignored (false).
  bool scrollTo(const std::string& where, double timeMs = kDefaultScrollMs, const Value& onComplete = {});
  // Hands a touch held by an object in the content to the view (see the header comment).
  void takeFocus(const TableRef& event);

  // The content size the scrolling uses: the set size, grown to the content's extent.
  double scrollWidth() const;
  double scrollHeight() const;
  void setScrollWidth(double w);
  void setScrollHeight(double h);
  // The furthest offsets: the content's bottom (right) edge meets the view's, or 0 when the
  // content is shorter than the view.
  double minContentY() const;
  double minContentX() const;

  const Value& listener() const { return opts_.listener; }
  void setListener(Value l) { opts_.listener = std::move(l); }
  const ScrollViewOptions& options() const { return opts_; }
  bool isDragging() const { return drag_.active; }
  bool isMoving() const { return drag_.active || anim_.active || momentum_.active; }

  // Frame stage: momentum and timed scrolls (all views are stepped by one stage).
  void step(double nowMs);

  // Set up background, content and touch handling; done by the builders.
  static void build(const std::shared_ptr<ScrollView>& v, const GroupRef& parent);

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<ScrollView>& properties();
  void onRemoved() override;

 private:
  Value onTouch(const TableRef& event);
  void setOffset(double cx, double cy);
  void beginDrag(const TableRef& event);
  void endDrag(const TableRef& event);
  void startAnimation(double toX, double toY, double timeMs, const Value& onComplete);
  void finishAnimation();
  void stopMotion();
  Value notify(const TableRef& event);
  TableRef touchEvent(const TableRef& from, const std::string& phase) const;

  ScrollViewOptions opts_;
  GroupRef content_;
  ObjRef background_;
  Value touchListener_;
  double cx_ = 0, cy_ = 0;  // the offset
  struct Drag {
    bool active = false, dragging = false;
    int id = 0;
    double x0 = 0, y0 = 0, cx0 = 0, cy0 = 0, lastX = 0, lastY = 0;
    std::vector<std::weak_ptr<DisplayObject>> passive;  // heard "began" with their own listener
    struct Sample { double t, x, y; };
    std::vector<Sample> samples;
  } drag_;
  struct Anim {
    bool active = false;
    double fromX = 0, fromY = 0, toX = 0, toY = 0, start = 0, time = 0;
    Value onComplete;
    TimerRef timer;
  } anim_;
  struct Momentum {
    bool active = false;
    double vx = 0, vy = 0, last = 0;
  } momentum_;
};
using ScrollViewRef = std::shared_ptr<ScrollView>;

ScrollViewRef newScrollView(const GroupRef& parent, const ScrollViewOptions& o);
ScrollViewRef newScrollView(const GroupRef& parent, const TableRef& options);
// A subclass of ScrollView constructed with (options, args...) and built like the plain one.
template <class T, class... A>
std::shared_ptr<T> newScrollViewOf(const GroupRef& parent, const ScrollViewOptions& o, A&&... args) {
  auto v = std::make_shared<T>(o, std::forward<A>(args)...);
  ScrollView::build(v, parent);
  return v;
}

}  // namespace engine
