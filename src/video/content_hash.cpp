#include "video/content_hash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace sorvane::video {
namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;
// How far reading asks the disk ahead of itself.
constexpr std::uint64_t kReadAheadBytes = 16 * kChunkBytes;

}  // namespace

ContentHasher::ContentHasher() : state_(XXH3_createState()) { XXH3_128bits_reset(state_.get()); }

std::string content_hash_hex(XXH128_hash_t hash) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, hash);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : canonical.digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

common::Expected<ReadBack, int> read_back_from_medium(int fd, const std::function<void(std::uint64_t)>& on_chunk) {
  // Read what the medium holds, not the pages just written.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  ::posix_fadvise(fd, 0, kReadAheadBytes, POSIX_FADV_WILLNEED);
  std::vector<std::byte> buffer(kChunkBytes);
  ContentHasher hasher;
  std::uint64_t read = 0;
  for (;;) {
    // Keep the disk busy a few chunks ahead of the hash.
    if (read % kReadAheadBytes == 0) {
      ::posix_fadvise(fd, static_cast<off_t>(read + kReadAheadBytes), kReadAheadBytes, POSIX_FADV_WILLNEED);
    }
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(read));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return common::unexpected(errno);
    if (got == 0) break;
    hasher.add(buffer.data(), static_cast<std::size_t>(got));
    read += static_cast<std::uint64_t>(got);
    if (on_chunk) on_chunk(read);
  }
  return ReadBack{read, hasher.digest()};
}

}  // namespace sorvane::video
