// JSON text to and from Value. Tables whose entries are exactly the list 1..n (and the empty
// table) become arrays; other tables objects, with number keys written as their text and
// members in the table's own order. Decoding keeps member order; object keys stay texts.
#pragma once
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace engine::json {

// What writing changed of the values: keys that are neither text nor number have no JSON form
// and are left out; bytes of a text that are not UTF-8 are written as U+FFFD.
struct Changes {
  size_t droppedKeys = 0;     // pairs left out for their key
  size_t replacedTexts = 0;   // texts (values or keys) written with U+FFFD for bad bytes
};

// The JSON text; "" with a diagnostic when v holds a table cycle or nests too deep.
// Functions and display objects are written as null; non-finite numbers too. changes, when
// given, receives what the text could not hold as it was.
std::string encode(const Value& v, bool indent = false, Changes* changes = nullptr);
// The value; nil with a diagnostic when the text is not JSON (or nests too deep).
Value decode(const std::string& text);
// The same without the diagnostic line: the reason goes to error instead. Safe on any thread
// (it touches nothing shared), so a worker can decode a large text off the loop.
Value decode(const std::string& text, std::string* error);

// Writes the same text as encode, a part at a time, so a large table can be written over
// several frames. Each table is read when the writer reaches it: one changed in between is
// written as it stands then. Failures give the same diagnostic as encode.
class Encoder {
 public:
  explicit Encoder(const Value& v, bool indent = false);
  ~Encoder();
  Encoder(Encoder&&) noexcept;
  Encoder& operator=(Encoder&&) noexcept;

  // Writes for about budgetMs (at least a few hundred values); true once the text is complete
  // or the writing failed.
  bool run(double budgetMs = INFINITY);
  bool finished() const { return finished_; }
  bool failed() const;
  // What the text written so far could not hold as it was.
  const Changes& changes() const;
  // The text written so far in pieces of about a megabyte (the last one shorter), each handed
  // out once; nothing after a failure. Before the end only whole pieces are handed out.
  std::vector<std::string> takePieces();
  // What takePieces hands out, as one text ("" after a failure).
  std::string takeText();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool finished_ = false;
};

}  // namespace engine::json
