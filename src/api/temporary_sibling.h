#pragma once
// A file written under a unique hidden name beside its destination and only
// then given the destination's name, so no reader ever sees it half-written
// and two writers of one destination never publish each other's bytes.
// Removed when it goes out of scope unpublished.
#include "common/expected.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::api {

// Writes all of `bytes` to `fd`; the operating system's description on failure.
common::Expected<std::monostate, std::string> write_all(int fd, std::string_view bytes);

class TemporarySibling {
 public:
  // Creates "<folder>/.<name>.tmp<pid>-<random>" exclusively (never through a
  // link), mode 0644. Fails with the operating system's description.
  static common::Expected<TemporarySibling, std::string> create(const std::filesystem::path& destination);

  TemporarySibling(TemporarySibling&& other) noexcept;
  TemporarySibling& operator=(TemporarySibling&&) = delete;
  TemporarySibling(const TemporarySibling&) = delete;
  ~TemporarySibling();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Appends all of `bytes`; the operating system's description on failure.
  common::Expected<std::monostate, std::string> write(std::string_view bytes);

  // Flushes the file to disk and gives it the destination's name, replacing
  // any file there in one step.
  common::Expected<std::monostate, std::string> publish_replacing();

  // As publish_replacing, but only when nothing holds the destination's name:
  // answers false (and keeps the file) when something does.
  common::Expected<bool, std::string> publish_unless_taken(const std::filesystem::path& destination);

 private:
  TemporarySibling(std::filesystem::path destination, std::filesystem::path path, int fd);
  common::Expected<std::monostate, std::string> flush_and_close();

  std::filesystem::path destination_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool published_ = false;
};

}  // namespace sorvane::api
