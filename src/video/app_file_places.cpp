/*
 * Decides whether a path given as text may be written to or deleted, and returns either the
 * resolved path or a refusal that names the action, the path and the reason. Output is confined to
 * the folders and extensions of a file kind, deletion to the data folder and the private temporary
 * folder. Each check first builds its list of roots, then resolves the path inside them, and only
 * then examines what is really there. Callers should use the returned path, since the checks were
 * made on that and not on the text passed in.
 */
#include "video/app_file_places.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "common/ascii_case.h"
#include "common/path_text.h"
#include "platform/folders.h"
#include "platform/private_temp_dir.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

// The path may hold broken UTF-8, so it is decoded leniently for the message.
std::string refusal(std::string_view action, std::string_view path, std::string_view reason) {
  return fmt::format("Refusing to {} {}: {}", action, common::utf8_lossy(path), reason);
}

// The kind's folders in the data folder, each made when missing.
common::Expected<std::vector<fs::path>, std::string> kind_folders(const AppFileKind& kind) {
  const auto data = platform::app_data_dir();
  if (!data) return common::unexpected(std::string("the app has no data folder"));
  std::vector<fs::path> folders;
  for (const std::string_view name : kind.folders) {
    std::error_code ignored;  // a folder that cannot be made admits nothing below
    fs::create_directories(*data / name, ignored);
    folders.push_back(*data / name);
  }
  return folders;
}

std::string folder_list(const std::vector<fs::path>& folders) {
  std::string listed;
  for (const fs::path& folder : folders) listed += (listed.empty() ? "" : ", ") + common::path_to_text(folder);
  return listed;
}

// Joins the extensions for a message: three give ".jpg, .jpeg or .png", two give ".jpg or .jpeg".
std::string extension_list(const AppFileKind& kind) {
  std::string listed;
  for (std::size_t at = 0; at < kind.extensions.size(); ++at) {
    listed += at == 0 ? "" : (at + 1 == kind.extensions.size() ? " or " : ", ");
    listed += kind.extensions[at];
  }
  return listed;
}

// The comparison includes the dot and ignores ASCII case, so "a.JPG" matches ".jpg". A file named
// just ".jpg" has no extension by the rules of std::filesystem and does not match.
bool has_kind_extension(const fs::path& path, const AppFileKind& kind) {
  const std::string extension = common::ascii_lower(path.extension().string());
  for (const std::string_view allowed : kind.extensions) {
    if (extension == allowed) return true;
  }
  return false;
}

// The path resolved inside `roots`, or the reason it is not.
common::Expected<fs::path, std::string> resolved_inside(std::string_view path, const std::vector<fs::path>& roots,
                                                        std::string_view outside_reason) {
  auto resolved = validate_path(path, roots);
  if (resolved) return resolved;
  // Only the general "outside the roots" error is swapped for the caller's wording, which can name
  // the permitted folders; other errors pass through unchanged.
  if (resolved.error() == kOutsideRootsText) return common::unexpected(std::string(outside_reason));
  return resolved;
}

// An existing entry other than a regular file is never written over or
// deleted (the path is resolved: a link has been followed already).
bool is_other_than_regular_file(const fs::path& resolved) {
  struct stat facts {};
  // A failed lstat, as for a file that does not exist yet, counts as no objection, so new output
  // files are allowed.
  return ::lstat(resolved.c_str(), &facts) == 0 && !S_ISREG(facts.st_mode);
}

bool on_removable_volume(const fs::path& resolved) {
  for (const fs::path& volumes : platform::removable_media_roots()) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(volumes, error);
    // The resolved path has its links followed, so the volume root must be canonical too or the
    // two might not share a prefix. If that fails, the root is compared as given.
    if (lies_within(resolved, error ? volumes : canonical)) return true;
  }
  return false;
}

}  // namespace

const AppFileKind& picture_files() {
  static const AppFileKind kind{"picture", {"renders", "thumbnails", "filmstrips"}, {".jpg", ".jpeg", ".png"}};
  return kind;
}

// Same folders as for pictures, but PNG names are refused.
const AppFileKind& frame_files() {
  static const AppFileKind kind{"frame", {"renders", "thumbnails", "filmstrips"}, {".jpg", ".jpeg"}};
  return kind;
}

common::Expected<fs::path, std::string> confine_app_output(std::string_view path, const AppFileKind& kind) {
  const auto refuse = [&](std::string_view reason) { return common::unexpected(refusal("write", path, reason)); };
  auto folders = kind_folders(kind);
  if (!folders) return refuse(folders.error());
  const std::string wrong_name = fmt::format("a {} is written only under a name ending in {}", kind.noun, extension_list(kind));
  // Tested before resolving, so a wrong name is reported as such even when the path also lies
  // outside the folders. Text with a NUL byte skips this test and goes on to the path validation.
  if (path.find('\0') == std::string_view::npos && !has_kind_extension(fs::path(std::string(path)), kind)) {
    return refuse(wrong_name);
  }
  auto resolved = resolved_inside(
      path, *folders, fmt::format("it is not in a folder where Sorvane keeps {}s ({})", kind.noun, folder_list(*folders)));
  if (!resolved) return refuse(resolved.error());
  // Tested again because resolving may follow a link: "a.jpg" can lead to a file with another
  // extension.
  if (!has_kind_extension(*resolved, kind)) return refuse(wrong_name);
  if (is_other_than_regular_file(*resolved)) return refuse("it is not a regular file");
  return resolved;
}

common::Expected<fs::path, std::string> confine_app_output_folder(std::string_view path, const AppFileKind& kind) {
  const auto refuse = [&](std::string_view reason) { return common::unexpected(refusal("write into", path, reason)); };
  auto folders = kind_folders(kind);
  if (!folders) return refuse(folders.error());
  auto resolved = resolved_inside(
      path, *folders, fmt::format("it is not a folder where Sorvane keeps {}s ({})", kind.noun, folder_list(*folders)));
  if (!resolved) return refuse(resolved.error());
  // Makes only the last folder of the path; a missing parent is refused with the system's message.
  // An existing entry is accepted here, whatever its type, and examined below.
  if (::mkdir(resolved->c_str(), 0777) != 0 && errno != EEXIST) {
    return refuse(std::error_code(errno, std::generic_category()).message());
  }
  std::error_code error;
  // EEXIST is also reported for a plain file or a link, and symlink_status does not follow links,
  // so only a real folder passes.
  if (!fs::is_directory(fs::symlink_status(*resolved, error))) return refuse("it is not a folder");
  return resolved;
}

// Unlike output, deletion is not limited by extension or kind: a regular file anywhere under the
// roots qualifies.
common::Expected<fs::path, std::string> confine_app_deletion(std::string_view path) {
  const auto refuse = [&](std::string_view reason) { return common::unexpected(refusal("delete", path, reason)); };
  const auto data = platform::app_data_dir();
  if (!data) return refuse("the app has no data folder");
  std::vector<fs::path> roots{*data};
  try {
    roots.push_back(platform::private_temp_dir());
  } catch (const std::exception&) {
    // Without a safe temporary folder only the data folder holds files of ours.
  }
  auto resolved = resolved_inside(
      path, roots, fmt::format("only files Sorvane made in its data folder ({}) are deleted", common::path_to_text(*data)));
  if (!resolved) return refuse(resolved.error());
  // Applies even inside the roots, so nothing is deleted when the data folder itself lies on a
  // removable volume.
  if (on_removable_volume(*resolved)) return refuse("it lies on a removable volume");
  if (is_other_than_regular_file(*resolved)) return refuse("it is not a regular file");
  return resolved;
}

}  // namespace sorvane::video
