// The app's engine configuration and metadata, and the service settings (base URLs, package
// identifier, client credential, CA file) that come from a settings file and the environment.
#pragma once
#include <string>

#include "engine/platform/system.h"

namespace zv::config {

// 640 by 960 content units, letterbox, 30 frames per second, "@2x" images at scale 2.
engine::ContentConfig content();

struct Metadata {
  std::string appName = "Zorvelia";
  std::string folderName = "zorvelia";  // the app's own folder under the per-user data roots
  std::string version = "1.24";
  std::string mode = "release";
  std::string packageId;    // setting
  std::string buildNumber;  // setting
};

// Settings are read in three layers, later ones winning: the defaults here; the JSON object in
// the settings file ($ZORVEL_SETTINGS, else "zorvelia-settings.json" in the documents
// directory; a missing file is fine); the environment variables named beside each field.
struct Settings {
  std::string sandboxURL = "https://sandbox.zorvel.example/";  // "sandboxURL", ZORVEL_SANDBOX_URL
  std::string productionURL = "https://api.zorvel.example/";   // "productionURL", ZORVEL_PRODUCTION_URL
  // "baseURL", ZORVEL_BASE_URL: when set, used in both modes (a local stand-in, a staging host).
  std::string baseURL;
  // The Base64 text sent after "Basic " in the token request: "clientCredential",
  // ZORVEL_CLIENT_CREDENTIAL, or else Base64 of id ":" secret from "clientId"/"clientSecret",
  // ZORVEL_CLIENT_ID/ZORVEL_CLIENT_SECRET. No default: a build carries no credential.
  std::string clientCredential;
  std::string caFile;                             // "caFile", ZORVEL_CA_FILE; empty: system CAs
  std::string packageId = "com.zorvel.zorvelia";  // "packageId", ZORVEL_PACKAGE_ID
  std::string buildNumber = "1";                  // "buildNumber", ZORVEL_BUILD_NUMBER
  // Credential-supply mode only: JSON list of {user, pass}; "testAccounts" (a list in the file)
  // or ZORVEL_TEST_ACCOUNTS (its JSON text).
  std::string testAccounts;
};

// The settings in force, read on first use.
const Settings& settings();
// Reads the three layers again (after the environment or the settings file changed).
const Settings& reloadSettings();
// The base URL for a mode, always ending in "/".
std::string baseURL(bool productionMode);
Metadata metadata();
// Base64 of id ":" secret: the text the token request sends after "Basic ".
std::string basicCredential(const std::string& id, const std::string& secret);

}  // namespace zv::config
