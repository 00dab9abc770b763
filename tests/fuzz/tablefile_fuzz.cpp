// JSON table files: loading any file content, saving what loaded, loading that again.
#include "engine/platform/files.h"
#include "engine/core/json.h"
#include "fuzz_support.h"
#include "mirn2/core/extensions/table.h"

// Writes the fuzz input to in.json, loads it, saves the resulting table and loads that copy back.
// Input that does not load as a table ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::setUpEngine();
  namespace tbl = mirn::tbl;
  engine::writeFileAtomic(engine::pathFor("in.json"), std::string(zvfuzz::bytes(data, size)));
  engine::Value v = tbl::load("in.json");
  if (!v.isTable()) return 0;
  zvfuzz::require(tbl::save(v, "out.json"), "a loaded table saves");
  engine::Value back = tbl::load("out.json");
  zvfuzz::require(back.isTable(), "a saved table loads");
  // Compares two reads of out.json as encoded text, not the copy with v, so only repeatable
  // reading is required.
  zvfuzz::require(engine::json::encode(back) == engine::json::encode(tbl::load("out.json")), "loads agree");
  tbl::prettySave(v, "pretty.json");
  tbl::stripSave(v, "strip.json");
  (void)tbl::load("pretty.json");
  (void)tbl::deepCopy(v.table());
  return 0;
}
