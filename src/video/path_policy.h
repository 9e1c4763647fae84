#pragma once
// The path policy of every command that reads, writes or deletes a file at a
// path the page sent: the path is resolved to its canonical form and accepted
// only inside one of the allowed roots. Nothing is cached and nothing is
// locked; callers build the roots afresh for every request:
//
//   const auto roots = video::safe_media_dirs(platform::app_data_dir());
//   auto resolved = video::validate_path(video_path_text, roots);
//   if (!resolved) return common::unexpected(resolved.error());  // unchanged
//
// Checking and using a path are two steps: code that creates a file at an
// accepted path still opens it with O_CREAT|O_EXCL|O_NOFOLLOW, so a link put
// there in between is never followed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "shell/app_handle.h"

namespace sorvane::video {

// True when `root` resolves to the file system's top ("/", or a link to it):
// such a root would admit every path, so it is never an allowed root.
bool admits_whole_system(const std::filesystem::path& root);

// The allowed roots, in this order: the per-application data folder (when
// given), the removable-media roots, $HOME (when set, not empty and valid
// UTF-8), the private temporary folder (left out, with a warning, when it
// cannot be made safe). Roots are listed as built; only a root that admits
// the whole system (a home of "/") is left out, with a warning.
std::vector<std::filesystem::path> safe_media_dirs(
    const std::optional<std::filesystem::path>& app_data_dir);

// Resolves `path` and confines it to `roots`. An existing path becomes its
// canonical form (every link followed); a path that does not exist yet is its
// parent's canonical form joined with its own last name, which is never
// resolved. The answer is the resolved path or the refusal text:
//   "Invalid path: {os error}"          existing entry that cannot be resolved,
//                                       or a link where a new file would be
//                                       made (its target missing, or named
//                                       with a trailing "/")
//   "Invalid path: no parent directory" the empty path
//   "Parent directory does not exist"
//   "Invalid parent path: {os error}"
//   "Invalid path: no filename"         e.g. a path ending in ".."
//   "Invalid path: path contains a NUL byte"
//   "Path is outside allowed directories"
// Containment is by whole pieces: /home/op2 is not inside /home/op. A root
// that admits the whole system is skipped.
common::Expected<std::filesystem::path, std::string> validate_path(
    std::string_view path, const std::vector<std::filesystem::path>& roots);

// The first root that contains the already resolved `resolved`, in the form
// it was compared in (canonical when it exists); none when no root does.
std::optional<std::filesystem::path> containing_root(const std::filesystem::path& resolved,
                                                     const std::vector<std::filesystem::path>& roots);

// validate_path against the roots built afresh now, with the per-application
// data folder when there is one: what every command confining a path calls.
common::Expected<std::filesystem::path, std::string> confine_to_allowed_roots(
    std::string_view path);

// The refusal of a path that resolves outside every root.
inline constexpr std::string_view kOutsideRootsText = "Path is outside allowed directories";

// What the page may name for reading: the allowed roots (built afresh now)
// and the files and folders the operator picked in a dialog this run.
std::vector<std::filesystem::path> input_roots(const shell::AppHandle& app);

// validate_path for a file the page names to be read: inside input_roots.
common::Expected<std::filesystem::path, std::string> confine_input_path(std::string_view path,
                                                                        const shell::AppHandle& app);

// Where a path that may not exist would lie: itself resolved when it exists,
// else its nearest existing ancestor resolved with the missing pieces joined
// by name. None for a relative path or one that cannot be resolved.
std::optional<std::filesystem::path> resolved_as_far_as_exists(const std::filesystem::path& path);

// For a command that reads the file or folder at `path` and names its own
// answer for a missing one: the refusal when `path` lies outside `roots`
// (judged by its nearest existing folder when the path does not exist, so
// the answer never tells whether something outside exists) or holds a NUL;
// nothing when the caller may go on and look at the path. The refusal of a
// path outside is "Path is outside allowed directories: {path}".
std::optional<std::string> read_path_refusal(std::string_view path,
                                             const std::vector<std::filesystem::path>& roots);

// read_path_refusal against input_roots(app).
std::optional<std::string> input_path_refusal(std::string_view path, const shell::AppHandle& app);

}  // namespace sorvane::video
