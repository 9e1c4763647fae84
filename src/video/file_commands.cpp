#include "video/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "common/ascii_case.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/regular_file.h"
#include "video/app_file_places.h"
#include "video/base64.h"
#include "video/image_decoding.h"
#include "video/image_signature.h"
#include "video/path_policy.h"
#include "video/unique_fd.h"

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

// Reads into `into` until it is full or the file ends; answers the count,
// or the OS error text.
common::Expected<std::size_t, std::string> read_up_to(int fd, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::read(fd, into.data() + done, into.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return common::unexpected(os_error_text(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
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

FileCommandResult<nlohmann::json> check_file_exists(shell::AppHandle& app, const std::string& file_path) {
  // Outside every root the answer would tell whether any file of the
  // system exists; a path that cannot be resolved names nothing.
  if (auto refusal = input_path_refusal(file_path, app)) return common::unexpected(std::move(*refusal));
  std::error_code error;
  const fs::file_status status = fs::status(file_path, error);
  if (error || !fs::exists(status)) return nlohmann::json::array({false, 0});
  struct stat info {};
  const std::uint64_t size = ::stat(file_path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return nlohmann::json::array({true, size});
}

FileCommandResult<nlohmann::json> delete_file(shell::AppHandle&, const std::string& path) {
  auto resolved = confine_app_deletion(path);
  if (!resolved) return common::unexpected(std::move(resolved).error());
  struct stat info {};
  if (::lstat(resolved->c_str(), &info) != 0) return nlohmann::json(nullptr);
  if (::unlink(resolved->c_str()) != 0) {
    return common::unexpected(fmt::format("Failed to delete file {}: {}", common::path_to_text(*resolved), os_error_text(errno)));
  }
  log::logger(log::kVideo)->info("Deleted file: {}", common::path_to_text(*resolved));
  return nlohmann::json(nullptr);
}

FileCommandResult<std::string> read_image_base64(shell::AppHandle& app, const std::string& path) {
  if (auto refusal = input_path_refusal(path, app)) return common::unexpected(std::move(*refusal));
  auto resolved = confine_input_path(path, app);
  if (!resolved) return common::unexpected(std::move(resolved).error());
  auto opened = common::open_regular_file(resolved->string());
  if (!opened) return common::unexpected("Failed to read image: " + opened.error());
  const UniqueFd fd(*opened);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return common::unexpected("Failed to read image: " + os_error_text(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const auto too_large = [] {
    return common::unexpected(
        fmt::format("Failed to read image: the file is larger than {} bytes, the most an image may have", kMaxImageBytes));
  };
  if (size > kMaxImageBytes) return too_large();
  // The type first: no other file is read whole.
  std::vector<std::uint8_t> bytes(8);
  auto head = read_up_to(fd.get(), bytes);
  if (!head) return common::unexpected("Failed to read image: " + head.error());
  bytes.resize(*head);
  if (!has_image_signature(bytes)) return common::unexpected(std::string("Failed to read image: not a JPEG or PNG image"));
  // The bytes and their Base64 wait for room beside the other large answers
  // being built or not yet fetched, so many large reads at once stay bounded.
  const auto room = app.room_for_answer(size + base64_encoded_size(size));
  // The file may have grown since it was measured; it is read only up to
  // the limit.
  bytes.reserve(size);
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (;;) {
    auto got = read_up_to(fd.get(), chunk);
    if (!got) return common::unexpected("Failed to read image: " + got.error());
    if (*got == 0) break;
    if (bytes.size() + *got > kMaxImageBytes) return too_large();
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  return base64_encode(bytes);
}

FileCommandResult<std::string> save_base64_image(shell::AppHandle&, const std::string& path,
                                                 const std::string& data) {
  auto resolved = confine_app_output(path, picture_files());
  if (!resolved) return common::unexpected(std::move(resolved).error());
  const auto refuse = [&](std::string_view reason) {
    return common::unexpected(fmt::format("Refusing to write {}: {}", common::path_to_text(*resolved), reason));
  };
  auto bytes = base64_decode(data);
  if (!bytes) return common::unexpected("Invalid base64 image data: " + bytes.error());
  if (bytes->empty()) return common::unexpected(std::string("Refusing to write empty image"));
  const std::optional<ImageFormat> format = claimed_image_format(*bytes);
  if (!format) return common::unexpected(std::string("Refusing to write data that is not a JPEG or PNG image"));
  const bool png_name = common::ascii_lower(resolved->extension().string()) == ".png";
  if (png_name != (*format == ImageFormat::kPng)) {
    return refuse(png_name ? "the data is a JPEG picture, the name a PNG's" : "the data is a PNG picture, the name a JPEG's");
  }
  if (auto broken = whole_image_refusal(*bytes, *format)) return refuse(*broken);
  if (auto failure = replace_file(*resolved, *bytes)) {
    return common::unexpected("Failed to write image: " + *failure);
  }
  return common::path_to_text(*resolved);
}

}  // namespace sorvane::video
