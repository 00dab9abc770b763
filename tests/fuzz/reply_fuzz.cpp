// The service client's reply handling: the first byte picks the completion's status (or a
// network failure), the rest is the body. Every completion becomes one well-formed event.
#include "engine/core/value.h"
#include "fuzz_support.h"
#include "scripts/zorvelAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zvfuzz::setUpEngine();
  static const double statuses[] = {200, 201, 204, 300, 301, 400, 401, 403, 404, 500, 503, -1};
  double status = statuses[data[0] % std::size(statuses)];
  auto done = engine::Table::make({{"name", "networkRequest"}, {"status", status},
                                   {"response", std::string(zvfuzz::bytes(data + 1, size - 1))},
                                   {"isError", status < 0}, {"url", "http://127.0.0.1:9/api/public/v1/x"}});
  for (bool search : {false, true}) {
    engine::TableRef ev = zv::zorvelAPI::detail::replyEvent("http://127.0.0.1:9/api/public/v1/x", done, search);
    zvfuzz::require(ev && ev->get("success").isBool(), "an event says whether it succeeded");
    if (ev->flag("success")) zvfuzz::require(ev->sub("response") != nullptr, "a success carries its response");
  }
  return 0;
}
