#include "video/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/log.h"
#include "common/path_text.h"
#include "common/regular_file.h"
#include "video/base64.h"
#include "video/image_signature.h"
#include "video/path_policy.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

std::string os_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Writes `bytes` to a fresh sibling of `target` and renames it over the
// target; the sibling is removed when any step fails. Answers the OS error
// text of the failed step, none on success.
std::optional<std::string> replace_file(const fs::path& target, const std::vector<std::uint8_t>& bytes) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return os_error_text(errno);
  int error = 0;
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) error = errno ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::chmod(temp.c_str(), 0644) != 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return os_error_text(error);
  }
  return std::nullopt;
}

}  // namespace

nlohmann::json check_file_exists(const std::string& file_path) {
  std::error_code error;
  const fs::file_status status = fs::status(file_path, error);
  if (error || !fs::exists(status)) return nlohmann::json::array({false, 0});
  struct stat info {};
  const std::uint64_t size = ::stat(file_path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return nlohmann::json::array({true, size});
}

FileCommandResult<nlohmann::json> delete_file(shell::AppHandle&, const std::string& path) {
  auto resolved = confine_to_allowed_roots(path);
  if (!resolved) return common::unexpected(std::move(resolved).error());
  struct stat info {};
  if (::lstat(resolved->c_str(), &info) != 0) return nlohmann::json(nullptr);
  if (::unlink(resolved->c_str()) != 0) {
    return common::unexpected("Failed to delete file: " + os_error_text(errno));
  }
  log::logger(log::kVideo)->info("Deleted file: {}", common::path_to_text(*resolved));
  return nlohmann::json(nullptr);
}

FileCommandResult<std::string> read_image_base64(shell::AppHandle&, const std::string& path) {
  auto resolved = confine_to_allowed_roots(path);
  if (!resolved) return common::unexpected(std::move(resolved).error());
  auto bytes = common::read_regular_file(resolved->string());
  if (!bytes) return common::unexpected("Failed to read image: " + bytes.error());
  if (!has_image_signature(*bytes)) return common::unexpected(std::string("Failed to read image: not a JPEG or PNG image"));
  return base64_encode(*bytes);
}

FileCommandResult<std::string> save_base64_image(shell::AppHandle&, const std::string& path,
                                                 const std::string& data) {
  auto resolved = confine_to_allowed_roots(path);
  if (!resolved) return common::unexpected(std::move(resolved).error());
  auto bytes = base64_decode(data);
  if (!bytes) return common::unexpected("Invalid base64 image data: " + bytes.error());
  if (bytes->empty()) return common::unexpected(std::string("Refusing to write empty image"));
  if (!has_image_signature(*bytes)) return common::unexpected(std::string("Refusing to write data that is not a JPEG or PNG image"));
  std::error_code error;
  fs::create_directories(resolved->parent_path(), error);
  if (error) return common::unexpected("Failed to create image directory: " + error.message());
  if (auto failure = replace_file(*resolved, *bytes)) {
    return common::unexpected("Failed to write image: " + *failure);
  }
  return common::path_to_text(*resolved);
}

}  // namespace sorvane::video
