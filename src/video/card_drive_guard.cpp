/*
 * Checks that a drive path lies on removable media before a command acts on it, and words the disk
 * utility's errors. Callers should go on with the returned canonical path, as that is the one
 * checked.
 */
#include "video/card_drive_guard.h"

#include <system_error>

#include "platform/folders.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"

namespace sorvane::video {

namespace fs = std::filesystem;

common::Expected<fs::path, std::string> resolve_card_drive(const std::string& drive_path,
                                                           std::string_view verb) {
  std::error_code error;
  // The system would stop reading at a NUL and resolve another path.
  if (drive_path.find('\0') != std::string::npos) error = std::make_error_code(std::errc::invalid_argument);
  // Links are followed first, so a link below a media root is judged by where it leads.
  const fs::path canonical = error ? fs::path() : fs::canonical(drive_path, error);
  if (error) return common::unexpected("Cannot resolve drive path: " + error.message());
  // Roots are made canonical too, so that both sides compare in the same form; one that does not
  // resolve is skipped.
  for (const fs::path& root : platform::removable_media_roots()) {
    std::error_code root_error;
    const fs::path canonical_root = fs::canonical(root, root_error);
    // A media root of "/" would let any folder pass for a card.
    if (root_error || admits_whole_system(canonical_root)) continue;
    if (lies_within(canonical, canonical_root)) return canonical;
  }
  return common::unexpected("Refusing to " + std::string(verb) + " a path outside /Volumes");
}

std::string disk_action_error(const platform::DiskUtilityError& error) {
  if (error.kind == platform::DiskUtilityError::Kind::kUnreachable) {
    return "Failed to start diskutil: " + error.message;
  }
  return "diskutil failed: " + error.message;
}

}  // namespace sorvane::video
