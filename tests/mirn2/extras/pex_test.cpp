// The emitter-file loaders on real files: the ".pex" conversion, both JSON formats, the
// caller's params, the XML reader's rules and errors, and failures caught as diagnostics.
#include "mirn2/extras/pex.h"

#include <gtest/gtest.h>

#include "engine/display/emitter.h"
#include "engine/core/modules.h"
#include "mirn2/extras/pexXml.h"
#include "mirn2/loadMIRN.h"
#include "support/headless.h"
#include "support/log_capture.h"

using engine::Table;
using engine::TableRef;
using engine::Value;
namespace pex = mirn::pex;
namespace xml = mirn::pex::xml;

namespace {
// Serves as the place of the test files and as their texturePath. The closing slash matters,
// because the path is put in front of the texture's name as it stands.
const std::string kDir = "tests/mirn2/extras/pex/";
TableRef withTexturePath(std::initializer_list<std::pair<Value, Value>> kv = {}) {
  // A new table for each call, since a loader takes texturePath out of the table it is given: with
  // a shared one the second load would have no texture path.
  auto t = Table::make(kv);
  t->set("texturePath", Value(kDir));
  return t;
}
}  // namespace

TEST(PexStarling, FlattensMapsRoundsAndDefaults) {
  zvtest::HeadlessApp app({.render = false});
  zvtest::LogCapture log;
  // With noEmitter set to true the loader stops at the flattened table, so nothing is built and
  // the attribute values can be seen as they were converted.
  auto params = withTexturePath({{"noEmitter", true}});
  auto r = pex::loadStarling(nullptr, 0, 0, kDir + "fire.pex", params);
  ASSERT_TRUE(r.table);
  EXPECT_FALSE(r.emitter);
  EXPECT_TRUE(log.has("Parsing PEX file " + kDir + "fire.pex"));
  auto t = r.table;
  EXPECT_EQ(t->get("finishParticleSizeVariance"), Value("3"));     // the capital-F element
  // The legend is matched by exact case. An element it does not know keeps its own name joined to
  // the attribute's: finishParticleSizeVariance and value make the key
  // finishParticleSizeVariancevalue, and the 9 never reaches the real setting.
  EXPECT_EQ(t->get("finishParticleSizeVariancevalue"), Value("9")); // small f: not in the legend
  EXPECT_EQ(t->get("minRadiusVariancevalue"), Value("5"));
  EXPECT_EQ(t->get("minRadiusVariance"), Value(0));  // not reached: the default
  EXPECT_EQ(t->get("particleLifespan"), Value(2));
  // Rounded to two decimals, but still text: without an emitter to build, values such as this and
  // the colours are not turned into numbers. The next test finds 100.46 and 1 as numbers.
  EXPECT_EQ(t->get("speed"), Value("100.46"));
  EXPECT_EQ(t->get("speedVariance"), Value("0.13"));
  EXPECT_EQ(t->get("startColorRed"), Value("1"));
  EXPECT_EQ(t->get("startColorGreen"), Value("0.5"));
  EXPECT_EQ(t->get("sourcePositionVariancex"), Value(10));
  EXPECT_EQ(t->get("maxParticles"), Value(100));
  EXPECT_EQ(t->get("gravityx"), Value(0));
  EXPECT_EQ(t->get("gravityy"), Value(0));
  EXPECT_EQ(t->get("yCoordFlipped"), Value(1));
  EXPECT_EQ(t->get("textureFileName"), Value(kDir + "spark.png"));
  EXPECT_TRUE(t->get("noEmitter").isNil());  // the caller's params are not merged
  EXPECT_TRUE(t->get("name").isNil());       // element text is ignored
  // The caller's table: texturePath taken out, fixNumbers set.
  EXPECT_TRUE(params->get("texturePath").isNil());
  EXPECT_EQ(params->get("fixNumbers"), Value(true));
  EXPECT_EQ(pex::legend()->count(), 51u);
}

