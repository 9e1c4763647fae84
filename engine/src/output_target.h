// Where an export writes: a hidden temporary sibling of the output in the
// same folder, renamed over the output only when the export completed, so a
// failed, cancelled or killed export never touches the file already at the
// output path (a delivered render stays until its replacement is whole).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "status.h"

namespace sorvane::engine {

// True when both paths name the same existing file (links followed).
bool is_same_file(const std::string& a, const std::string& b);

// Writes `size` bytes as the whole file at `path`, replacing any file there,
// through a temporary sibling, so a reader never sees half a file.
Status write_whole_file(const std::string& path, const void* data, size_t size);

class OutputTarget {
 public:
  // Creates the temporary sibling exclusively (never through a link) and
  // holds a lock on it while it lives. Siblings an export of the same output
  // left behind when its process was killed (no longer locked) are removed
  // first.
  static Result<std::unique_ptr<OutputTarget>> create(const std::string& output_path);
  ~OutputTarget();  // removes the temporary file unless committed
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  int fd() const { return fd_; }
  const std::string& temp_path() const { return temp_path_; }

  // Closes the file and renames it onto the output path, replacing what was
  // there in one step.
  Status commit();

 private:
  OutputTarget(std::string output_path, std::string temp_path, int fd, int lock_fd)
      : output_path_(std::move(output_path)), temp_path_(std::move(temp_path)), fd_(fd), lock_fd_(lock_fd) {}
  std::string output_path_;
  std::string temp_path_;
  int fd_ = -1;
  // The same open file as `fd_`: keeps the lock until the rename is done.
  int lock_fd_ = -1;
  bool committed_ = false;
};

}  // namespace sorvane::engine
