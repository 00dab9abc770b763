// Engine configuration, app metadata and the service settings.
#include "config.h"

#include <openssl/evp.h>

#include <vector>

#include "engine/platform/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"

namespace zv::config {

namespace {

// Merges the defaults, a JSON file and environment variables into one Settings object and answers
// the app's configuration queries. read() does the merging and current() keeps the result in a
// function-local static, so the first call to settings(), baseURL() or metadata() triggers the
// file read. reloadSettings() later replaces that value in place. content() depends on no setting,
// and the "config" module is a table built from content() and metadata().
std::string withSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

Settings read() {
  Settings s;
  std::string clientId, clientSecret;
  // The text settings by their file key and environment variable; testAccounts differs (a list
  // in the file, JSON text in the environment) and is read on its own.
  struct Field {
    const char* key;
    const char* env;
    std::string* into;
  };
  const Field fields[] = {
      {"sandboxURL", "ZORVEL_SANDBOX_URL", &s.sandboxURL},
      {"productionURL", "ZORVEL_PRODUCTION_URL", &s.productionURL},
      {"baseURL", "ZORVEL_BASE_URL", &s.baseURL},
      {"clientCredential", "ZORVEL_CLIENT_CREDENTIAL", &s.clientCredential},
      {"clientId", "ZORVEL_CLIENT_ID", &clientId},
      {"clientSecret", "ZORVEL_CLIENT_SECRET", &clientSecret},
      {"caFile", "ZORVEL_CA_FILE", &s.caFile},
      {"packageId", "ZORVEL_PACKAGE_ID", &s.packageId},
      {"buildNumber", "ZORVEL_BUILD_NUMBER", &s.buildNumber},
  };

  std::string file;
  // A variable that is set but empty counts as unset, so the documents directory is used then too.
  if (!engine::getEnv("ZORVEL_SETTINGS", file) || file.empty())
    file = engine::pathFor("zorvelia-settings.json", engine::Dir::Documents);
  if (auto text = engine::readFile(file)) {
    engine::Value v = engine::json::decode(*text);
    if (v.isTable()) {
      auto& t = *v.table();
      // A field of the wrong type is logged and the earlier value stays: "buildNumber": 7 leaves
      // "1" in place. An empty string is still a string, so the file can blank out a default.
      auto take = [&](const char* key, std::string& into) {
        engine::Value f = t.get(key);
        if (f.isString())
          into = f.asString();
        else if (!f.isNil())
          engine::logLine(std::string("config: settings field '") + key + "' is not text; ignored");
      };
      for (const Field& f : fields) take(f.key, *f.into);
      engine::Value accounts = t.get("testAccounts");
      // The list is turned back into JSON text so that both sources leave the same form in
      // testAccounts.
      if (accounts.isTable()) s.testAccounts = engine::json::encode(accounts);
    } else {
      engine::logLine("config: settings file " + file + " is not a JSON object; using the defaults");
    }
  }

  auto env = [](const char* name, std::string& into) {
    std::string v;
    // Unlike the file, an empty variable changes nothing here, so the environment cannot blank out
    // a value.
    if (engine::getEnv(name, v) && !v.empty()) into = v;
  };
  // Must run after the file is read, because the last write wins.
  for (const Field& f : fields) env(f.env, *f.into);
  env("ZORVEL_TEST_ACCOUNTS", s.testAccounts);

  // Runs once both layers are in, so the id may come from the file and the secret from the
  // environment. A ready-made clientCredential from either source beats the pair, even a pair set
  // in the environment.
  if (s.clientCredential.empty() && !clientId.empty()) s.clientCredential = basicCredential(clientId, clientSecret);
  // withSlash leaves an empty string empty, which baseURL() relies on to tell that no override is
  // set.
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

std::string basicCredential(const std::string& id, const std::string& secret) {
  const std::string bytes = id + ":" + secret;
  // Base64 writes 4 characters for each started group of 3 bytes, and EVP_EncodeBlock adds a
  // terminating NUL. For "a:b", 3 bytes give 4 characters and a 5-byte buffer; the returned count
  // leaves out the NUL.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int n =
      EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), n > 0 ? n : 0);
}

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
  // Assigns into the same object, so references handed out by settings() stay valid but show the
  // new values.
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
  // The table holds the values as they are when this function runs; a later reloadSettings() does
  // not alter a table already built.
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
