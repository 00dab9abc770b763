// Labels: defaults of the quick forms, presets and the caller's table, emboss colours, methods.
#include "mirn2/core/interfaces/labels.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "mirn2/core/interfaces/load.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"

using namespace mirn::ifc;
using engine::Table;
using engine::Value;

namespace {
// The tests call the typed label functions without running easyIFC() in a SetUp; it is used below
// only to compare the catalogue.
struct Labels : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
};
}  // namespace

TEST_F(Labels, QuickLabelDefaultsAndExplicitZeroAnchor) {
  // The font is looked up in the kit table when a label is made, so the entry must be set before
  // the call.
  mirn::kit()->set("__gameFont", "pts55f.ttf");
  auto g = engine::newGroup(nullptr);
  auto l = quickLabel(g, "Hi", 10, 20);
  EXPECT_EQ(l->parent(), g);
  EXPECT_EQ(l->x(), 10);
  EXPECT_EQ(l->y(), 20);
  EXPECT_EQ(l->fontSize(), 16);
  EXPECT_EQ(l->options().font, "pts55f.ttf") << "the game font at the time of the call";
  EXPECT_EQ(l->anchorX(), 0.5);
  EXPECT_EQ(l->anchorY(), 0.5);
  EXPECT_FLOAT_EQ(l->fill().color.g, 1);
  // Empty arguments take their defaults, but 0 is a value of its own: the anchor must be 0, not
  // the default 0.5.
  EXPECT_EQ(quickLabel(nullptr, "Left", 0, 0, {}, {}, {}, 0)->anchorX(), 0);
  EXPECT_EQ(quickLabel(nullptr, 1200, 0, 0)->text(), "1200");
  // Nil takes the entry away, and the next label falls back to the system font.
  mirn::kit()->set("__gameFont", Value());
  EXPECT_EQ(quickLabel(nullptr, "Sys", 0, 0)->options().font, engine::kSystemFont);
}

TEST_F(Labels, NewLabelDefaultsPresetsAndTheCallersTable) {
  auto l = newLabel(Table::make({{"text", "x"}}));
  EXPECT_EQ(l->x(), 320) << "the centre of the design area";
  EXPECT_EQ(l->y(), 0);
  EXPECT_EQ(l->parent(), engine::stage());

  // The record is completed when it is registered: fields not given, such as the font, get
  // defaults, and the unknown junk is dropped.
  addLabelPreset("title", Table::make({{"fontSize", 40}, {"textColor", Table::list({1, 0, 0})}, {"junk", 1}}));
  auto rec = labelPresetsCatalog()->sub("title");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->count(), 8u) << "only the eight fields are kept";
  EXPECT_EQ(rec->str("font"), engine::kSystemFontBold);
  // Both routes lead to one catalogue, so a preset added through either is seen through the other.
  EXPECT_EQ(easyIFC()->sub("labelPresetsCatalog"), labelPresetsCatalog());

  auto params = Table::make({{"alpha", 0.5}});
  auto t = presetLabel(nullptr, "title", "Hello", 100, 200, params);
  // presetLabel writes the preset name, text and position into the caller's own table, so a caller
  // that reuses the table finds them there.
  EXPECT_EQ(params->str("presetName"), "title");
  EXPECT_EQ(params->str("text"), "Hello");
  EXPECT_EQ(params->num("x"), 100);
  EXPECT_EQ(params->num("y"), 200);
  EXPECT_EQ(t->fontSize(), 40);
  // The preset's red has green 0 where the default colour has 1, so this shows that the preset's
  // colour was used.
  EXPECT_FLOAT_EQ(t->fill().color.g, 0);
  EXPECT_DOUBLE_EQ(t->alpha(), 0.5) << "display properties given in the record take effect";
  EXPECT_EQ(t->get("presetName").asString(), "title");
  EXPECT_EQ(presetLabel(nullptr, Value(), "d", 0, 0)->get("presetName").asString(), "default");
}

TEST_F(Labels, EmbossedColoursTextMethodsAndThePlainWarning) {
  // The two text colours disagree on purpose, red against blue, to show which one wins. The shadow
  // colour has only two components, to test how the third is filled in.
  auto e = newLabel(Table::make({{"text", "E"}, {"emboss", true}, {"textColor", Table::list({1, 0, 0})},
                                 {"embossTextColor", Table::list({0, 0, 1})},
                                 {"embossShadowColor", Table::list({0.5, 0.5})}}));
  EXPECT_EQ(e->kind(), engine::Kind::EmbossedText);
  EXPECT_FLOAT_EQ(e->fill().color.b, 1) << "embossTextColor decides the text colour";
  EXPECT_FLOAT_EQ(e->fill().color.r, 0);
  EXPECT_FLOAT_EQ(e->shadow.b, 1) << "a missing component reads as 1";
  EXPECT_EQ(setLabelText(e, "New"), "New");
  EXPECT_EQ(getLabelText(e), "New");
  // The three tables are the text, highlight and shadow colours, in that order.
  setFillColors(e, Value(Table::list({0, 1, 0})), Value(Table::list({1, 1, 0})), Value(Table::list({0, 0, 0, 1})));
  EXPECT_FLOAT_EQ(e->fill().color.g, 1);
  EXPECT_FLOAT_EQ(e->highlight.b, 0);
  EXPECT_FLOAT_EQ(e->shadow.r, 0);

  auto q = quickEmbossedLabel(engine::newGroup(nullptr), "Q", 5, 6);
  EXPECT_FLOAT_EQ(q->fill().color.r, 0) << "black text";
  EXPECT_FLOAT_EQ(q->shadow.a, 0) << "transparent shadow";
  EXPECT_EQ(q->options().font, engine::kSystemFont);
  EXPECT_NE(q->parent(), engine::stage());

  // The dynamic form: methods on the label itself.
  auto p = quickLabel(nullptr, "P", 0, 0);
  // Called by name, the methods take the label itself as their first argument.
  Value pv{engine::ObjRef(p)};
  EXPECT_EQ(pv.get("setText").call({pv, Value("Now")}).asString(), "Now");
  EXPECT_EQ(pv.get("getText").call({pv}).asString(), "Now");
  std::vector<std::string> lines;
  // The handler writes into the local lines, so the old one is put back right after the call,
  // before lines can go out of scope.
  auto old = engine::setPrintHandler([&](const std::string& l) { lines.push_back(l); });
  pv.get("setFillColors").call({pv, Value(Table::list({1, 0, 0}))});
  engine::setPrintHandler(old);
  EXPECT_EQ(lines, (std::vector<std::string>{"warning: not embossed text"}));
  // The red that was asked for has green 0, so a value of 1 proves that the call changed nothing
  // beyond printing the warning.
  EXPECT_FLOAT_EQ(p->fill().color.g, 1) << "a plain label keeps its colour";
}
