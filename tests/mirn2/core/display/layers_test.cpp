// Layer groups: drawing order, sub-layers, purge with and without recursion, the caller
// errors, and the debug tree.
#include "mirn2/core/display/layers.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "support/headless.h"

using namespace mirn::display;
using engine::ObjRef;
using engine::Table;
using engine::Value;

TEST(Layers, OrderAndNames) {
  zvtest::HeadlessApp app;
  auto g = engine::newGroup();
  auto L = quickLayers(g, {"background", "content", "overlay"});
  EXPECT_EQ(L->parent(), g);
  EXPECT_TRUE(L->get("__isLayer").truthy());
  EXPECT_TRUE(L->get("__isGroup").truthy());
  ASSERT_EQ(L->numChildren(), 3);
  const char* names[] = {"background", "content", "overlay"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(L->child(i + 1), layer(L, names[i]));
    EXPECT_EQ(L->child(i + 1)->get("__layerName").asString(), names[i]);
  }
  EXPECT_EQ(L->get("_db").table()->length(), 3u);

  // What goes into the overlay draws above the content, whatever the order of making.
  auto over = engine::newRect(layer(L, "overlay"), 100, 100, 50, 50);
  over->setFillColor({1, 0, 0, 1});
  auto under = engine::newRect(layer(L, "content"), 100, 100, 50, 50);
  under->setFillColor({0, 1, 0, 1});
  app.frame();
  EXPECT_TRUE(zvtest::near(app.pixel(100, 100), {255, 0, 0, 255}));
}

TEST(Layers, SubLayersAndErrors) {
  zvtest::HeadlessApp app;
  auto L = quickLayers(nullptr, {"game", Value(Table::list({"blocks", "rockets"})), "overlay"});
  EXPECT_EQ(L->parent(), engine::stage());
  EXPECT_EQ(L->numChildren(), 2);
  auto game = layer(L, "game");
  ASSERT_TRUE(game);
  EXPECT_EQ(game->numChildren(), 2);
  EXPECT_EQ(game->child(1), layer(L, "blocks"));
  EXPECT_EQ(game->child(2), layer(L, "rockets"));
  EXPECT_EQ(L->get("_db").table()->length(), 4u);

  auto nested = Value(Table::list({"a", Value(Table::list({"b"}))}));
  try {
    quickLayers(nullptr, {"top", nested});
    FAIL() << "a third level was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "layers() Only two levels allowed!");
  }
  EXPECT_THROW(quickLayers(nullptr, {Value(Table::list({"orphan"}))}), std::invalid_argument);
  // Through the module table the error is reported and the call yields nothing.
  Value q = layersModuleTable()->get("quickLayers");
  EXPECT_TRUE(q(Value(), "top", nested).isNil());
}

TEST(Layers, Purge) {
  zvtest::HeadlessApp app;
  auto L = quickLayers(nullptr, {"background", "content", Value(Table::list({"inner"}))});
  auto bg = engine::newRect(layer(L, "background"), 0, 0, 5, 5);
  auto c1 = engine::newRect(layer(L, "content"), 0, 0, 5, 5);
  auto i1 = engine::newRect(layer(L, "inner"), 0, 0, 5, 5);

  purge(L, std::string("content"), false);  // sub-layer contents stay
  EXPECT_FALSE(c1->isValid());
  EXPECT_TRUE(i1->isValid());
  EXPECT_TRUE(layer(L, "inner")->isValid());

  auto c2 = engine::newRect(layer(L, "content"), 0, 0, 5, 5);
  L->get("purge")(Value(ObjRef(L)), "content");  // recursive by default
  EXPECT_FALSE(c2->isValid());
  EXPECT_FALSE(i1->isValid());
  EXPECT_TRUE(layer(L, "content")->isValid());
  EXPECT_EQ(layer(L, "content")->numChildren(), 1);  // the inner layer
  EXPECT_TRUE(bg->isValid());

  purge(L, std::string("nothing"));  // not a layer: nothing happens
  purge(L, std::nullopt, false);     // the layer object holds only layers
  EXPECT_TRUE(bg->isValid());
  purge(L);
  EXPECT_FALSE(bg->isValid());
  EXPECT_EQ(L->numChildren(), 2);

  L->get("destroy")(Value(ObjRef(L)));
  EXPECT_FALSE(L->isValid());
  EXPECT_FALSE(layer(L, "content") && layer(L, "content")->isValid());
}
