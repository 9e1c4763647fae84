/*
 * Decides whether an update may be installed, from the text its signature carries. The trusted
 * comment is split into a version, a system and an architecture, and these are then held against
 * this machine, the offer, the running version and the release file in the unpacked package. A
 * check that fails throws with a message for the user; one that returns has passed.
 */
#include "signed_version.h"

#include "platform/release_info.h"
#include "shell/installation_layout.h"
#include "update_check.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace sorvane::host {
namespace {

constexpr std::string_view kProduct = "sorvane";

// Every field between single spaces, empty ones included, so a doubled or
// trailing space never passes for a well-formed comment.
std::vector<std::string_view> fields_of(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto space = text.find(' ');
    // Without a further space, `space` is npos and substr takes the rest. "a  b" gives "a", "" and
    // "b"; an empty text gives one empty field, so the result is never empty.
    fields.push_back(text.substr(0, space));
    if (space == std::string_view::npos) return fields;
    text.remove_prefix(space + 1);
  }
}

[[noreturn]] void refuse_comment(std::string_view comment, std::string_view fault) {
  throw std::runtime_error(
      fmt::format("The update is refused: its signature {} (trusted comment \"{}\")", fault, comment));
}

}  // namespace

SignedRelease read_trusted_comment(std::string_view comment) {
  const auto fields = fields_of(comment);
  // The size is tested first, which keeps the two indexes in range. This relies on refuse_comment
  // never returning, as do the tests below.
  if (fields.size() < 2 || fields[0] != kProduct || !platform::is_version_text(fields[1])) {
    refuse_comment(comment, "names no version");
  }
  if (fields.size() < 4 || fields[2].empty() || fields[3].empty()) {
    refuse_comment(comment, "names no system and architecture");
  }
  // Tested last, so a comment with extra fields is refused for them only when its first four are
  // sound.
  if (fields.size() > 4) refuse_comment(comment, "names more than a version, a system and an architecture");
  // Copies the fields, which are views into `comment` and would not outlive its text.
  return {std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
}

void check_signed_platform(const SignedRelease& release, std::string_view system, std::string_view arch) {
  if (release.system != system || release.arch != arch) {
    throw std::runtime_error(fmt::format("The update is refused: it is signed for {} {} but this machine runs {} {}",
                                         release.system, release.arch, system, arch));
  }
}

void check_signed_version(std::string_view signed_version, std::string_view offered_version,
                          std::string_view running_version) {
  // The same spelling, not merely an equal version: "01.7.0" or "1.7" is not
  // the release the update check announced.
  if (signed_version != offered_version) {
    throw std::runtime_error(fmt::format(
        "The update is refused: it was offered as version {} but its signature says version {}", offered_version,
        signed_version));
  }
  // The signed version now equals the offered one, so a text that is no version is refused here
  // whichever side it came from. The parse error is rethrown as std::runtime_error, the one type
  // the header promises.
  int order = 0;
  try {
    order = compare_versions(signed_version, running_version);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(fmt::format("The update is refused: {}", e.what()));
  }
  // Equal counts as not newer: signed 1.7.0 over running 1.7.0 gives 0 and is refused, as is
  // 1.6.9, which gives -1.
  if (order <= 0) {
    throw std::runtime_error(fmt::format(
        "The update is refused: its signed version {} is not newer than the running version {}", signed_version,
        running_version));
  }
}

void check_release_file_version(const std::filesystem::path& bundle, std::string_view signed_version) {
  // The release file is located from the executable's path inside the bundle, so the package must
  // be unpacked before this check.
  const auto file = platform::release_info_file(bundle / shell::kBundleExecutable);
  const auto release = platform::read_release_info(file);
  if (!release) {
    throw std::runtime_error(fmt::format("The update is refused: the package's {}/share/sorvane/release.json "
                                         "cannot be read ({})",
                                         shell::kBundleName, release.error()));
  }
  // Compared as text like the offer above: "1.7" does not pass for "1.7.0", although
  // compare_versions calls them equal.
  if (release->version != signed_version) {
    throw std::runtime_error(fmt::format(
        "The update is refused: its release file says version {} but its signature says version {}",
        release->version, signed_version));
  }
}

}  // namespace sorvane::host
