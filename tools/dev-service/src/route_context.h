#pragma once
// What every route handler works with.
#include "demo_media.h"
#include "object_store.h"
#include "state_store.h"
#include "url_signer.h"

#include <filesystem>
#include <functional>
#include <string>

namespace sorvane::devservice {

struct ServiceSettings {
  std::string http_base_url;   // filled once the listeners are bound
  std::string https_base_url;
  std::string control_secret;
  std::string demo_email;
  std::string demo_password;
  std::string invite_code;
  std::filesystem::path data_dir;  // published updates live in its `updates/`
};

struct RouteContext {
  StateStore& store;
  ObjectStore& objects;
  const UrlSigner& signer;
  DemoMedia& media;
  const ServiceSettings& settings;
  // Back to the demo data, scripts and log cleared, stalls released.
  std::function<void()> reset;
};

}  // namespace sorvane::devservice
