// Named settings files (module mirn2/extras/persist): each file is one record table cached
// for the run, read at first use and written back whole a short time after each change, and
// at once when the app is suspended or exits. A large record's text is made a few
// milliseconds a frame and its file written by a worker thread, so saving it stalls no frame;
// saves of one file land in the order they were made, and suspend and exit wait for them all.
//
// A record holds its fields plus `defaults` (field name to default value). Records are kept
// per directory and file name, so "settings.json" in the documents folder and in the
// temporary folder are two records with two saves of their own.
#pragma once
#include <string>

#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::persist {

using engine::Dir;
using engine::TableRef;
using engine::Value;

// The field's value; when the field is nil its default is copied into it first (no save).
// Numbers, and texts that read whole as a number, come back as numbers; anything else as it
// is (tables live).
Value get(const std::string& fileName, const Value& fieldName, Dir base = Dir::Documents);
// Stores the value (nil removes it, so the default shows again) and schedules the save.
void set(const std::string& fileName, const Value& fieldName, Value value, Dir base = Dir::Documents);
// Stores the field's default; the field's own value is left alone. Schedules the save.
void setDefault(const std::string& fileName, const Value& fieldName, Value value, Dir base = Dir::Documents);
// Replaces the record by an empty one without reading the file; schedules the save.
TableRef reset(const std::string& fileName, Dir base = Dir::Documents);
// The whole record, live.
TableRef getRaw(const std::string& fileName, Dir base = Dir::Documents);
// Delay of saves scheduled from now on; anything that is not a number above 0 gives 15.
void setSaveDelay(const Value& delay);
// From now on files go through the encoded pair (table secure_load / secure_save).
void setSecure();

// The current save delay in milliseconds.
double saveDelay();
// Number of saves not on disk yet: waiting for their timer, being made into text or being
// written.
size_t pendingSaves();

}  // namespace mirn::persist
