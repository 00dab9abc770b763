// The vertical scroller (module mirn2/extras/vScroller, kit field `vScroller`): a scroll view
// whose rows tell taps from drags. The scroller takes every touch itself, relays each phase of a
// touch to the rows registered with addTouch that lay under the finger when it began, with
// `dragged` true once the finger has moved more than the drag distance (in x or in y) from where
// it began, and posts each relayed touch as "onScrollerTouch". It also stacks content from the
// top down.
//
//   auto list = mirn::vScroller::newScroller(group, centerX, 120, Table::make({{"h", 600},
//                                            {"placeByTopCenter", true}}));
//   auto row = mirn::display::newRect(nullptr, 0, 0, Table::make({{"w", 600}, {"h", 120}}));
//   mirn::vScroller::insertContent(list, row);             // stacked below what is there
//   mirn::vScroller::addTouch(list, row, engine::fn([](const engine::Args& a) {
//     auto e = a[1];                                       // (row, event)
//     if (e.get("phase").asString() == "ended" && !e.get("dragged").truthy()) { /* a tap */ }
//     return engine::Value(true);
//   }));
//
// The dynamic form: the scroller carries `_isvScroller`, `potentialNotifyObjects`,
// `notifyObjects`, `dragged`, `_scrollBuffer` and the methods addTouch, alignToTop,
// alignToBottom, alignToY, insertContent and insertText (called with the scroller first), beside
// the scroll view's own insert, getView, scrollToPosition, scrollTo and getContentPosition.
#pragma once
#include <memory>
#include <string>

#include "engine/ui/scrollview.h"
#include "engine/core/value.h"

namespace mirn::vScroller {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;
using engine::Value;

class Scroller : public engine::ScrollView {
 public:
  Scroller(const engine::ScrollViewOptions& o, double dragDist, Value listener, bool autoScroll,
           double scrollBuffer);
  double stackedHeight() const { return stacked_; }
  double dragDist() const { return dragDist_; }
  double viewWidth() const { return viewW_; }
  double viewHeight() const { return viewH_; }

 private:
  friend Value relay(Scroller& s, const TableRef& event);
  friend void insertContent(const std::shared_ptr<Scroller>& s, const ObjRef& obj, const TableRef& params);
  double stacked_ = 0, viewW_, viewH_, dragDist_, scrollBuffer_;
  Value listener_;
  bool autoScroll_;
};
using ScrollerRef = std::shared_ptr<Scroller>;

// new(group, x, y, params): see the module's parameters (w, h, backFill, hideBack, autoScroll,
// scrollBuffer, widgetTheme, dragDist, listener, isBounceEnabled, isHBounceEnabled,
// horizontalScrollingDisabled, verticalScrollingDisabled, placeByTopLeft, placeByTopCenter).
// A null group means the stage; without placement flags the scroller is centred on x, y.
ScrollerRef newScroller(const GroupRef& group, double x, double y, const TableRef& params = nullptr);

// Registers obj for the relay and sets its `touch` member: onTouch(obj, event) then runs for
// every phase of each touch that began inside obj's content bounds. obj gets no listener.
void addTouch(const ScrollerRef& s, const ObjRef& obj, const Value& onTouch);
void alignToTop(const ScrollerRef& s, double timeMs = 0);
// Content y = view height - content height (the content's bottom meets the view's).
void alignToBottom(const ScrollerRef& s, double timeMs = 0);
// Content y shows at the view's top, but never further down than alignToBottom goes.
void alignToY(const ScrollerRef& s, double y, double timeMs = 0);
// Stacks obj below the content: params ox, oy (offsets), x, y (absolute), skipScrollBuffering,
// autoScroll.
void insertContent(const ScrollerRef& s, const ObjRef& obj, const TableRef& params = nullptr);
// A text wrapped to the scroller's width less twice ox, in font (the system font), fontSize
// (22) and fontColor (_W_), stacked with insertContent and the same params.
ObjRef insertText(const ScrollerRef& s, const std::string& text, const TableRef& params = nullptr);

// What the scroller's scroll-view listener does with each event of the view.
Value relay(Scroller& s, const TableRef& event);

TableRef moduleTable();

}  // namespace mirn::vScroller
