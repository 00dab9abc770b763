// The small XML reader of the particle loaders (module mirn2/extras/pex): tags found one after
// another by a pattern, attributes as name="value" pairs, text and attribute values unescaped.
// It is not a general XML parser: declarations and comments read as text of the element open
// where they stand, and every failure is one of three messages.
//
//   TableRef root = mirn::pex::xml::parseXMLTest("<a><b x='1'/></a>");
//   root->sub("child")->sub(...)           // nodes: {name, value, properties, child}
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::pex::xml {

// Raised by parseXMLTest: "XmlParser: nothing to close with b", "XmlParser: trying to close a
// with b", "XmlParser: unclosed a", and "XmlParser: nested deeper than 256" for elements open
// more than 256 deep.
struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The root element's node, or nullptr when the text holds no element. Throws ParseError.
engine::TableRef parseXMLTest(std::string_view text);
// The attributes of an attribute text: name (letters and digits) = a value in matching quotes.
engine::TableRef parseArgs(std::string_view s);
// Character references (hexadecimal, then decimal), then &quot; &apos; &gt; &lt; &amp;.
// References beyond U+10FFFF stay as written; up to 255 they give that byte, above it UTF-8.
std::string fromXMLString(std::string_view s);
// &, <, > and the double quote as entities; bytes that are neither letters, digits,
// punctuation, tab nor space as "&#xHH;".
std::string toXMLString(std::string_view s);
// Reads and parses a file; nullptr (and the system's error text printed) when it cannot be
// opened, or when its name leaves its folder. Throws ParseError like parseXMLTest.
engine::TableRef loadFile(const std::string& fileName, engine::Dir dir = engine::Dir::Resource);

// The reader's table (`xml` of the pex table): loadFile, parseXMLTest, parseArgs, fromXMLString
// and toXMLString by name. A parse error is raised as the call's error (nil and a diagnostic).
engine::TableRef moduleTable();

}  // namespace mirn::pex::xml
