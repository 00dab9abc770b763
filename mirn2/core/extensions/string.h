// String-library additions (module mirn2/core/extensions/string): splitting, trimming,
// truncation, URL coding, padding, and the word/field/record family.
// string.f of the script library is mirn::str::f here. Texts are byte strings; positions
// count bytes from 1, as in the script layer. Separators are patterns of engine/core/pattern.h.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace mirn::str {

using engine::TableRef;
using engine::Value;

// Absent (nil) gives ""; longer than maxLen: the first maxLen - #appendMe bytes, then
// appendMe. The cut never splits a UTF-8 character: it moves back to the character's start.
std::string truncate(const Value& str, double maxLen, std::string_view appendMe = "");
// Fields between matches of sep; one leading separator gives no field, a trailing one no
// trailing empty field. A separator that matches the empty text stops the scan (diagnostic):
// the rest is the last field.
TableRef split(std::string_view str, std::string_view sep);
std::string trim(std::string_view s);
std::string triml(std::string_view s);
std::string trimr(std::string_view s);
std::optional<std::string> url_encode(const std::optional<std::string>& str);
std::string url_encode(std::string_view str);
std::string url_decode(std::string_view str);
inline constexpr std::string_view kPadText = " ";
std::string lpad(std::string_view s, double len, std::string_view ch = kPadText);
std::string rpad(std::string_view s, double len, std::string_view ch = kPadText);
std::string clean(std::string_view str, bool debugEn = false);
std::string strip_Control_and_Extended_Codes(std::string_view str);
std::string first_upper(std::string_view str);
std::string comma_value(const Value& amount);
bool startswith(std::string_view s, std::string_view piece);
bool endswith(std::string_view s, std::string_view suffix);
inline bool startsWith(std::string_view s, std::string_view p) { return startswith(s, p); }
inline bool endsWith(std::string_view s, std::string_view p) { return endswith(s, p); }
// token is a pattern; both sides lower-cased.
bool containsToken(std::string_view line, std::string_view token);
// Fields split at single blanks; with startAt (a number or numeric text) only those from
// that position on.
TableRef getParts(std::string_view line, const Value& startAt = Value());
inline constexpr double kPairsStart = 2;
std::string extractRemainder(std::string_view line, double startAt = kPairsStart);
TableRef extractPairs(std::string_view line, double startAt = kPairsStart);
// Text before the start of the last match of sep; "" when sep does not occur. A separator
// that matches the empty text stops the scan (diagnostic).
std::string removeLast(std::string_view str, std::string_view sep);
TableRef toTable(std::string_view str);
std::string merge(const TableRef& list);
void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The by-name form's formatting: %d %i %u %c %o %x %X %e %E %f %g %G %a %A %s %q and %%, with
// flags, width and precision, each directive taking the next value (numbers for the numeric
// ones, any value's text for %s). A bad directive or a missing value is a diagnostic and ends
// the text there.
std::string formatValues(std::string_view fmt, const std::vector<Value>& values);
std::string spaces2underbars(std::string_view str);
std::string underbars2spaces(std::string_view str);

// Words (blank), fields (tab) and records (line feed); index counts from 1.
// Pieces count from 1; an end index of 0 runs to the last piece.
inline constexpr int kFirstPiece = 1;
inline constexpr int kToLastPiece = 0;
std::optional<std::string> getWord(std::string_view s, int index = kFirstPiece);
std::optional<std::string> getField(std::string_view s, int index = kFirstPiece);
std::optional<std::string> getRecord(std::string_view s, int index = kFirstPiece);
size_t getWordCount(std::string_view s);
size_t getFieldCount(std::string_view s);
size_t getRecordCount(std::string_view s);
// endIndex < 1 means the last piece.
std::string getWords(std::string_view s, int index = kFirstPiece, int endIndex = kToLastPiece);
std::string getFields(std::string_view s, int index = kFirstPiece, int endIndex = kToLastPiece);
std::string getRecords(std::string_view s, int index = kFirstPiece, int endIndex = kToLastPiece);
std::string setWord(std::string_view s, int index, std::string_view replacement);
std::string setField(std::string_view s, int index, std::string_view replacement);
std::string setRecord(std::string_view s, int index, std::string_view replacement);

// Installs lpad and rpad in the string library (the load measurement needs them early).
void installPadding();

}  // namespace mirn::str
