#pragma once
// Folder trees deeper than the longest path the system takes whole: made,
// written, read and removed one folder at a time by handle, as no call that
// takes a whole path can.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::video::testing {

// Handle of the entry `relative` below `base` (every folder on the way opened
// by handle); `create` makes the missing folders and the file. -1 on failure.
inline int open_below(const std::filesystem::path& base, const std::filesystem::path& relative, int flags,
                      bool create = false) {
  int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::filesystem::path parent = relative.parent_path();
  for (const std::filesystem::path& piece : parent) {
    if (folder < 0) return -1;
    if (create) ::mkdirat(folder, piece.c_str(), 0755);
    const int next = ::openat(folder, piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    folder = next;
  }
  if (folder < 0) return -1;
  const int fd = ::openat(folder, relative.filename().c_str(), flags | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
  ::close(folder);
  return fd;
}

inline void write_below(const std::filesystem::path& base, const std::filesystem::path& relative,
                        const std::string& bytes) {
  const int fd = open_below(base, relative, O_WRONLY | O_TRUNC, true);
  ASSERT_GE(fd, 0) << "cannot create " << relative;
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The file's bytes, or "(missing)".
inline std::string read_below(const std::filesystem::path& base, const std::filesystem::path& relative) {
  const int fd = open_below(base, relative, O_RDONLY);
  if (fd < 0) return "(missing)";
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return bytes;
}

// `levels` folder names of `length` bytes each, distinct by level.
inline std::filesystem::path long_names(int levels, std::size_t length) {
  std::filesystem::path names;
  for (int level = 0; level < levels; ++level) {
    names /= std::to_string(level) + std::string(length - std::to_string(level).size(), 'd');
  }
  return names;
}

// Removes everything below the folder open as `folder`, at any depth.
inline void remove_entries(int folder) {
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::dup(folder))) {
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
  }
  for (const std::string& name : names) {
    const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below >= 0) {
      remove_entries(below);
      ::close(below);
      ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

// Empties `folder` on the way out, however deep its tree goes (the test's
// temporary folder is then removed as usual).
class DeepTreeCleanup {
 public:
  explicit DeepTreeCleanup(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~DeepTreeCleanup() {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    remove_entries(fd);
    ::close(fd);
  }
  DeepTreeCleanup(const DeepTreeCleanup&) = delete;
  DeepTreeCleanup& operator=(const DeepTreeCleanup&) = delete;

 private:
  std::filesystem::path folder_;
};

}  // namespace sorvane::video::testing
