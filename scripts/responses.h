// The status test shared by the service client and the download handler: a completion is an
// error when its HTTP status is above 300 (module scripts/responses).
#pragma once
#include "engine/core/value.h"

namespace zv::responses {

struct CodeCheck {
  bool isError = false;
  double status = 0;
};

// status is the completion's `status` as a number (-1 when it has none). With debugEn and an
// error, prints the status, the URL (without its query) and the body.
CodeCheck checkCode(const engine::TableRef& completion, bool debugEn = false);

// The module table: {checkCode = function(completion, debugEn) -> isError, status}; the dynamic
// form returns the two results as a list {isError, status}.
engine::TableRef moduleTable();

}  // namespace zv::responses
