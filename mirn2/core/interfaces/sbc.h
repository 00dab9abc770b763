// Sliders and table-bound controls. A slider is a push button that draws the track, with a knob
// group beside it marking a value from 0 to 1; the table-bound controls tie a button to an entry
// of a caller's table (a roller steps its label through a list, a table toggler writes its
// on/off state, a slider-to-table control writes its value).
//
//   auto s = mirn::ifc::presetSlider2Table(view, "default_slider", 320, 400, 300, 40, volumes, "music");
//   s.track->get("value");                 // 0..1, also in volumes.music after every move
//   auto r = mirn::ifc::presetTableRoller(view, "default", 320, 500, 200, 50, Table::list({"a", "b"}));
//
// The builders belong to the button library (they are also in its table); the standard
// callbacks and their preparers are the module "mirn2/core/interfaces/sbc". Every callback
// answers like a button callback: the chained callback's answer when one is set, else true.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::ifc {

using engine::GroupRef;
using engine::TableRef;
using engine::Value;

struct Slider {
  GroupRef track;  // the push button; carries myKnob, value and the slider methods
  GroupRef knob;   // in the track's parent, above it: unselImg and selImg
};
// The preset builders make no slider (both null, with a diagnostic) from a preset that is not
// registered.

// ---- builders (the button library) ---------------------------------------------------------
Slider presetSlider(const GroupRef& parentGroup, const Value& presetName, const Value& x, const Value& y,
                    const Value& w, const Value& h, const Value& onEvent = {}, const Value& onRelease = {},
                    const TableRef& overrideParams = nullptr);
Slider quickHorizSlider(const GroupRef& parentGroup, double x, double y, double w, double h,
                        const std::string& imageBase, const Value& onEvent, const Value& onRelease,
                        const std::string& knobImgBase, double kw, double kh);
GroupRef presetTableRoller(const GroupRef& parentGroup, const Value& presetName, const Value& x, const Value& y,
                           const Value& w, const Value& h, const TableRef& srcTable, const Value& onRelease = {},
                           const TableRef& overrideParams = nullptr);
GroupRef presetTable2TableRoller(const GroupRef& parentGroup, const Value& presetName, const Value& x,
                                 const Value& y, const Value& w, const Value& h, const TableRef& srcTable,
                                 const TableRef& dstTable, const Value& entryName, const Value& onRelease = {},
                                 const TableRef& overrideParams = nullptr);
GroupRef presetTableToggler(const GroupRef& parentGroup, const Value& presetName, const Value& x, const Value& y,
                            const Value& w, const Value& h, const Value& labelText, const TableRef& dstTable,
                            const Value& entryName, const Value& onToggle = {},
                            const TableRef& overrideParams = nullptr);
// The chained callback is onRelease, or onEvent when no onRelease is given; it runs after every
// slider event (began, each move, the release inside).
Slider presetSlider2Table(const GroupRef& parentGroup, const Value& presetName, const Value& x, const Value& y,
                          const Value& w, const Value& h, const TableRef& dstTable, const Value& entryName,
                          const Value& onEvent = {}, const Value& onRelease = {},
                          const TableRef& overrideParams = nullptr);

// ---- slider methods ----------------------------------------------------------------------------
// A slider's own disable and enable (the button library's disable and enable run these for a
// slider): the enabled flag, and alpha 0.3 or 1 on the track's two looks and on the knob.
bool isSlider(const GroupRef& button);
void disableSlider(const GroupRef& slider);
void enableSlider(const GroupRef& slider);
double getValue(const GroupRef& slider);
// Clamps to 0..1, rounds to hundredths and moves the knob. Not a number (or NaN): 0, with a
// diagnostic.
void setValue(const GroupRef& slider, const Value& val);

// ---- standard callbacks and preparers (module sbc) ----------------------------------------------
void prep_tableRoller(const GroupRef& button, const TableRef& srcTable, const Value& chainedCB = {},
                      bool underBarSwap = false);
Value tableRoller_CB(const TableRef& event);
void prep_table2TableRoller(const GroupRef& button, const TableRef& dstTable, const Value& entryName,
                            const TableRef& srcTable, const Value& chainedCB = {});
Value table2TableRoller_CB(const TableRef& event);
void prep_tableToggler(const GroupRef& button, const TableRef& dstTable, const Value& entryName,
                       const Value& chainedCB = {});
Value tableToggler_CB(const TableRef& event);
void prep_horizSlider2Table(const GroupRef& button, const TableRef& dstTable, const Value& entryName,
                            const Value& chainedCB = {});
Value horizSlider2Table_CB(const TableRef& event);

// The builders' by-name forms, added to the button library's table (called on a table).
void attachSliderBuilders(const TableRef& buttonLib);

}  // namespace mirn::ifc
