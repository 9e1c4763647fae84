#pragma once
// Small folder trees shaped like camera cards, written into a test's folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sorvane::video::testing {

// A file of `size` bytes (folders made as needed), optionally with its
// modification time set to `mtime` seconds after the epoch.
inline std::filesystem::path write_file(const std::filesystem::path& path, std::size_t size = 1,
                                        std::time_t mtime = 0) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  if (mtime != 0) {
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  return path;
}

// A file of `size` bytes that differ with `seed` and along the file, so a
// copy of the wrong file or a shifted chunk reads differently.
inline std::filesystem::path write_patterned_file(const std::filesystem::path& path, std::size_t size,
                                                  unsigned seed) {
  std::filesystem::create_directories(path.parent_path());
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u ^ seed;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path make_folder(const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace sorvane::video::testing
