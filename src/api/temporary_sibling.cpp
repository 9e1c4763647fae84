/*
 * Creates a uniquely named file beside its destination, fills it, and renames it into place once
 * its bytes are on disk. An object moves from open to closed to published: create opens the
 * descriptor, the writes need it open, and both publish calls first flush and close it. The
 * destructor relies on the descriptor and the published flag to decide what is left to close or
 * remove, so each step keeps those two up to date.
 */
#include "api/temporary_sibling.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace sorvane::api {
namespace {

std::string os_error(int code) { return std::strerror(code); }

std::string random_suffix() {
  std::random_device device;
  return fmt::format("{:08x}", device());
}

}  // namespace

TemporarySibling::TemporarySibling(std::filesystem::path destination, std::filesystem::path path, int fd)
    : destination_(std::move(destination)), path_(std::move(path)), fd_(fd) {}

TemporarySibling::TemporarySibling(TemporarySibling&& other) noexcept
    : destination_(std::move(other.destination_)),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      published_(other.published_) {
  // With no descriptor here, the moved-from destructor cannot close the one the new object now
  // owns.
  other.fd_ = -1;
  other.published_ = true;  // nothing left for the moved-from object to remove
}

TemporarySibling::~TemporarySibling() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_) ::unlink(path_.c_str());
}

common::Expected<TemporarySibling, std::string> TemporarySibling::create(const std::filesystem::path& destination) {
  const std::string pid = std::to_string(::getpid());
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path path = destination.parent_path() /
                                 ("." + destination.filename().string() + ".tmp" + pid + "-" + random_suffix());
    // The exclusive flag makes an existing name an error, so another writer's file is never opened
    // or truncated.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return TemporarySibling(destination, std::move(path), fd);
    // Only a name collision draws a new suffix; attempts count from 0, so the ninth collision is
    // returned as the error.
    if (errno != EEXIST || attempt == 8) return common::unexpected(os_error(errno));
  }
}

common::Expected<std::monostate, std::string> TemporarySibling::write(std::string_view bytes) {
  return write_all(fd_, bytes);
}

common::Expected<std::monostate, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return common::unexpected(os_error(errno));
    }
    // A write may take fewer bytes than offered, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::monostate{};
}

common::Expected<std::monostate, std::string> TemporarySibling::flush_and_close() {
  if (fd_ < 0) return std::monostate{};
  const bool synced = ::fsync(fd_) == 0;
  // Saved at once, because the close below may overwrite errno.
  const int sync_error = errno;
  const bool closed = ::close(fd_) == 0;
  const int close_error = errno;
  // Cleared even after a failure, so neither the destructor nor a second call closes the same
  // number again.
  fd_ = -1;
  if (!synced) return common::unexpected(os_error(sync_error));
  if (!closed) return common::unexpected(os_error(close_error));
  return std::monostate{};
}

common::Expected<std::monostate, std::string> TemporarySibling::publish_replacing() {
  auto flushed = flush_and_close();
  if (!flushed) return flushed;
  if (::rename(path_.c_str(), destination_.c_str()) != 0) return common::unexpected(os_error(errno));
  published_ = true;
  return std::monostate{};
}

common::Expected<bool, std::string> TemporarySibling::publish_unless_taken(const std::filesystem::path& destination) {
  auto flushed = flush_and_close();
  if (!flushed) return common::unexpected(std::move(flushed).error());
  // After a false answer the file stays closed but unpublished, so the caller may try another
  // name.
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    return common::unexpected(os_error(errno));
  }
  published_ = true;
  return true;
}

}  // namespace sorvane::api
