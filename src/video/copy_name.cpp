#include "video/copy_name.h"

#include <fcntl.h>

#include <cerrno>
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

std::optional<UniqueFd> create_exclusively(int folder, const std::string& name, int& error) {
  const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kCopyMode);
  if (fd >= 0) return UniqueFd(fd);
  error = errno;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> sanitised_copy_name(const std::filesystem::path& source) {
  std::optional<std::string> name = last_name(source);
  if (!name || !common::is_valid_utf8(*name)) return std::nullopt;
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
  const std::string_view stem = name.substr(0, name.size() - extension->size() - 1);
  if (extension->empty()) return std::string(stem) + number;
  return std::string(stem) + number + "." + std::string(*extension);
}

common::Expected<CreatedCopy, int> create_free_copy(int folder, std::string_view name,
                                                    std::uint64_t now_ms) {
  int error = 0;
  const auto attempt = [&](std::string candidate) -> std::optional<CreatedCopy> {
    if (auto fd = create_exclusively(folder, candidate, error)) {
      return CreatedCopy{std::move(*fd), std::move(candidate)};
    }
    return std::nullopt;
  };
  if (auto created = attempt(std::string(name))) return std::move(*created);
  for (std::uint64_t n = kFirstNumber; error == EEXIST && n <= kLastNumber; ++n) {
    if (auto created = attempt(numbered_copy_name(name, n))) return std::move(*created);
  }
  if (error == EEXIST) {
    if (auto created = attempt(numbered_copy_name(name, now_ms))) return std::move(*created);
  }
  return common::unexpected(error);
}

}  // namespace sorvane::video