TEST(PexStarling, BuildsWithNumbersFixedAndNoEmitterOneStillBuilds) {
  zvtest::HeadlessApp app({.render = false});
  zvtest::LogCapture log;
  // Only the boolean true holds the emitter back; the number 1 does not. When an emitter is built,
  // the caller's params are merged into the table, so noEmitter shows up there with its 1.
  auto r = pex::loadStarling(nullptr, 100, 200, kDir + "fire.pex", withTexturePath({{"noEmitter", 1}}));
  ASSERT_TRUE(r.emitter);
  EXPECT_EQ(r.emitter->x(), 100);
  EXPECT_EQ(r.emitter->y(), 200);
  EXPECT_EQ(r.table->get("startColorRed"), Value(1));
  EXPECT_EQ(r.table->get("speed"), Value(100.46));
  EXPECT_EQ(r.table->get("noEmitter"), Value(1));
  // The reference points into the emitter, which r.emitter keeps alive after the temporary pointer
  // made by the cast is gone.
  auto& p = std::static_pointer_cast<engine::EmitterObject>(r.emitter)->params();
  EXPECT_EQ(p.blendDestination, 1);
  EXPECT_EQ(p.lifespan, 2);
}

TEST(PexLoaders, SharedParamsInAllThreeFormats) {
  zvtest::HeadlessApp app({.render = false});
  zvtest::LogCapture log;
  using Loader = pex::Loaded (*)(const engine::GroupRef&, double, double, const std::string&, const TableRef&);
  // The loaders share one signature, so a plain function pointer lets the same checks run on each
  // format.
  struct Case {
    Loader load;
    const char* file;
  } cases[] = {{&pex::loadQX, "fire.json"}, {&pex::loadPD2, "fire_pd2.json"}, {&pex::loadStarling, "fire.pex"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The caller's value wins over the file's: 50 must stand both in the table and in the emitter
    // made from it, although fire.pex itself says 100.
    auto r = c.load(nullptr, 0, 0, kDir + c.file, withTexturePath({{"maxParticles", 50}}));
    ASSERT_TRUE(r.emitter);
    EXPECT_EQ(r.table->get("maxParticles"), Value(50));
    EXPECT_EQ(std::static_pointer_cast<engine::EmitterObject>(r.emitter)->params().maxParticles, 50);
    // altTexture takes the place of the texture named in the file and gets the caller's path in
    // front, "fx/" and "b.png" giving "fx/b.png". As noEmitter is true, no such picture has to
    // exist.
    auto alt = c.load(nullptr, 0, 0, kDir + c.file,
                      Table::make({{"altTexture", "b.png"}, {"texturePath", "fx/"}, {"noEmitter", true}}));
    ASSERT_TRUE(alt.table);
    EXPECT_EQ(alt.table->get("textureFileName"), Value("fx/b.png"));
  }
  // The designer export: the embedded texture dropped, a non-numeric lifespan made 0.05.
  auto pd2 = pex::loadPD2(nullptr, 0, 0, kDir + "fire_pd2.json", withTexturePath({{"noEmitter", true}}));
  EXPECT_TRUE(pd2.table->get("textureImageData").isNil());
  EXPECT_EQ(pd2.table->get("particleLifespan"), Value(0.05));
  // The kit's file passes its other members as they stand.
  auto qx = pex::loadQX(nullptr, 0, 0, kDir + "fire.json", withTexturePath());
  EXPECT_EQ(qx.table->get("custom"), Value("kept as it stands"));
}

TEST(PexLoaders, FailuresAreDiagnosticsWithoutAnEmitter) {
  zvtest::HeadlessApp app({.render = false});
  zvtest::LogCapture log;
  EXPECT_FALSE(pex::loadStarling(nullptr, 0, 0, kDir + "broken.pex", withTexturePath()).table);
  EXPECT_TRUE(log.has("XmlParser: trying to close particleEmitterConfig with particleEmitterConfg"));
  EXPECT_FALSE(pex::loadStarling(nullptr, 0, 0, kDir + "none.pex", withTexturePath()).table);
  EXPECT_FALSE(pex::loadQX(nullptr, 0, 0, kDir + "none.json", withTexturePath()).table);
  EXPECT_FALSE(pex::loadPD2(nullptr, 0, 0, kDir + "fire.pex", withTexturePath()).table);  // not JSON
  // The file itself is good, but without a texturePath its texture is not found, and then the
  // whole load fails: no table comes back either.
  EXPECT_FALSE(pex::loadQX(nullptr, 0, 0, kDir + "fire.json", Table::make()).table);       // texture not found
  EXPECT_TRUE(log.has("cannot be read"));
  // The loads above were given no group, so an emitter left over from a failed one would be looked
  // for on the stage.
  EXPECT_EQ(engine::stage()->numChildren(), 0);

  // The module registers itself as `pex` of the kit table, with the three loaders.
  engine::require("mirn2/extras/pex");
  auto t = mirn::kit()->sub("pex");
  ASSERT_TRUE(t);
  // Called by name, the loader gets nil for the group and hands back its results packed in one
  // table: n is their number and the first is at 1. With noEmitter there is no emitter to add, so
  // n is 1.
  Value res = t->get("loadPD2")(Value(), 0, 0, kDir + "fire_pd2.json", Value(withTexturePath({{"noEmitter", true}})));
  ASSERT_TRUE(res.table());
  EXPECT_EQ(res.table()->num("n"), 1);
  EXPECT_EQ(res.table()->get(1).table()->get("maxParticles"), Value(120));
}

TEST(PexXml, ParsesTagsAttributesAndTextByItsRules) {
  auto a = xml::parseXMLTest("<?xml version='1.0'?><r><e x=\"1\"/><e x='2'></e><t>a &lt;b&gt; &#65;&#x42;</t></r>");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->str("name"), "r");
  auto kids = a->sub("child");
  ASSERT_EQ(kids->length(), 3u);
  // The short form and the pair of tags must give the same node: no value, and a child list that
  // is empty but present, so callers can walk it without a check.
  for (int i : {1, 2}) {
    auto e = kids->get(i).table();
    EXPECT_EQ(e->str("name"), "e");
    EXPECT_TRUE(e->get("value").isNil());
    EXPECT_EQ(e->sub("child")->length(), 0u);
  }
  EXPECT_EQ(kids->get(1).table()->sub("properties")->str("x"), "1");
  EXPECT_EQ(kids->get(2).table()->sub("properties")->str("x"), "2");
  // The named references give "<" and ">", the decimal 65 gives "A" and the hexadecimal 42 gives
  // "B".
  EXPECT_EQ(kids->get(3).table()->str("value"), "a <b> AB");

  // A pair needs its "=" directly between name and quote, so bad, with spaces around it, is passed
  // over. Of c-d only the d next to the "=" is the name, and e is left out because its quote never
  // closes.
  auto args = xml::parseArgs(R"(a="&lt;" b='x"y' bad = "no" c-d="3" e="open)");
  EXPECT_EQ(args->str("a"), "<");
  EXPECT_EQ(args->str("b"), "x\"y");
  EXPECT_TRUE(args->get("bad").isNil());
  EXPECT_EQ(args->str("d"), "3");
  EXPECT_TRUE(args->get("e").isNil());

  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {{"</a>", "XmlParser: nothing to close with a"},
             {"<a><b></a>", "XmlParser: trying to close b with a"},
             {"<a><b/>", "XmlParser: unclosed a"}};
  for (auto& b : bad) {
    try {
      xml::parseXMLTest(b.text);
      // Reached only when the parser did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << b.text;
    } catch (const xml::ParseError& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  EXPECT_THROW(xml::parseXMLTest(deep), xml::ParseError);
  // Text without an element is no error: the result is null, so a caller has to test for it
  // besides catching ParseError.
  EXPECT_FALSE(xml::parseXMLTest("just text"));
}

TEST(PexXml, EscapingBothWays) {
  // Long digit runs and references past U+10FFFF stay as written; nothing overflows.
  EXPECT_EQ(xml::fromXMLString("&#99999999999999999999999;&#x110000;&#xE9;&#233;"),
            "&#99999999999999999999999;&#x110000;\xE9\xE9");
  // A reference above 0xFF is written as UTF-8, here three bytes, while one up to 0xFF, such as
  // the E9 above, becomes a single byte.
  EXPECT_EQ(xml::fromXMLString("&#x263A;"), "\xE2\x98\xBA");
  // The text is decoded once: "&amp;" becomes "&", and the "lt;" behind it is not looked at again,
  // so the result is "&lt;" and not "<".
  EXPECT_EQ(xml::fromXMLString("&amp;lt; &quot;&apos;"), "&lt; \"'");
  // Besides the markup characters, control characters and bytes outside ASCII are escaped by their
  // hexadecimal value: the newline as A, the byte 1 as 1, the byte E9 as E9.
  EXPECT_EQ(xml::toXMLString("a<b>&\"c\"\n\x01\xE9 ok"), "a&lt;b&gt;&amp;&quot;c&quot;&#xA;&#x1;&#xE9; ok");
}

// The reader by name, as the kit's table offers it: a parse error is the call's error (nil and a
// diagnostic), never an exception out of the call.
TEST(PexXml, TheReaderByName) {
  zvtest::HeadlessApp app({.render = false});
  auto r = engine::require("mirn2/extras/pex").table()->sub("xml");
  ASSERT_TRUE(r);
  Value root = r->get("loadFile")(kDir + "fire.pex");
  ASSERT_TRUE(root.isTable());
  EXPECT_EQ(root.get("name"), Value("particleEmitterConfig"));
  EXPECT_GT(root.get("child").table()->length(), 10u);
  EXPECT_EQ(r->get("loadFile")(Value("fire.pex"), Value("ResourceDirectory")).isNil(), true) << "not at the root";

  // Child elements and text of one node are kept apart: "hi" is the value of a, and b is the first
  // entry of its child list.
  Value doc = r->get("parseXMLTest")("<a><b x='1'/>hi</a>");
  EXPECT_EQ(doc.get("value"), Value("hi"));
  EXPECT_EQ(doc.get("child").get(1).get("properties").get("x"), Value("1"));
  zvtest::LogCapture log;
  EXPECT_TRUE(r->get("parseXMLTest")("<a><b></a>").isNil());
  EXPECT_TRUE(log.has("XmlParser: trying to close b with a"));

  EXPECT_EQ(r->get("parseArgs")("k=\"&lt;v&gt;\" n='2'").get("k"), Value("<v>"));
  EXPECT_EQ(r->get("fromXMLString")("&#x41;&amp;"), Value("A&"));
  EXPECT_EQ(r->get("toXMLString")("<\"\n"), Value("&lt;&quot;&#xA;"));
}

// Long texts without a closing quote or ">" read as the short ones do (the reader makes one pass).
TEST(PexXml, LongUnclosedTextsReadLikeShortOnes) {
  std::string letters(80000, 'a');
  EXPECT_EQ(xml::parseArgs(letters)->count(), 0u);
  // No second double quote follows, so k is dropped. Reading has to go on behind its opening
  // quote, or the b at the very end would be lost with it.
  auto args = xml::parseArgs("k=\"" + letters + " b='1'");  // k's quote never closes
  EXPECT_EQ(args->count(), 1u);
  EXPECT_EQ(args->str("b"), "1");
  EXPECT_EQ(xml::parseArgs(letters + "=\"x\" b='y'")->str(letters), "x");

  std::string lts = "<r>";
  // None of these has a ">", so not one becomes a tag, and each could tempt a parser to search to
  // the end of the text again.
  for (int i = 0; i < 20000; ++i) lts += "<a";
  EXPECT_THROW(xml::parseXMLTest(lts), xml::ParseError);  // r never closes; the rest is its text
  // A "<" that starts no tag is text and is kept as it stands, all 100 of them.
  auto ok = xml::parseXMLTest("<r>" + std::string(100, '<') + " x</r>");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->str("value"), std::string(100, '<') + " x");
}
