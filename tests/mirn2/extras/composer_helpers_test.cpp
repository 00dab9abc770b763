// Scene builder helpers on the engine's scene manager: the phase routing and its switches, the
// build in create or willShow, the game reached by its module path, and the about page.
#include "mirn2/extras/composer_helpers.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/ui/scene.h"
#include "engine/ui/scrollview.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"
#include "support/kit.h"

using engine::Args;
using engine::GroupRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace scene = engine::scene;
namespace ch = mirn::composer_helpers;

namespace {

// Kept for the whole run because the game module's functions write to it too; the fixture empties
// it before each test.
std::vector<std::string>& log() {
  static std::vector<std::string> l;
  return l;
}

// A stand-in for the app's game: the kit reaches it by module path only.
const bool gameRegistered = engine::registerModule("scripts/game", [] {
  // Writes down what the game was given: whether the first argument is a display object, and the
  // level from the second. With the params used in go, a game that has a layer logs "game.create
  // group 3".
  return Value(Table::make({{"create", engine::fn([](const Args& a) {
                               log().push_back(std::string("game.create ") + (engine::arg(a, 0).isObject() ? "group" : "nil") +
                                               " " + engine::arg(a, 1).get("level").toString());
                             })},
                            {"destroy", engine::fn([] { log().push_back("game.destroy"); })}}));
});

// The destructor body runs before the app member is destroyed, so the scenes are reset while the
// engine still exists.
struct Fixture {
  zvtest::HeadlessApp app{{.render = false}};
  Fixture() {
    log().clear();
    mirn::init(Table::make({{"extras", Table::list({"composer_helpers"})}, {"external", Table::make()}}));
    zvtest::loadExtras({"composer_helpers"});
    mirn::computeVariables();
  }
  ~Fixture() { scene::reset(); }
};

// An entry reads event, scene name, then layers or nil. The layers come as the fourth argument, so
// "create bare nil" means that the callback ran with nothing built.
Value note(const std::string& what) {
  return Value(engine::fn([what](const Args& a) {
    std::string layers = engine::arg(a, 3).isObject() ? "layers" : "nil";
    log().push_back(what + " " + engine::arg(a, 0).get("name").toString() + " " + layers);
  }));
}

// Fills in all six callbacks on the table it was given. An event that is absent from the log was
// therefore held back by the routing and not by a missing callback.
TableRef callbacks(TableRef s) {
  for (const char* n : {"create", "willShow", "didShow", "willHide", "didHide", "destroy"}) s->set(n, note(n));
  return s;
}

// The level travels inside params, which is where the 3 in the game's log entries comes from.
void go(const std::string& name) {
  scene::gotoScene(name, Table::make({{"params", Value(Table::make({{"level", 3}}))}}));
}

}  // namespace

TEST(ComposerHelpers, BuildsInCreateAndRoutesThePhasesWithTheirSwitches) {
  Fixture f;
  Value made;
  // The last entry has a type the builder does not know. Its onCreated would log a line, so the
  // exact log comparisons below also prove that it was never called.
  auto content = Table::list(
      {Value(Table::make({{"type", "label"}, {"layer", "ui"}, {"text", "Hello"}, {"x", 100}, {"y", 50},
                          {"onCreated", Value(engine::fn([&](const Args& a) { made = engine::arg(a, 0); }))}})),
       Value(Table::make({{"type", "presetPush"}, {"layer", "ui"}, {"preset", "default"}, {"x", 320}, {"y", 480}, {"text", "Go"}})),
       Value(Table::make({{"type", "sparkles"}, {"layer", "ui"},
                          {"onCreated", Value(engine::fn([] { log().push_back("unknown made something"); }))}}))});
  // Only didShow and willHide wait for a switch. Here onWillHide is given and onDidShow is not,
  // while the other callbacks run without one.
  auto s = callbacks(Table::make({{"layers", Value(Table::list({"back", "ui"}))}, {"content", Value(content)},
                                  {"create_method", "create"}, {"onWillHide", true}}));
  auto sc = ch::create("menu", s);
  EXPECT_TRUE(scene::sceneKnown("menu"));
  EXPECT_TRUE(mirn::globals()->get("onHome").isFunction());
  go("menu");
  // Gives the show time to finish, so the missing didShow entry is down to its switch and not to
  // an early look at the log.
  f.app.advance(600);
  EXPECT_EQ(log(), (std::vector<std::string>{"create menu layers", "willShow menu layers"}));  // no didShow switch
  ASSERT_TRUE(made.isObject());
  EXPECT_EQ(made.obj()->get("text"), Value("Hello"));
  // The layers group is the first thing in the scene's view, and its layers are then found by
  // name.
  GroupRef ui = mirn::display::layer(std::dynamic_pointer_cast<engine::Group>(sc->view()->child(1)), "ui");
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui->numChildren(), 2);  // the label and the button; the unknown type made nothing

  // Leaving: willHide (switched on) and didHide; the layers stay without destroy_method.
  auto other = scene::newScene();
  // A bare scene without callbacks, so everything logged during the change comes from the menu
  // scene.
  scene::addScene("other", other);
  log().clear();
  scene::gotoScene("other");
  EXPECT_EQ(log(), (std::vector<std::string>{"willHide menu layers", "didHide menu layers"}));
  EXPECT_TRUE(ui->isValid());
  log().clear();
  // The destroy callback still receives the layers; they are gone by the time removeScene returns.
  scene::removeScene("menu");
  EXPECT_EQ(log(), (std::vector<std::string>{"destroy menu layers"}));
  EXPECT_FALSE(ui->isValid());
}

