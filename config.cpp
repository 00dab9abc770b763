// Engine configuration, app metadata and the service settings.
#include "config.h"

#include <openssl/evp.h>

#include <vector>

#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/modules.h"

namespace zv::config {

namespace {

std::string base64(const std::string& bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int n =
      EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), n > 0 ? n : 0);
}

std::string withSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

Settings read() {
  Settings s;
  std::string clientId, clientSecret;

  std::string file;
  if (!engine::getEnv("ZORVEL_SETTINGS", file) || file.empty())
    file = engine::pathFor("zorvelia-settings.json", engine::Dir::Documents);
  if (auto text = engine::readFile(file)) {
    engine::Value v = engine::json::decode(*text);
    if (v.isTable()) {
      auto& t = *v.table();
      auto take = [&](const char* key, std::string& into) {
        engine::Value f = t.get(key);
        if (f.isString())
          into = f.asString();
        else if (!f.isNil())
          engine::logLine(std::string("config: settings field '") + key + "' is not text; ignored");
      };
      take("sandboxURL", s.sandboxURL);
      take("productionURL", s.productionURL);
      take("baseURL", s.baseURL);
      take("clientCredential", s.clientCredential);
      take("clientId", clientId);
      take("clientSecret", clientSecret);
      take("caFile", s.caFile);
      take("packageId", s.packageId);
      take("buildNumber", s.buildNumber);
      engine::Value accounts = t.get("testAccounts");
      if (accounts.isTable()) s.testAccounts = engine::json::encode(accounts);
    } else {
      engine::logLine("config: settings file " + file + " is not a JSON object; using the defaults");
    }
  }

  auto env = [](const char* name, std::string& into) {
    std::string v;
    if (engine::getEnv(name, v) && !v.empty()) into = v;
  };
  env("ZORVEL_SANDBOX_URL", s.sandboxURL);
  env("ZORVEL_PRODUCTION_URL", s.productionURL);
  env("ZORVEL_BASE_URL", s.baseURL);
  env("ZORVEL_CLIENT_CREDENTIAL", s.clientCredential);
  env("ZORVEL_CLIENT_ID", clientId);
  env("ZORVEL_CLIENT_SECRET", clientSecret);
  env("ZORVEL_CA_FILE", s.caFile);
  env("ZORVEL_PACKAGE_ID", s.packageId);
  env("ZORVEL_BUILD_NUMBER", s.buildNumber);
  env("ZORVEL_TEST_ACCOUNTS", s.testAccounts);

  if (s.clientCredential.empty() && !clientId.empty()) s.clientCredential = base64(clientId + ":" + clientSecret);
  s.sandboxURL = withSlash(s.sandboxURL);
  s.productionURL = withSlash(s.productionURL);
  s.baseURL = withSlash(s.baseURL);
  return s;
}

Settings& current() {
  static Settings s = read();
  return s;
}

}  // namespace

engine::ContentConfig content() {
  engine::ContentConfig c;
  c.width = 640;
  c.height = 960;
  c.scale = "letterbox";
  c.fps = 30;
  c.imageSuffix = "@2x";
  c.imageSuffixScale = 2;
  return c;
}

const Settings& settings() { return current(); }

const Settings& reloadSettings() {
  current() = read();
  return current();
}

std::string baseURL(bool productionMode) {
  const Settings& s = settings();
  if (!s.baseURL.empty()) return s.baseURL;
  return productionMode ? s.productionURL : s.sandboxURL;
}

Metadata metadata() {
  Metadata m;
  m.packageId = settings().packageId;
  m.buildNumber = settings().buildNumber;
  return m;
}

namespace {
// The engine reads the configuration through the C++ functions above; the module value only
// lets the load order show it.
const bool registered = engine::registerModule("config", [] {
  auto c = content();
  auto m = metadata();
  return engine::Value(engine::Table::make({
      {"content", engine::Table::make({{"width", c.width},
                                       {"height", c.height},
                                       {"scale", c.scale},
                                       {"fps", c.fps},
                                       {"imageSuffix", c.imageSuffix},
                                       {"imageSuffixScale", c.imageSuffixScale}})},
      {"application", engine::Table::make({{"name", m.appName},
                                           {"version", m.version},
                                           {"mode", m.mode},
                                           {"packageId", m.packageId},
                                           {"buildNumber", m.buildNumber}})},
  }));
});
}  // namespace

}  // namespace zv::config
