/*
 * Finds an update in one call and installs it in a later one. check() files the manifest it got
 * under a fresh id in offers_, and download_and_install() takes only that id, so a check has to
 * come first and the address and version come from the stored manifest. An install then runs in a
 * fixed order: download, signature, signed platform and version, bundle swap; the package file is
 * removed on success and on failure. mutex_ guards the map of offers, while installing_ keeps a
 * second install out.
 */
#include "updater.h"

#include "bundle_swap.h"
#include "common/log.h"
#include "common/uuid.h"
#include "host_build_settings.h"
#include "platform/private_temp_dir.h"
#include "platform/release_info.h"
#include "shell/installation_layout.h"
#include "signed_version.h"

#include <stdexcept>

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;

// Clears a flag when the install ends, however it ends.
class InstallSlot {
 public:
  // exchange sets the flag and reads its old value in one step, so of two racing callers just one
  // sees false. When this throws, the destructor does not run, and the flag of the install in
  // progress stays set.
  explicit InstallSlot(std::atomic<bool>& flag) : flag_(flag) {
    if (flag_.exchange(true)) throw std::runtime_error("An update is already being installed");
  }
  ~InstallSlot() { flag_.store(false); }
  InstallSlot(const InstallSlot&) = delete;
  InstallSlot& operator=(const InstallSlot&) = delete;

 private:
  std::atomic<bool>& flag_;
};

// Takes the error_code overload so that a failed removal cannot throw and replace the error being
// reported.
void remove_file_quietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

// X/Sorvane.app when the program is X/Sorvane.app/bin/sorvane.
std::optional<fs::path> bundle_of(const fs::path& executable) {
  if (executable.empty()) return std::nullopt;
  const fs::path bundle = executable.parent_path().parent_path();
  // Rebuilding the full path also refuses another program inside the bundle:
  // X/Sorvane.app/lib/sorvane has the right grandparent but is not the bundle's executable.
  if (bundle.filename() != shell::kBundleName || bundle / shell::kBundleExecutable != executable) return std::nullopt;
  return bundle;
}

}  // namespace

Updater::Updater(UpdaterSettings settings, shell::HttpClient client)
    : settings_(std::move(settings)), client_(std::move(client)) {
  if (settings_.arch.empty()) settings_.arch = machine_architecture();
}

// std::invalid_argument is not a std::runtime_error, so without this translation it would slip
// past the handler in has_usable_key() and break what the header promises.
MinisignPublicKey Updater::configured_key() const {
  try {
    return parse_configured_public_key(settings_.public_key);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string("No usable update key is configured: ") + e.what());
  }
}

bool Updater::has_usable_key() const {
  try {
    configured_key();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::optional<UpdateOffer> Updater::check() {
  // A build without a usable key could never install what it finds.
  configured_key();
  const std::string url =
      fill_update_endpoint(settings_.endpoint, settings_.target, settings_.arch, settings_.current_version);
  auto manifest = check_for_update(client_, url, settings_.current_version);
  if (!manifest) return std::nullopt;
  UpdateOffer offer{common::new_uuid_v4(), manifest->version, manifest->pub_date, manifest->notes};
  // Locked only after the request has ended, so a slow endpoint does not hold up an install
  // looking for its offer. Offers stay in the map, so a failed install can be tried again with the
  // same id.
  std::lock_guard lock(mutex_);
  offers_[offer.id] = std::move(*manifest);
  return offer;
}

void Updater::download_and_install(const std::string& id, const DownloadEvents& events) {
  UpdateManifest manifest;
  {
    std::lock_guard lock(mutex_);
    const auto found = offers_.find(id);
    if (found == offers_.end()) throw std::runtime_error("Unknown update; check for updates again");
    // A copy, so the lock is not held during the download and check() can add offers meanwhile.
    manifest = found->second;
  }
  if (!settings_.bundle) {
    throw std::runtime_error("Sorvane is not running from an installed Sorvane.app, so it cannot replace itself");
  }
  const MinisignPublicKey key = configured_key();
  // Declared outside the try block: the flag stays set until the package has been removed on
  // either path.
  InstallSlot slot(installing_);
  const fs::path download_dir =
      settings_.download_dir.empty() ? platform::private_temp_dir() : settings_.download_dir;
  // A new UUID for each attempt, because download_update() needs a target that does not exist yet.
  const fs::path package = download_dir / ("sorvane-update-" + common::new_uuid_v4() + ".tar.gz");
  try {
    // The events cover the transfer alone. An install can still fail after `finished` was
    // reported.
    download_update(client_, manifest.url, package, events, settings_.download_limits);
    std::string trusted;
    try {
      trusted = verify_minisign(package, manifest.signature, key);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(std::string("The update's signature does not verify: ") + e.what());
    }
    // The manifest is not signed: what the signature names decides.
    const SignedRelease release = read_trusted_comment(trusted);
    check_signed_platform(release, settings_.target, settings_.arch);
    check_signed_version(release.version, manifest.version, settings_.current_version);
    log::logger(log::kShell)->info("Update {} verified ({})", release.version, trusted);
    // The unpacked folder is compared with the signed version, not with the manifest's.
    replace_bundle_with_package(*settings_.bundle, package, [&](const fs::path& unpacked) {
      check_release_file_version(unpacked, release.version);
    });
  } catch (const std::exception& e) {
    remove_file_quietly(package);
    log::logger(log::kShell)->error("Update {} not installed: {}", manifest.version, e.what());
    throw;
  }
  remove_file_quietly(package);
  log::logger(log::kShell)->info("Update {} installed into {}", manifest.version, settings_.bundle->string());
}

UpdaterSettings updater_settings_of_this_build() {
  UpdaterSettings settings;
  // A packaged folder names the endpoint and key its release trusts; the
  // build settings stand in for a program run from the build folder.
  const auto& release = platform::this_release();
  // Endpoint and key fall back separately: a release that names just an endpoint is still checked
  // with the build's key.
  settings.endpoint = release && release->update_endpoint ? *release->update_endpoint
                                                          : std::string(build::kUpdateEndpoint);
  settings.public_key = release && release->update_public_key ? *release->update_public_key
                                                              : std::string(build::kUpdatePublicKey);
  settings.current_version = std::string(platform::app_version());
  settings.bundle = bundle_of(shell::this_process_installation_layout().executable);
  return settings;
}

}  // namespace sorvane::host
