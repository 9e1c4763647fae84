#include "video/content_hash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

// The hash is taken with the widest vector instructions the processor has
// (chosen when first used): the same value, three times as fast here as the
// library's portable code, and the copy hashes every byte twice.
#if defined(__x86_64__) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#endif

namespace sorvane::video {
namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;
// Direct reads want their buffer, offsets and lengths in whole blocks; no
// file system in use has larger ones.
constexpr std::size_t kDirectAlignment = 4096;
// How far reading asks the disk ahead of itself.
constexpr std::uint64_t kReadAheadBytes = 16 * kChunkBytes;

}  // namespace

ContentHasher::ContentHasher() : state_(XXH3_createState()) { XXH3_128bits_reset(state_.get()); }

void ContentHasher::add(const void* data, std::size_t size) { XXH3_128bits_update(state_.get(), data, size); }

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

common::Expected<ReadBack, int> read_back_from_medium(int fd, const std::function<void(std::uint64_t)>& on_chunk,
                                                      ReadBackPath path) {
  // Read what the medium holds, not the pages just written: they are dropped
  // first in any case, so even a file system that quietly serves direct reads
  // from its cache reads the medium.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const int flags = ::fcntl(fd, F_GETFL);
  bool direct = path == ReadBackPath::kDirect && flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_DIRECT) == 0;
  const auto through_cache = [&] {
    if (direct) ::fcntl(fd, F_SETFL, flags);
    direct = false;
  };
  if (!direct) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(fd, 0, kReadAheadBytes, POSIX_FADV_WILLNEED);
  }
  // Aligned, as direct reads want their buffer.
  const std::unique_ptr<std::byte, decltype(&std::free)> buffer(
      static_cast<std::byte*>(std::aligned_alloc(kDirectAlignment, kChunkBytes)), &std::free);
  if (!buffer) {
    through_cache();
    return common::unexpected(ENOMEM);
  }
  ContentHasher hasher;
  std::uint64_t read = 0;
  for (;;) {
    // Through the cache, keep the disk busy a few chunks ahead of the hash.
    if (!direct && read % kReadAheadBytes == 0) {
      ::posix_fadvise(fd, static_cast<off_t>(read + kReadAheadBytes), kReadAheadBytes, POSIX_FADV_WILLNEED);
    }
    const ssize_t got = ::pread(fd, buffer.get(), kChunkBytes, static_cast<off_t>(read));
    if (got < 0 && errno == EINTR) continue;
    // The file system takes no direct reads, or none at this offset (after
    // a short read): the rest comes through the cache, whose pages of this
    // file were dropped above.
    if (got < 0 && errno == EINVAL && direct) {
      through_cache();
      continue;
    }
    if (got < 0) {
      const int error = errno;
      through_cache();
      return common::unexpected(error);
    }
    if (got == 0) break;
    hasher.add(buffer.get(), static_cast<std::size_t>(got));
    read += static_cast<std::uint64_t>(got);
    if (on_chunk) on_chunk(read);
  }
  through_cache();  // the descriptor goes back as it came
  return ReadBack{read, hasher.digest()};
}

}  // namespace sorvane::video
