#pragma once
// A file opened read-only for the container reader, with positioned reads.
// The reader never seeks a shared cursor, so one open file serves any order
// of reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::analysis {

// A value, or the platform's description of the failed I/O step.
template <class T>
struct IoResult {
  std::optional<T> value;
  std::string error;

  static IoResult success(T v) { return IoResult{std::move(v), {}}; }
  static IoResult failure(std::string text) { return IoResult{std::nullopt, std::move(text)}; }
  bool ok() const { return value.has_value(); }
};

class ReadOnlyFile {
 public:
  // Opens the regular file `path` read-only, never waiting on a pipe or
  // device; the error is "{strerror}" of open(2) or "not a regular file".
  static IoResult<ReadOnlyFile> open(const std::string& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The file's length from its metadata.
  IoResult<std::uint64_t> length() const;
  int fd() const { return fd_; }

 private:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Exactly `length` bytes from `offset`; a read past the end is an error.
IoResult<std::vector<std::uint8_t>> read_exact_at(const ReadOnlyFile& file, std::uint64_t offset,
                                                  std::size_t length);

// Reads exactly `out.size()` bytes from `offset` into `out`; the error text or empty on success.
std::string read_exact_into(const ReadOnlyFile& file, std::uint64_t offset, std::uint8_t* out,
                            std::size_t length);

}  // namespace sorvane::analysis
