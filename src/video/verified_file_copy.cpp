#include "video/verified_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <future>
#include <system_error>
#include <vector>

#include "common/log.h"
#include "common/path_text.h"
#include "video/content_hash.h"
#include "video/copy_name.h"
#include "video/unique_fd.h"

namespace sorvane::video {
namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;
// The source is asked for this far ahead of the copy, so the card is read
// while the copy's chunks are written.
constexpr std::uint64_t kSourceAheadBytes = 32 * kChunkBytes;
// Writeback of the copy is started for this much at a time.
constexpr std::uint64_t kWritebackBytes = 8 * kChunkBytes;

using CopyResult = common::Expected<FileCopyOutcome, std::string>;

std::string os_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Writes all of `data`; errno of the failure, 0 on success.
int write_all(int fd, const std::byte* data, std::size_t size, const CopyHooks* hooks) {
  while (size > 0) {
    const ssize_t wrote =
        hooks && hooks->write ? hooks->write(fd, data, size) : ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return 0;
}

// Reads up to `size` bytes; -1 with errno on failure.
ssize_t read_some(int fd, std::byte* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, data, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Gives the copy the source's modification time; the access time stays.
bool restore_mtime(int source, int copy, const std::filesystem::path& copy_path) {
  struct stat facts {};
  if (::fstat(source, &facts) != 0) return false;
  const struct timespec times[2] = {{0, UTIME_OMIT}, facts.st_mtim};
  if (::futimens(copy, times) == 0) return true;
  log::logger(log::kVideo)
      ->warn("Could not restore source mtime on {} — day-order segmentation may fall back to copy "
             "time for this clip: {}",
             common::path_to_text(copy_path), os_error_text(errno));
  return false;
}

}  // namespace

PendingCopy::~PendingCopy() {
  if (folder_ >= 0) ::unlinkat(folder_, name_.c_str(), 0);  // a failed deletion is ignored
}

common::Expected<WrittenCopy, std::string> write_copy(const FileCopyRequest& request) {
  const std::string source_text = common::path_to_text(request.source);
  const auto copy_failed = [&](int error) {
    return common::unexpected("Failed to copy " + source_text + ": " + os_error_text(error));
  };

  UniqueFd source(::open(request.source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) return copy_failed(errno);
  // The time the card's file bears as it is read: the format guard later
  // finds the file by it.
  struct stat source_facts {};
  if (::fstat(source.get(), &source_facts) != 0) return copy_failed(errno);
  ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  auto created = create_free_copy(request.folder_fd, request.name, request.now_ms);
  if (!created) return copy_failed(created.error());
  WrittenCopy written;
  written.pending = PendingCopy(request.folder_fd, created->name);
  written.fd = std::move(created->fd);
  written.folder_fd = request.folder_fd;
  written.path = request.folder / created->name;
  written.source_text = source_text;
  written.source_size = request.source_size;
  written.hooks = request.hooks;
  written.source_mtime_ns = static_cast<std::int64_t>(source_facts.st_mtim.tv_sec) * 1'000'000'000 +
                            source_facts.st_mtim.tv_nsec;
  const int copy = written.fd.get();

  // Two buffers: while one chunk is hashed (and the writeback of what came
  // before it started) on a helper, the job writes it and reads the next
  // chunk into the other. The card is still read, and the copy written, in
  // one strict order: read a chunk, write it, read the next.
  std::vector<std::byte> buffers[2] = {std::vector<std::byte>(kChunkBytes), std::vector<std::byte>(kChunkBytes)};
  ContentHasher source_hash;
  std::future<void> hashing;  // of the chunk before
  const auto hashed = [&] {
    if (hashing.valid()) hashing.get();
  };
  std::uint64_t written_back = 0;  // writeback started up to here
  ::posix_fadvise(source.get(), 0, static_cast<off_t>(kSourceAheadBytes), POSIX_FADV_WILLNEED);
  for (std::size_t chunk = 0;; ++chunk) {
    if (written.bytes_written % (kSourceAheadBytes / 2) == 0) {
      ::posix_fadvise(source.get(), static_cast<off_t>(written.bytes_written + kSourceAheadBytes / 2),
                      static_cast<off_t>(kSourceAheadBytes / 2), POSIX_FADV_WILLNEED);
      // The card is read once: what lies behind gives its memory back, so a
      // card larger than the memory does not push everything else out.
      if (written.bytes_written >= kSourceAheadBytes / 2) {
        ::posix_fadvise(source.get(), static_cast<off_t>(written.bytes_written - kSourceAheadBytes / 2),
                        static_cast<off_t>(kSourceAheadBytes / 2), POSIX_FADV_DONTNEED);
      }
    }
    std::byte* data = buffers[chunk % 2].data();
    const ssize_t got = read_some(source.get(), data, kChunkBytes);
    if (got <= 0) hashed();
    if (got < 0) return copy_failed(errno);
    if (got == 0) break;
    // Start writing out what is written: the data reaches the medium while
    // the next chunks are read, and the sync at the end has little left.
    off_t writeback_from = 0, writeback_bytes = 0;
    if (written.bytes_written - written_back >= kWritebackBytes) {
      writeback_from = static_cast<off_t>(written_back);
      writeback_bytes = static_cast<off_t>(written.bytes_written - written_back);
      written_back = written.bytes_written;
    }
    hashed();
    hashing = std::async(std::launch::async, [&source_hash, data, got, copy, writeback_from, writeback_bytes] {
      source_hash.add(data, static_cast<std::size_t>(got));
      if (writeback_bytes > 0) ::sync_file_range(copy, writeback_from, writeback_bytes, SYNC_FILE_RANGE_WRITE);
    });
    if (const int error = write_all(copy, data, static_cast<std::size_t>(got), request.hooks)) {
      hashed();
      return copy_failed(error);
    }
    written.bytes_written += static_cast<std::uint64_t>(got);
    if (request.on_chunk) request.on_chunk(written.bytes_written);
  }
  // Set before the sync, so the time reaches the medium with the data.
  written.mtime_preserved = restore_mtime(source.get(), copy, written.path);
  written.source_hash = source_hash.digest();
  return written;
}

CopyResult verify_copy(WrittenCopy written) {
  const std::string copy_text = common::path_to_text(written.path);
  const int copy = written.fd.get();
  // The sync happens here, on the reading thread, so the job goes on reading
  // the next source while this one reaches the medium.
  if (::fsync(copy) != 0) {
    return common::unexpected("Failed to copy " + written.source_text + ": " + os_error_text(errno));
  }
  struct stat copied {};
  if (::fstat(copy, &copied) != 0) {
    return common::unexpected("Failed to verify copied file " + copy_text + ": " + os_error_text(errno));
  }
  const auto size_mismatch = [&](std::uint64_t destination) {
    return common::unexpected("Copy verification failed for " + written.source_text +
                              ": source=" + std::to_string(written.source_size) +
                              " bytes, copied=" + std::to_string(written.bytes_written) +
                              " bytes, destination=" + std::to_string(destination) + " bytes");
  };
  const auto copy_size = static_cast<std::uint64_t>(copied.st_size);
  if (written.bytes_written != written.source_size || copy_size != written.source_size) {
    return size_mismatch(copy_size);
  }

  if (written.hooks && written.hooks->before_read_back) written.hooks->before_read_back(written.path);
  auto read = read_back_from_medium(copy);
  if (!read) {
    return common::unexpected("Failed to verify copied file " + copy_text + ": " + os_error_text(read.error()));
  }
  const std::uint64_t read_back = read->bytes;
  if (read_back != written.source_size) return size_mismatch(read_back);
  const XXH128_hash_t actual = read->hash;
  if (!XXH128_isEqual(written.source_hash, actual)) {
    return common::unexpected("Copy verification failed for " + written.source_text +
                              ": the copy read back differs from the source (checksum " +
                              content_hash_hex(actual) + ", expected " + content_hash_hex(written.source_hash) + ")");
  }
  // The copy's name must survive a power cut as well as its bytes.
  if (::fsync(written.folder_fd) != 0) {
    return common::unexpected("Failed to copy " + written.source_text + ": " + os_error_text(errno));
  }
  written.pending.keep();
  return FileCopyOutcome{written.path, written.bytes_written, written.mtime_preserved,
                         written.source_mtime_ns, written.source_hash};
}

}  // namespace sorvane::video
