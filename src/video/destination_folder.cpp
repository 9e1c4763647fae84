#include "video/destination_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "video/path_policy.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

std::string os_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// The text's pieces without empty and "." ones, as the file system reads them.
std::vector<std::string> pieces_of(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty() && piece != ".") pieces.emplace_back(piece);
    start = end + 1;
  }
  return pieces;
}

fs::path join_first(bool absolute, const std::vector<std::string>& pieces, std::size_t count) {
  fs::path path = absolute ? fs::path("/") : fs::path(".");
  for (std::size_t i = 0; i < count; ++i) path /= pieces[i];
  return path;
}

// Opens the folder `name` under `parent` without following a link, making it
// when it is missing.
int open_or_make(int parent, const std::string& name) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  const int fd = ::openat(parent, name.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  // Someone else making it at the same moment is as good.
  if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return ::openat(parent, name.c_str(), kFlags);
}

}  // namespace

common::Expected<DestinationFolder, std::string> open_destination_folder(const std::string& destination,
                                                                         const std::vector<fs::path>& roots) {
  // The system calls would stop reading at a NUL; the policy names the fault.
  if (destination.find('\0') != std::string::npos) {
    return common::unexpected(validate_path(destination, roots).error());
  }
  if (destination.empty()) {
    return common::unexpected("Failed to create destination directory: " + os_error_text(ENOENT));
  }
  const bool absolute = destination.front() == '/';
  const std::vector<std::string> pieces = pieces_of(destination);
  // The longest leading run that exists, as the file system resolves it.
  std::size_t existing = pieces.size();
  struct stat facts {};
  while (existing > 0 && ::stat(join_first(absolute, pieces, existing).c_str(), &facts) != 0) --existing;
  std::error_code error;
  const fs::path resolved = fs::canonical(join_first(absolute, pieces, existing), error);
  if (error) return common::unexpected("Failed to resolve destination directory: " + error.message());
  fs::path target = resolved;
  // The rest does not exist yet: read by name, as making it folder by folder
  // would go.
  for (std::size_t i = existing; i < pieces.size(); ++i) {
    if (pieces[i] == "..") {
      target = target.parent_path();
    } else {
      target /= pieces[i];
    }
  }

  if (!containing_root(target, roots)) return common::unexpected(std::string("Path is outside allowed directories"));
  // Down by name from the deepest folder that was resolved above (which holds
  // no link): every folder below it is made here or was there already, and a
  // link met on the way was put there since, or named in the missing rest;
  // either way it is refused rather than followed. The walk may make the
  // missing folders of the root itself (a data folder on first use).
  fs::path start;
  auto target_piece = target.begin();
  for (auto resolved_piece = resolved.begin(); resolved_piece != resolved.end() && target_piece != target.end() &&
                                               *resolved_piece == *target_piece;
       ++resolved_piece, ++target_piece) {
    start /= *target_piece;
  }
  UniqueFd folder(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return common::unexpected("Failed to create destination directory: " + os_error_text(errno));
  for (; target_piece != target.end(); ++target_piece) {
    if (target_piece->empty() || *target_piece == ".") continue;
    const int next = open_or_make(folder.get(), target_piece->string());
    if (next < 0) return common::unexpected("Failed to create destination directory: " + os_error_text(errno));
    folder = UniqueFd(next);
  }
  return DestinationFolder{std::move(target), std::move(folder)};
}

common::Expected<UniqueFd, int> open_folder_below(int folder, const fs::path& relative) {
  UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!current) return common::unexpected(errno);
  for (const fs::path& piece : relative) {
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return common::unexpected(EINVAL);
    const int next = open_or_make(current.get(), piece.string());
    if (next < 0) return common::unexpected(errno);
    current = UniqueFd(next);
  }
  return current;
}

}  // namespace sorvane::video
