// The particle loaders' XML reader: a tag scanner over the text with a stack of open nodes.
#include "mirn2/extras/pexXml.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/io.h"

namespace mirn::pex::xml {

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

constexpr size_t kMaxDepth = 256;

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isPunct(unsigned char c) { return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126); }
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool allSpace(std::string_view s) {
  for (char c : s)
    if (!isSpace(c)) return false;
  return true;
}

// References up to 255 give that byte (what toXMLString writes for a byte); above, UTF-8.
void appendCodePoint(std::string& out, unsigned long cp) {
  if (cp < 256) out += static_cast<char>(cp);
  else engine::appendUtf8(out, static_cast<uint32_t>(cp));
}

// One pass replacing "&#x<hex>;" (hex) or "&#<digits>;" (decimal). Runs of digits of any
// length are read with a ceiling, so they never overflow.
std::string replaceReferences(std::string_view s, bool hex) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  const std::string_view open = hex ? "&#x" : "&#";
  while (i < s.size()) {
    if (s.compare(i, open.size(), open) == 0) {
      size_t j = i + open.size();
      unsigned long cp = 0;
      bool tooBig = false;
      size_t start = j;
      while (j < s.size() && (hex ? hexDigit(s[j]) >= 0 : (s[j] >= '0' && s[j] <= '9'))) {
        int d = hex ? hexDigit(s[j]) : s[j] - '0';
        if (!tooBig) {
          cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
          if (cp > 0x10FFFF) tooBig = true;
        }
        ++j;
      }
      if (j > start && j < s.size() && s[j] == ';' && !tooBig) {
        appendCodePoint(out, cp);
        i = j + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  size_t i = 0;
  for (size_t j; (j = s.find(from, i)) != std::string::npos; i = j + from.size()) {
    out.append(s, i, j - i);
    out.append(to);
  }
  out.append(s, i, std::string::npos);
  s.swap(out);
}

TableRef newNode(std::string name, std::string_view args) {
  auto n = Table::make();
  n->set("name", Value(std::move(name)));
  n->set("properties", Value(parseArgs(args)));
  n->set("child", Value(Table::make()));
  return n;
}

void addText(const TableRef& node, std::string_view text) {
  if (allSpace(text)) return;
  std::string v = node->str("value") + fromXMLString(text);
  node->set("value", Value(std::move(v)));
}

void addChild(const TableRef& parent, const TableRef& child) { parent->sub("child")->push(Value(child)); }

}  // namespace

std::string fromXMLString(std::string_view s) {
  std::string v = replaceReferences(replaceReferences(s, true), false);
  replaceAll(v, "&quot;", "\"");
  replaceAll(v, "&apos;", "'");
  replaceAll(v, "&gt;", ">");
  replaceAll(v, "&lt;", "<");
  replaceAll(v, "&amp;", "&");
  return v;
}

std::string toXMLString(std::string_view s) {
  std::string v(s);
  replaceAll(v, "&", "&amp;");
  replaceAll(v, "<", "&lt;");
  replaceAll(v, ">", "&gt;");
  replaceAll(v, "\"", "&quot;");
  std::string out;
  for (unsigned char c : v) {
    if (isAlnum(static_cast<char>(c)) || isPunct(c) || c == '\t' || c == ' ') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "&#x%X;", c);
      out += buf;
    }
  }
  return out;
}

