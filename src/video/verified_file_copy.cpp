#include "video/verified_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "common/log.h"
#include "common/path_text.h"
#include "video/content_hash.h"
#include "video/copy_name.h"
#include "video/helper_thread.h"
#include "video/long_path.h"
#include "video/unique_fd.h"

namespace sorvane::video {
namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;
// The card's pages are given back this far behind the copy. Reading ahead is
// left to the kernel (the file is read sequentially): asking for more ahead
// made the reading thread, which is the copy's pace, slower.
constexpr std::uint64_t kCardBehindBytes = 16 * kChunkBytes;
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

  // A card file's path may be longer than the system takes whole.
  UniqueFd source = open_any_length(request.source, O_RDONLY);
  if (!source) return copy_failed(errno);
  // The time the card's file bears as it is read: the format guard later
  // finds the file by it.
  struct stat source_facts {};
  if (::fstat(source.get(), &source_facts) != 0) return copy_failed(errno);
  ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  auto created = create_temporary_copy(request.folder_fd, request.name);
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

  // Two buffers: the job reads the next chunk while the writer hashes and
  // writes the one before. A chunk is only read once the one two before it
  // is written, so a source that changes during its copy is caught as before.
  std::vector<std::byte> buffers[2] = {std::vector<std::byte>(kChunkBytes), std::vector<std::byte>(kChunkBytes)};
  ContentHasher source_hash;
  std::uint64_t written_back = 0;  // writeback started up to here
  std::uint64_t write_offset = 0;  // on the writer
  // Hashes and writes one chunk, on the writer.
  const auto write_chunk = [&](const std::byte* data, std::size_t size) {
    source_hash.add(data, size);
    if (const int error = write_all(copy, data, size, request.hooks)) return error;
    write_offset += size;
    // Start writing out what is written: the data reaches the medium while
    // the next chunks are read, and the sync at the end has little left.
    if (write_offset - written_back >= kWritebackBytes) {
      ::sync_file_range(copy, static_cast<off_t>(written_back), static_cast<off_t>(write_offset - written_back),
                        SYNC_FILE_RANGE_WRITE);
      written_back = write_offset;
    }
    return 0;
  };
  HelperThread writer;
  std::size_t in_flight = 0;  // bytes of the chunk being written
  const auto chunk_written = [&]() -> int {
    if (in_flight == 0) return 0;
    if (const int error = writer.wait()) return error;
    written.bytes_written += std::exchange(in_flight, 0);
    if (request.on_chunk) request.on_chunk(written.bytes_written);
    return 0;
  };
  std::uint64_t read_bytes = 0;
  for (std::size_t chunk = 0;; ++chunk) {
    // The card is read once: what lies behind gives its memory back, so a
    // card larger than the memory does not push everything else out.
    if (read_bytes >= kCardBehindBytes && read_bytes % kCardBehindBytes == 0) {
      ::posix_fadvise(source.get(), static_cast<off_t>(read_bytes - kCardBehindBytes),
                      static_cast<off_t>(kCardBehindBytes), POSIX_FADV_DONTNEED);
    }
    std::byte* data = buffers[chunk % 2].data();
    const ssize_t got = read_some(source.get(), data, kChunkBytes);
    const int read_error = errno;
    if (const int error = chunk_written()) return copy_failed(error);
    if (got < 0) return copy_failed(read_error);
    if (got == 0) break;
    read_bytes += static_cast<std::uint64_t>(got);
    in_flight = static_cast<std::size_t>(got);
    writer.submit([&write_chunk, data, size = in_flight] { return write_chunk(data, size); });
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
  // Past the cache: a job reads several copies back at once while it reads
  // and writes the next files, and the page-cache work of reading them
  // through it was a third of the copy's processor time.
  auto read = read_back_from_medium(copy, {}, ReadBackPath::kDirect);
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
  written.pending.keep();
  FileCopyOutcome outcome;
  outcome.copy = written.path;
  outcome.folder_fd = written.folder_fd;
  outcome.temporary_name = written.path.filename().string();
  outcome.held = std::move(written.fd);
  outcome.bytes_written = written.bytes_written;
  outcome.mtime_preserved = written.mtime_preserved;
  outcome.source_mtime_ns = written.source_mtime_ns;
  outcome.hash = written.source_hash;
  return outcome;
}

}  // namespace sorvane::video
