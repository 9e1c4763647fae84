#pragma once
// One file of a verified copy: streamed from the source in 1 MiB chunks into
// a temporary file and hashed on the way, synced, read back from the medium
// and compared. Only a verified copy is moved to its own name (by the job,
// in its order), so a copy cut short, even by a kill, never bears it.
#include <sys/types.h>
#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "common/expected.h"
#include "video/unique_fd.h"

namespace sorvane::video {

// Where tests step into a copy; a copy made for the page leaves them empty.
struct CopyHooks {
  // Stands in for write(2) on the copy's data.
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  // Runs once the copy is written and synced, before it is read back; given
  // the copy's temporary path.
  std::function<void(const std::filesystem::path& copy)> before_read_back;
};

struct FileCopyRequest {
  std::filesystem::path source;        // validated
  std::uint64_t source_size = 0;       // read when the job checked its sources
  int folder_fd = -1;                  // the destination folder, open
  std::filesystem::path folder;        // its canonical path
  std::string name;                    // the name the copy is to bear
  // Told the file's bytes copied so far after every chunk.
  std::function<void(std::uint64_t file_bytes)> on_chunk;
  const CopyHooks* hooks = nullptr;
};

// A verified copy, still under its temporary name.
struct FileCopyOutcome {
  std::filesystem::path copy;  // its temporary path
  int folder_fd = -1;          // the folder it lies in, open
  std::string temporary_name;
  UniqueFd held;               // the open copy: its lock marks the copy as running
  std::uint64_t bytes_written = 0;
  bool mtime_preserved = false;
  std::int64_t source_mtime_ns = 0;  // the source's, as it was read
  XXH128_hash_t hash{};              // of the source, and of the copy read back
};

// A copy's name in its folder, deleted when the owner goes unless kept: a
// failure at any step leaves no partial or unverified file behind.
class PendingCopy {
 public:
  PendingCopy() = default;
  PendingCopy(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  PendingCopy(PendingCopy&& other) noexcept
      : folder_(std::exchange(other.folder_, -1)), name_(std::move(other.name_)) {}
  PendingCopy& operator=(PendingCopy&& other) noexcept {
    std::swap(folder_, other.folder_);
    std::swap(name_, other.name_);
    return *this;
  }
  ~PendingCopy();
  void keep() { folder_ = -1; }

 private:
  int folder_ = -1;
  std::string name_;
};

// A copy written (its writeback started), not yet synced nor read back.
struct WrittenCopy {
  PendingCopy pending;
  UniqueFd fd;
  int folder_fd = -1;
  std::filesystem::path path;
  std::string source_text;
  std::uint64_t source_size = 0;
  std::uint64_t bytes_written = 0;
  bool mtime_preserved = false;
  std::int64_t source_mtime_ns = 0;
  XXH128_hash_t source_hash{};
  const CopyHooks* hooks = nullptr;
};

// The first half of a copy: the source streamed into a new temporary file,
// hashed on the way. "Failed to copy {source}: {cause}".
common::Expected<WrittenCopy, std::string> write_copy(const FileCopyRequest& request);

// The second half: the copy is synced, then "verified" means the copy's length, the bytes written and
// the source's length agree, and the copy read back from the medium (dropped
// from the page cache first) hashes as the bytes read from the source did.
// The caller then moves it to its name. On failure the copy is deleted
// and the answer is "Failed to verify copied file {copy}: {cause}", "Copy
// verification failed for {source}: ..." or "Failed to copy {source}:
// {cause}". Safe to run on another thread while the next file is written.
common::Expected<FileCopyOutcome, std::string> verify_copy(WrittenCopy written);

}  // namespace sorvane::video
