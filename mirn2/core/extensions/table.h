// Table-library additions (module mirn2/core/extensions/table): copies, counts, picks, debug
// text forms, and JSON table files (one table as JSON text in a named file of an app folder).
// table.f of the script library is mirn::tbl::f here.
#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/platform/files.h"
#include "engine/core/value.h"
#include "mirn2/core/extensions/io.h"  // io::dirFromValue for base-folder values

namespace mirn::tbl {

using engine::Dir;
using engine::TableRef;
using engine::Value;

// ---- JSON table files ----
// Writes the JSON text of t (atomically: a failed write keeps the earlier file). False when
// the name gives no path, climbs out of its folder, t cannot be encoded, or the write fails;
// false too (with a diagnostic) when the file was written without pairs whose key is neither
// text nor number, which JSON cannot hold. A text that is not UTF-8 is written with U+FFFD
// for its bad bytes, with a diagnostic.
bool save(const Value& t, const std::string& fileName, Dir base = Dir::Documents);
bool prettySave(const Value& t, const std::string& fileName, Dir base = Dir::Documents);
bool stripSave(const Value& t, const std::string& fileName, Dir base = Dir::Documents);
// The decoded content; nil when there is no such file, the name climbs out of its folder, or
// the text is not JSON.
Value load(const std::string& fileName, Dir base = Dir::Documents);
// Encoded files through the substitution encoder (module mirn2/extras/security, when loaded):
// false / nil when the encoder has no key text.
bool secure_save(const Value& t, const std::string& fileName, Dir base = Dir::Documents);
Value secure_load(const std::string& fileName, Dir base = Dir::Documents, const Value& keyString = Value());

// ---- copies and sets ----
TableRef shallowCopy(const TableRef& src, TableRef dst = nullptr);
// Tables held more than once (or holding themselves) are copied once and shared the same
// way in the copy, so a cycle ends.
TableRef deepCopy(const TableRef& src, TableRef dst = nullptr);
TableRef shallowStripCopy(const TableRef& src, TableRef dst = nullptr);
TableRef deepStripCopy(const TableRef& src, TableRef dst = nullptr);
TableRef combineUnique(const std::vector<TableRef>& tables);
TableRef combineUnique_i(const std::vector<TableRef>& tables);

// ---- counting and picking ----
size_t count(const TableRef& t);
size_t count_r(const TableRef& t);
double maxIndex(const TableRef& t);
Value getRandom(const TableRef& t);
inline constexpr int kShuffleRounds = 1;
TableRef shuffle(const TableRef& t, int iter = kShuffleRounds);
// Each call rearranges list into its next permutation and returns it; nullptr when done.
std::function<TableRef()> permute_iter(const TableRef& list);
TableRef permute_table(const TableRef& list);
void removeByRef(const TableRef& list, const Value& obj);
// Numeric text keys are stored under their number at once; the text keys go 1 ms later.
void repairIndicies(const TableRef& t);
void forEach(const TableRef& t, const std::function<void(const Value& value, const Value& key)>& f);
void forEachi(const TableRef& list, const std::function<void(const Value& value, const Value& index)>& f);
// Nil for an empty list.
inline constexpr std::string_view kTokenSeparator = ",";
Value tokenize(const TableRef& list, const std::string& sep = std::string(kTokenSeparator));

// ---- text forms (debug output through engine::logLine) ----
inline constexpr double kDumpPadding = 30;
void dump(const TableRef& t, double padding = kDumpPadding, const std::optional<std::string>& marker = std::nullopt);
inline void dump(const TableRef& t, const std::string& marker) { dump(t, kDumpPadding, marker); }
std::string print_r(const Value& t);  // prints; returns ""
std::string xinspect(const Value& t);
std::string toString(const Value& t, bool flat = false);
// The lines toString joins (tables nested past 32 levels print as "...").
std::vector<std::string> toStringLines(const Value& t, bool flat = false);
// For the kit's table printers: false when t was printed already (one line, indent + "*" and its
// text form) or lies deeper than the printers go (indent + "..."); true when its entries follow.
inline constexpr size_t kMaxPrintDepth = 32;
bool printEntriesOf(const TableRef& t, const std::string& indent, std::unordered_set<const engine::Table*>& shown,
                    size_t depth, std::vector<std::string>& out);
// The table at t[name], made (and stored) when t holds none.
TableRef member(const TableRef& t, std::string_view name);
// Throws std::runtime_error("cannot serialize a <kind>") for functions and objects.
std::string serialize(const Value& o);

}  // namespace mirn::tbl