// By name, create gives the scene: the same {name, view} table its callbacks receive.
TEST(ComposerHelpers, ByNameCreateGivesTheScene) {
  Fixture f;
  Value seen;
  auto s = Table::make({{"create", Value(engine::fn([&](const Args& a) { seen = engine::arg(a, 0); }))}});
  // Goes through the module table, as a caller that knows only the module's name would, so the
  // result is a plain table and not the C++ scene.
  Value made = engine::require("mirn2/extras/composer_helpers").get("create")("byname", Value(s));
  ASSERT_TRUE(made.isTable());
  EXPECT_EQ(made.get("name"), Value("byname"));
  go("byname");
  f.app.advance(600);
  // The callback must get the very scene that create handed out, so a caller can keep that value
  // and compare it later.
  EXPECT_EQ(seen, made);
  ASSERT_TRUE(made.get("view").isObject());
  EXPECT_EQ(made.get("view").obj(), scene::getScene("byname")->view());
}

TEST(ComposerHelpers, WithoutACreateMethodNothingIsBuiltAndNoGameIsMade) {
  Fixture f;
  // Layers and runGame are both set, but without create_method there is no moment to build in. The
  // callbacks still run, with nil for the layers, and no game.create appears.
  auto s = callbacks(Table::make({{"layers", Value(Table::list({"game"}))}, {"runGame", true}, {"onDidShow", true}}));
  ch::create("bare", s);
  go("bare");
  f.app.advance(600);
  EXPECT_EQ(log(), (std::vector<std::string>{"create bare nil", "willShow bare nil", "didShow bare nil"}));
}

TEST(ComposerHelpers, TheGameRunsInItsLayerUntilTheSceneGoes) {
  Fixture f;
  // Built at every show; taken down as soon as the scene is hidden.
  auto quick = Table::make({{"layers", Value(Table::list({"back", "game"}))}, {"runGame", true},
                            {"create_method", "willShow"}, {"destroy_method", "didHide"}});
  ch::create("quick", quick);
  // Built once; the game keeps running while hidden.
  auto keep = Table::make({{"layers", Value(Table::list({"back"}))}, {"runGame", true}, {"create_method", "create"}});
  ch::create("keep", keep);

  go("quick");
  EXPECT_EQ(log(), (std::vector<std::string>{"game.create group 3"}));
  log().clear();
  go("keep");  // no layer named game: the game gets no group; quick's goes once it is hidden
  // The order matters: keep's game is made while quick is still on its way out, so for a moment
  // both games exist.
  EXPECT_EQ(log(), (std::vector<std::string>{"game.create nil 3", "game.destroy"}));
  log().clear();
  // Showing quick again builds a new game, because its last one went when it was hidden.
  go("quick");
  EXPECT_EQ(log(), (std::vector<std::string>{"game.create group 3"}));  // keep's game was not destroyed
  log().clear();
  // The scene is hidden at this point and its game still runs, so removing it is what finally
  // stops the game, exactly once.
  scene::removeScene("keep");
  EXPECT_EQ(log(), (std::vector<std::string>{"game.destroy"}));
}

