#include "signed_version.h"

#include "platform/release_info.h"
#include "shell/installation_layout.h"
#include "update_check.h"

#include <stdexcept>

#include <fmt/format.h>

namespace sorvane::host {
namespace {

constexpr std::string_view kCommentPrefix = "sorvane ";

// -1, 0 or 1 for two versions already known to be readable.
int compare_known_versions(std::string_view a, std::string_view b) {
  try {
    return compare_versions(a, b);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(fmt::format("The update is refused: {}", e.what()));
  }
}

}  // namespace

std::string version_in_trusted_comment(std::string_view comment) {
  std::string_view rest = comment;
  if (rest.substr(0, kCommentPrefix.size()) == kCommentPrefix) {
    rest.remove_prefix(kCommentPrefix.size());
    const std::string_view version = rest.substr(0, rest.find(' '));
    if (platform::is_version_text(version)) return std::string(version);
  }
  throw std::runtime_error(
      fmt::format("The update is refused: its signature names no version (trusted comment \"{}\")", comment));
}

void check_signed_version(std::string_view signed_version, std::string_view offered_version,
                          std::string_view running_version) {
  if (compare_known_versions(signed_version, offered_version) != 0) {
    throw std::runtime_error(fmt::format(
        "The update is refused: it was offered as version {} but its signature says version {}", offered_version,
        signed_version));
  }
  if (compare_known_versions(signed_version, running_version) <= 0) {
    throw std::runtime_error(fmt::format(
        "The update is refused: its signed version {} is not newer than the running version {}", signed_version,
        running_version));
  }
}

void check_release_file_version(const std::filesystem::path& bundle, std::string_view signed_version) {
  const auto file = platform::release_info_file(bundle / shell::kBundleExecutable);
  const auto release = platform::read_release_info(file);
  if (!release) {
    throw std::runtime_error(fmt::format("The update is refused: the package's {}/share/sorvane/release.json "
                                         "cannot be read ({})",
                                         shell::kBundleName, release.error()));
  }
  if (compare_known_versions(release->version, signed_version) != 0) {
    throw std::runtime_error(fmt::format(
        "The update is refused: its release file says version {} but its signature says version {}",
        release->version, signed_version));
  }
}

}  // namespace sorvane::host
