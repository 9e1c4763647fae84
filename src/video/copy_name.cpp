/*
 * Creates a copy's file under a locked temporary name and later moves it to its final name without
 * replacing anything. The renaming step reports a taken name as EEXIST, and place_copy treats that
 * error alone as a cue to try the next candidate. The code that builds temporary names and the
 * code that recognises them share one format, so both must change together.
 */
#include "video/copy_name.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "common/utf8_text.h"
#include "common/white_space.h"
#include "video/media_kind.h"
#include "video/path_pieces.h"

namespace sorvane::video {
namespace {

constexpr std::uint64_t kFirstNumber = 2;
constexpr std::uint64_t kLastNumber = 9999;

// The new file's permissions before the umask: what the copy tools give.
constexpr mode_t kCopyMode = 0644;

// Of a temporary copy's name: "." + name + "." + 8 hex digits + ".partial".
constexpr std::size_t kTagDigits = 8;
constexpr std::string_view kTemporarySuffix = ".partial";
// Keeps a temporary name to at most 1 + 200 + 1 + 8 + 8 = 218 bytes, below the usual limit of 255.
constexpr std::size_t kLongestNameKept = 200;
constexpr int kCreateAttempts = 16;

std::string temporary_copy_name(std::string_view name, std::uint32_t tag) {
  char digits[kTagDigits + 1];
  std::snprintf(digits, sizeof digits, "%08x", tag);
  return "." + std::string(name.substr(0, kLongestNameKept)) + "." + digits + std::string(kTemporarySuffix);
}

// Moves `from` to `to` in `folder` only when nothing is at `to`: in one step
// where the file system can, else by a second link (also one step), else by
// a check and a rename (file systems without either, such as exFAT).
int rename_without_replacing(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two mean that the flagged rename is not supported here; any other error, EEXIST
  // included, is a real answer and goes back to the caller.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) return errno;
  struct stat taken {};
  if (::fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> sanitised_copy_name(const std::filesystem::path& source) {
  std::optional<std::string> name = last_name(source);
  if (!name || !common::is_valid_utf8(*name)) return std::nullopt;
  // Going byte by byte is enough: in valid UTF-8 every byte of a multi-byte character is 0x80 or
  // above, so none of them matches these.
  for (char& c : *name) {
    if (c == '/' || c == ':' || c == '\\' || c == '\0') c = '_';
  }
  if (common::is_blank(*name)) return std::string("media_file");
  return name;
}

std::string numbered_copy_name(std::string_view name, std::uint64_t n) {
  const std::optional<std::string_view> extension = name_extension(name);
  const std::string number = "_" + std::to_string(n);
  if (!extension) return std::string(name) + number;
  // For GX010001.MP4 this keeps 12 - 3 - 1 = 8 bytes, GX010001; for a name ending in a dot the
  // empty extension takes off just the dot.
  const std::string_view stem = name.substr(0, name.size() - extension->size() - 1);
  if (extension->empty()) return std::string(stem) + number;
  return std::string(stem) + number + "." + std::string(*extension);
}

common::Expected<CreatedCopy, int> create_temporary_copy(int folder, std::string_view name) {
  std::random_device random;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string candidate = temporary_copy_name(name, random());
    UniqueFd fd(::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode));
    if (!fd) {
      // A tag already in use leads to a new random one, within the 16 attempts.
      if (errno == EEXIST) continue;
      return common::unexpected(errno);
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      // Saved first, as unlinkat may overwrite errno.
      const int error = errno;
      ::unlinkat(folder, candidate.c_str(), 0);
      return common::unexpected(error);
    }
    return CreatedCopy{std::move(fd), std::move(candidate)};
  }
  return common::unexpected(EEXIST);
}

bool is_temporary_copy_name(std::string_view entry) {
  // 1 + 8 + 8 = 17 bytes, so an entry needs at least 18; the tag cut out below is the dot and its
  // 8 digits.
  const std::size_t tail = 1 + kTagDigits + kTemporarySuffix.size();
  if (entry.size() < 1 + tail || entry.front() != '.' || !entry.ends_with(kTemporarySuffix)) return false;
  const std::string_view tag = entry.substr(entry.size() - tail, tail - kTemporarySuffix.size());
  return tag.front() == '.' &&
         std::all_of(tag.begin() + 1, tag.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

common::Expected<std::string, int> place_copy(int folder, const std::string& temporary, std::string_view name,
                                              std::uint64_t now_ms) {
  int error = 0;
  const auto attempt = [&](std::string candidate) -> std::optional<std::string> {
    error = rename_without_replacing(folder, temporary, candidate);
    if (error == 0) return candidate;
    return std::nullopt;
  };
  if (auto placed = attempt(std::string(name))) return std::move(*placed);
  // Goes on only while the name was taken: any other error ends the loop, skips the timestamped
  // name below and is returned as it is.
  for (std::uint64_t n = kFirstNumber; error == EEXIST && n <= kLastNumber; ++n) {
    if (auto placed = attempt(numbered_copy_name(name, n))) return std::move(*placed);
  }
  if (error == EEXIST) {
    if (auto placed = attempt(numbered_copy_name(name, now_ms))) return std::move(*placed);
  }
  return common::unexpected(error);
}

}  // namespace sorvane::video
