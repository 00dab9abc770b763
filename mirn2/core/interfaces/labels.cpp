// Labels and label presets.
#include "mirn2/core/interfaces/labels.h"

#include "mirn2/core/bind.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/core/interfaces/colorOf.h"
#include "mirn2/loadMIRN.h"

namespace mirn::ifc {

using engine::Args;
using engine::Color;
using engine::GroupRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
using mirn::display::asGroup;

namespace {

// Holds the one preset catalogue behind this library. A function-local static is created on first
// use, so it exists whichever caller arrives first. addLabelPreset writes it, newLabel reads it,
// and the module table hands out the same reference, so a preset added later is visible to every
// holder.
TableRef& catalog() {
  static TableRef t = Table::make();
  return t;
}

Value list(std::initializer_list<Value> v) { return Value(Table::list(v)); }
bool isEmbossed(const LabelRef& l) { return l && l->kind() == engine::Kind::EmbossedText; }
// Nil becomes an empty string here, so an absent text never reaches the label as toString's
// rendering of nil.
std::string textOf(const Value& v) { return v.isNil() ? std::string() : v.toString(); }

// Binds the three functions to this label, so a caller holding only the object can use them.
// newLabel calls this after copying the record's fields onto the label.
void attachMethods(const LabelRef& l) {
  bind::add(l, {
      {"setText", bind::method(l, bind::fn(setLabelText))},
      {"getText", bind::method(l, bind::fn(getLabelText))},
      {"setFillColors", bind::method(l, bind::fn(setFillColors))},
  });
}

}  // namespace

TableRef labelPresetsCatalog() { return catalog(); }

// Builds a fixed eight-key record, so other keys in params are dropped. With {"fontSize", 36}
// alone, the record holds 36 plus the seven defaults: empty text, bold system font, no emboss and
// so on. Adding a name again replaces its whole record, with no merging into the earlier one.
void addLabelPreset(const std::string& presetName, const TableRef& params) {
  TableRef p = params ? params : Table::make();
  // Only nil selects the default; an explicit false, 0 or empty string is kept.
  auto pick = [&](const char* key, Value def) {
    Value v = p->get(key);
    return v.isNil() ? def : v;
  };
  catalog()->set(presetName, Value(Table::make({
                                 {"text", pick("text", "")},
                                 {"font", pick("font", engine::kSystemFontBold)},
                                 {"fontSize", pick("fontSize", 20)},
                                 {"textColor", pick("textColor", list({1, 1, 1, 1}))},
                                 {"emboss", pick("emboss", false)},
                                 {"embossTextColor", pick("embossTextColor", list({1, 1, 1, 1}))},
                                 {"embossHighlightColor", pick("embossHighlightColor", list({1, 1, 1, 1}))},
                                 {"embossShadowColor", pick("embossShadowColor", list({0, 0, 0, 1}))},
                             })));
}

// Merges three layers into a fresh record: the preset, the caller's params, then defaults for keys
// still nil. The label is built from that record, first with the constructor options, then with
// every key as a field, and last with colours and position.
LabelRef newLabel(const TableRef& paramsIn, const GroupRef& screenGroup) {
  TableRef params = paramsIn ? paramsIn : Table::make();
  auto rec = Table::make();
  Value presetName = params->get("presetName");
  rec->set("presetName", presetName);
  // A name with no catalogue entry is skipped silently, and the label is built from params and the
  // defaults alone.
  if (!presetName.isNil())
    if (auto preset = catalog()->sub(presetName.toString()))
      preset->each([&](const Value& k, const Value& v) { rec->set(k, v); });
  // Copied after the preset so that the caller wins: a preset fontSize of 20 with 36 in params
  // gives 36. Only rec is written, so the caller's table keeps its contents.
  params->each([&](const Value& k, const Value& v) { rec->set(k, v); });
  auto dflt = [&](const char* key, Value v) {
    if (rec->get(key).isNil()) rec->set(key, std::move(v));
  };
  // Centres the label horizontally when neither layer gave an x; a content width of 640 gives 320.
  dflt("x", engine::screen().contentWidth / 2);
  dflt("y", 0);
  // These three defaults ensure the emboss branch below has colours to convert. textColor gets no
  // default, which is why it is tested for nil before use.
  dflt("embossTextColor", list({1, 1, 1, 1}));
  dflt("embossHighlightColor", list({1, 1, 1, 1}));
  dflt("embossShadowColor", list({0, 0, 0, 1}));

  engine::TextOptions o;
  o.text = textOf(rec->get("text"));
  if (Value f = rec->get("font"); !f.isNil()) o.font = f.toString();
  // A fontSize that is not a number is ignored here, leaving the size TextOptions starts with.
  if (Value s = rec->get("fontSize"); s.isNumber()) o.fontSize = s.asNumber();
  const bool emboss = rec->get("emboss").truthy();
  GroupRef into = screenGroup ? screenGroup : engine::stage();
  LabelRef l = emboss ? engine::newEmbossedText(into, o) : engine::newText(into, o);
  l->setPosition(0, 0);
  // Besides carrying the record as fields, this loop is the only step that passes anchorX and
  // anchorY, as given by quickLabel, to the label.
  rec->each([&](const Value& k, const Value& v) { l->set(k, v); });
  attachMethods(l);

  if (Value tc = rec->get("textColor"); !tc.isNil()) l->setFillColor(colorOf(tc));
  // Runs after the textColor step, so on an embossed label embossTextColor replaces textColor as
  // the fill.
  if (emboss) {
    l->setFillColor(colorOf(rec->get("embossTextColor")));
    l->setEmbossColor(colorOf(rec->get("embossHighlightColor")), colorOf(rec->get("embossShadowColor")));
  }
  l->setPosition(rec->get("x").asNumber(), rec->get("y").asNumber());
  return l;
}

// Writes into the caller's table when one is given, so a table reused for several labels holds the
// last call's four values. Its other keys, such as fontSize, still override the preset. A nil x or
// y falls to newLabel's defaults.
LabelRef presetLabel(const GroupRef& group, const Value& presetName, const Value& text, const Value& x,
                     const Value& y, TableRef params) {
  if (!params) params = Table::make();
  params->set("presetName", presetName.isNil() ? Value("default") : presetName);
  params->set("text", text);
  params->set("x", x);
  params->set("y", y);
  return newLabel(params, group);
}

LabelRef quickLabel(const GroupRef& group, const Value& text, double x, double y, const Value& font,
                    const Value& fontSize, const Value& textColor, const Value& anchorX, const Value& anchorY) {
  // The font is looked up on each call: the argument first, then the kit's game font, then the
  // system font. A game font set later therefore reaches labels made after it.
  Value f = font;
  if (f.isNil()) f = kit()->get("__gameFont");
  if (f.isNil()) f = Value(engine::kSystemFont);
  return newLabel(Table::make({{"text", text},
                               {"x", x},
                               {"y", y},
                               {"font", f},
                               {"fontSize", fontSize.isNil() ? Value(16) : fontSize},
                               {"textColor", textColor.isNil() ? Value(_WHITE_) : textColor},
                               {"anchorX", anchorX.isNil() ? Value(0.5) : anchorX},
                               {"anchorY", anchorY.isNil() ? Value(0.5) : anchorY}}),
                  group);
}

// Unlike quickLabel, this does not consult the kit's game font: a nil font goes straight to the
// system font. No anchors are set either.
LabelRef quickEmbossedLabel(const GroupRef& group, const Value& text, double x, double y, const Value& font,
                            const Value& fontSize, const Value& embossTextColor, const Value& embossHighlightColor,
                            const Value& embossShadowColor) {
  auto l = newLabel(Table::make({{"text", text},
                                 {"x", x},
                                 {"y", y},
                                 {"font", font.isNil() ? Value(engine::kSystemFont) : font},
                                 {"fontSize", fontSize.isNil() ? Value(16) : fontSize},
                                 {"emboss", true},
                                 {"embossTextColor", embossTextColor.isNil() ? Value(_BLACK_)
                                                                             : embossTextColor},
                                 {"embossHighlightColor", embossHighlightColor.isNil()
                                                              ? Value(_LIGHTGREY_)
                                                              : embossHighlightColor},
                                 {"embossShadowColor",
                                  embossShadowColor.isNil() ? Value(_TRANSPARENT_) : embossShadowColor}}),
                    nullptr);
  // newLabel was given no group and put the label on the stage; this moves it into the group. With
  // a null group it stays on the stage.
  if (group) group->insert(l);
  return l;
}

// Nil clears the text. An empty result can thus mean either cleared text or a label that is null
// or no longer valid, in which case nothing is changed.
std::string setLabelText(const LabelRef& l, const Value& text) {
  if (!l || !l->isValid()) return {};
  std::string t = textOf(text);
  l->setText(t);  // an embossed label's highlight and shadow are drawn from the same text
  return t;
}

std::string getLabelText(const LabelRef& l) { return l ? l->text() : std::string(); }

// A null or invalid label returns silently; the warning is logged only for a live label that is
// plain. Validity is tested first, so the kind is not queried on a removed object.
void setFillColors(const LabelRef& l, const Value& textColor, const Value& highlight, const Value& shadow) {
  if (!l || !l->isValid()) return;
  if (!isEmbossed(l)) {
    engine::logLine("warning: not embossed text");
    return;
  }
  l->setFillColor(colorOf(textColor));
  l->setEmbossColor(colorOf(highlight), colorOf(shadow));
}

// Built once on the first call; later calls return the same table. The catalogue goes in as the
// table itself, not a copy, so presets added afterwards show up through it.
TableRef labelsModuleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    // Called on the module's table: the first argument is that table.
    bind::add(m, {
        {"labelPresetsCatalog", Value(catalog())},
        {"addLabelPreset", bind::onTable(addLabelPreset)},
        {"newLabel", bind::onTable(newLabel)},
        {"presetLabel", bind::onTable(presetLabel)},
        {"quickLabel", bind::onTable(quickLabel)},
        {"quickEmbossedLabel", bind::onTable(quickEmbossedLabel)},
    });
    return m;
  }();
  return t;
}

namespace {
// Initialising this constant is what registers the module. The table itself is not built until the
// callback runs or labelsModuleTable is called directly.
const bool reg = engine::registerModule("mirn2/core/interfaces/labels", [] { return Value(labelsModuleTable()); });
}  // namespace

}  // namespace mirn::ifc
