/*
 * Owns one POSIX file descriptor and reads byte ranges from it at explicit offsets. A descriptor
 * of -1 marks an object that owns nothing, which is the state a move leaves behind. Failures are
 * returned as text: read_exact_at allocates a buffer and hands it to read_exact_into, whose empty
 * string means success.
 */
#include "analysis/read_only_file.h"

#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace sorvane::analysis {

namespace {
std::string errno_text(int code) { return std::strerror(code); }
}  // namespace

IoResult<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  auto fd = common::open_regular_file(path);
  if (!fd) return IoResult<ReadOnlyFile>::failure(std::move(fd).error());
  return IoResult<ReadOnlyFile>::success(ReadOnlyFile(*fd));
}

// Setting the source to -1 keeps its destructor from closing the descriptor that now belongs here.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult<std::uint64_t> ReadOnlyFile::length() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return IoResult<std::uint64_t>::failure(errno_text(errno));
  return IoResult<std::uint64_t>::success(static_cast<std::uint64_t>(info.st_size));
}

std::string read_exact_into(const ReadOnlyFile& file, std::uint64_t offset, std::uint8_t* out,
                            std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    // The first test catches a 64-bit sum that wrapped round, the second an offset that off_t
    // cannot hold.
    if (at < offset || at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return errno_text(EINVAL);
    }
    // pread may deliver fewer bytes than asked for, so the loop resumes at done; an interrupted
    // call is simply repeated.
    const ssize_t got = ::pread(file.fd(), out + done, length - done, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    // Zero means the file ended with bytes still missing. Whatever was already copied stays in
    // out.
    if (got == 0) return "failed to fill whole buffer";
    done += static_cast<std::size_t>(got);
  }
  return {};
}

IoResult<std::vector<std::uint8_t>> read_exact_at(const ReadOnlyFile& file, std::uint64_t offset,
                                                  std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::string error = read_exact_into(file, offset, bytes.data(), length);
  if (!error.empty()) return IoResult<std::vector<std::uint8_t>>::failure(std::move(error));
  return IoResult<std::vector<std::uint8_t>>::success(std::move(bytes));
}

}  // namespace sorvane::analysis
