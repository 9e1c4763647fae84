#pragma once
// The signed self-update: asks the configured endpoint for a newer version,
// downloads the package, verifies its minisign signature against the
// configured public key, and only then replaces the installed application
// folder. A package that does not verify is never unpacked, and one whose
// signature does not name this machine's system and architecture and the
// offered version (spelled the same), newer than the running one, is never
// installed.
#include "minisign_verifier.h"
#include "update_check.h"
#include "update_download.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sorvane::host {

struct UpdaterSettings {
  // The endpoint address with "{{target}}", "{{arch}}" and
  // "{{current_version}}" placeholders.
  std::string endpoint;
  // The Base64 text of the minisign public-key file every package must be
  // signed with.
  std::string public_key;
  std::string current_version;
  std::string target = "linux";
  std::string arch;  // empty: this machine's
  // The installed `Sorvane.app` to replace; none when the program does not
  // run from one (then an update can be found but not installed).
  std::optional<std::filesystem::path> bundle;
  // Where packages are downloaded; empty: the private temporary folder.
  std::filesystem::path download_dir;
  DownloadLimits download_limits;
};

// What the page learns about an offered update; `id` names it for the
// install.
struct UpdateOffer {
  std::string id;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
};

class Updater {
 public:
  Updater(UpdaterSettings settings, shell::HttpClient client);

  // Throws std::runtime_error with the cause.
  std::optional<UpdateOffer> check();

  // Downloads, verifies and installs the offer `id`. One install at a time.
  // Throws std::runtime_error with the cause; the installed folder is then
  // unchanged.
  void download_and_install(const std::string& id, const DownloadEvents& events);

  const UpdaterSettings& settings() const { return settings_; }

  // Whether a usable update key is configured. Without one nothing is
  // checked: the page is told so and asks no update host.
  bool has_usable_key() const;

 private:
  MinisignPublicKey configured_key() const;

  UpdaterSettings settings_;
  shell::HttpClient client_;
  std::mutex mutex_;
  std::map<std::string, UpdateManifest> offers_;
  std::atomic<bool> installing_{false};
};

// The settings of this build: the endpoint and key of the build settings,
// the running version, and the `Sorvane.app` this program runs from.
UpdaterSettings updater_settings_of_this_build();

}  // namespace sorvane::host