TEST(ComposerHelpers, AboutPageStacksParagraphsAndPictures) {
  Fixture f;
  // Starts as a string so that nil afterwards proves onCreated was called with nil. Starting from
  // nil could not tell that from no call at all.
  Value aboutMade = Value("unset");
  // The pictures differ in shape to test the scaling: widths of 300 and 400 must both come out as
  // 600. The last item has text and a picture, and only the text is used.
  auto items = Table::list({Value(Table::make({{"text", "Zorvel brings fans and artists together."}})),
                            Value(Table::make({{"image", "images/game/ball.png"}, {"width", 300}, {"height", 100}})),
                            Value(Table::make({{"image", "images/game/ball.png"}, {"width", 400}, {"height", 100}})),
                            Value(Table::make({{"text", "Both given"}, {"image", "images/game/ball.png"}}))});
  auto content = Table::list({Value(Table::make({{"type", "about"}, {"layer", "page"}, {"about", Value(items)},
                                                 {"yStart", 100}, {"yEnd", 800}, {"textColor", Value(Table::list({1, 0, 0}))},
                                                 {"onCreated", Value(engine::fn([&](const Args& a) { aboutMade = engine::arg(a, 0); }))}}))});
  auto sc = ch::create("about", Table::make({{"layers", Value(Table::list({"page"}))}, {"content", Value(content)},
                                             {"create_method", "create"}}));
  go("about");
  EXPECT_TRUE(aboutMade.isNil());
  GroupRef page = mirn::display::layer(std::dynamic_pointer_cast<engine::Group>(sc->view()->child(1)), "page");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->numChildren(), 3);  // the view and the two lines
  auto view = std::dynamic_pointer_cast<engine::ScrollView>(page->child(1));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width(), mirn::fullw);
  // The view fills the space from yStart to yEnd, 800 - 100 = 700.
  EXPECT_EQ(view->height(), 700);
  auto line = std::dynamic_pointer_cast<engine::LineObject>(page->child(2));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->strokeWidth(), 3);
  // The sum of both edges is twice the line's middle, so 200 means y = 100 whatever the stroke
  // adds on either side.
  EXPECT_DOUBLE_EQ(line->contentBounds().yMin + line->contentBounds().yMax, 200);  // across at yStart

  auto& kids = view->content()->children();
  ASSERT_EQ(kids.size(), 5u);  // paragraph, two pictures, the "both" paragraph, the spacer
  auto para = std::dynamic_pointer_cast<engine::TextObject>(kids[0]);
  ASSERT_TRUE(para);
  EXPECT_EQ(para->y(), 20);
  EXPECT_EQ(para->fontSize(), 24);
  // The red passed as textColor has a green part of 0, so a green of 1 shows that the paragraph
  // did not take it.
  EXPECT_EQ(para->fill().color.g, 1);  // white whatever the text colour
  EXPECT_DOUBLE_EQ(kids[1]->contentWidth(), 600);
  EXPECT_DOUBLE_EQ(kids[2]->contentWidth(), 600);
  // Each item starts below the bottom of the one before it, here with a gap of 30.
  EXPECT_DOUBLE_EQ(kids[1]->y(), para->y() + para->height() + 30);
  EXPECT_EQ(std::dynamic_pointer_cast<engine::TextObject>(kids[3])->text(), "Both given");
  // An invisible object placed 100 below the last paragraph, so the content reaches further down
  // than its text.
  EXPECT_FALSE(kids[4]->isVisible());
  EXPECT_DOUBLE_EQ(kids[4]->y(), kids[3]->y() + kids[3]->height() + 100);
}

TEST(ComposerHelpers, OnHomeAsksForTheHomeScene) {
  Fixture f;
  zvtest::LogCapture out;
  // Settings may be empty; creating the scene is enough to have onHome in place.
  ch::create("x", Table::make());
  mirn::globals()->get("onHome")(Value());
  // No scene of that name was added here, so the request can be seen only in the log.
  EXPECT_TRUE(out.has("frame/scenes/home"));
}
