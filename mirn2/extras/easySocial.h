// Store rating links (module "mirn2/extras/easySocial", kit field `social`): rate() opens the
// app's page in the store of the platform it runs on.
//
//   mirn::social::rate(Table::make({{"id", "com.example.game"}}));   // false on a desktop
//
// Each store's link prefix (its scheme and host for app pages) is a setting: setStorePrefix,
// or the environment variables MIRN_STORE_PREFIX_AMAZON, _ANDROID, _IOS and _TVOS. By default
// they are local store links, which the engine shows as a store page of its own.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::social {

enum class Store { Amazon, Android, iOS, AppleTV };

std::string storePrefix(Store s);
void setStorePrefix(Store s, const std::string& prefix);
// The link for a store (the prefix, then the store's path and query).
std::string storeLink(Store s, const std::string& id, const std::string& appName, bool preProcessed);

// params: id (""), appName (""), preProcessed, debugEn. True when a store applies.
bool rate(const engine::TableRef& params);

}  // namespace mirn::social