TableRef parseArgs(std::string_view s) {
  auto t = Table::make();
  // One pass. A run of letters and digits that is not a name="value" pair is skipped whole: a
  // later start inside it would meet the same character after it. Once a quote has no closing
  // one after some point, none after a later point has either, so each quote is searched for
  // past the end of the text at most once.
  size_t noCloser[2] = {std::string_view::npos, std::string_view::npos};  // '"', '\''
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && isAlnum(s[j])) ++j;
    if (j == i) {
      ++i;
      continue;
    }
    if (j + 1 < s.size() && s[j] == '=' && (s[j + 1] == '"' || s[j + 1] == '\'')) {
      char q = s[j + 1];
      size_t& none = noCloser[q == '"' ? 0 : 1];
      size_t end = none != std::string_view::npos && j + 2 >= none ? std::string_view::npos : s.find(q, j + 2);
      if (end != std::string_view::npos) {
        t->set(std::string(s.substr(i, j - i)), Value(fromXMLString(s.substr(j + 2, end - j - 2))));
        i = end + 1;
        continue;
      }
      if (none == std::string_view::npos || j + 2 < none) none = j + 2;
    }
    i = j;
  }
  return t;
}

TableRef parseXMLTest(std::string_view s) {
  std::vector<TableRef> stack;
  auto top = Table::make();  // the hidden root
  top->set("child", Value(Table::make()));
  stack.push_back(top);
  size_t i = 0;  // where the text after the previous tag starts
  size_t scan = 0;
  for (;;) {
    // The next "<" that starts a tag: an optional "/", then a name of letters, digits, colons.
    size_t lt = s.find('<', scan);
    if (lt == std::string_view::npos) break;
    size_t p = lt + 1;
    bool closing = p < s.size() && s[p] == '/';
    if (closing) ++p;
    size_t nameStart = p;
    while (p < s.size() && (isAlnum(s[p]) || s[p] == ':')) ++p;
    size_t gt = std::string_view::npos;
    if (p > nameStart) {
      gt = s.find('>', p);
      if (gt == std::string_view::npos) break;  // no ">" from here on, so no tag follows either
    }
    if (gt == std::string_view::npos) {
      scan = lt + 1;
      continue;
    }
    std::string name(s.substr(nameStart, p - nameStart));
    bool empty = gt > p && s[gt - 1] == '/';
    std::string_view args = s.substr(p, gt - p - (empty ? 1 : 0));
    addText(stack.back(), s.substr(i, lt - i));
    if (empty) {
      addChild(stack.back(), newNode(name, args));
    } else if (!closing) {
      // Nodes hang from each other by reference; a chain thousands deep would exhaust the
      // stack when it is freed, so depth has a ceiling no emitter file comes near.
      if (stack.size() > kMaxDepth) throw ParseError("XmlParser: nested deeper than " + std::to_string(kMaxDepth));
      stack.push_back(newNode(name, args));
    } else {
      if (stack.size() <= 1) throw ParseError("XmlParser: nothing to close with " + name);
      TableRef node = stack.back();
      std::string open = node->str("name");
      if (open != name) throw ParseError("XmlParser: trying to close " + open + " with " + name);
      stack.pop_back();
      addChild(stack.back(), node);
    }
    i = scan = gt + 1;
  }
  if (i < s.size()) addText(stack.back(), s.substr(i));
  if (stack.size() > 1) throw ParseError("XmlParser: unclosed " + stack.back()->str("name"));
  Value first = top->sub("child")->get(1);
  return first.table();
}

TableRef loadFile(const std::string& fileName, engine::Dir dir) {
  if (!engine::nameStaysInside(fileName)) {
    engine::logLine("XmlParser: refused the file name '" + fileName + "': it leaves its folder");
    return nullptr;
  }
  std::string path = engine::pathFor(fileName, dir);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    engine::logLine(path + ": " + std::strerror(errno));
    return nullptr;
  }
  std::string text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return parseXMLTest(text);
}

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      // Resources are the base folder by default, as for the typed face.
      {"loadFile", bind::fn([](const std::string& fileName, const Value& base) {
         return loadFile(fileName, mirn::io::dirFromValue(base, engine::Dir::Resource));
       })},
      {"parseXMLTest", bind::fn(parseXMLTest)},
      {"parseArgs", bind::fn(parseArgs)},
      {"fromXMLString", bind::fn(fromXMLString)},
      {"toXMLString", bind::fn(toXMLString)},
  });
  return t;
}

}  // namespace mirn::pex::xml
