/*
 * mkstemp creates the file under the system's temporary folder, and its descriptor is closed at
 * once; a stream then opens the same name and fills it. Copying is ruled out because two owners of
 * one path would both remove it.
 */
#pragma once
// A uniquely named file holding given bytes, removed when the test ends.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace sorvane::analysis::testing {

class TempFile {
 public:
  explicit TempFile(std::span<const std::uint8_t> bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-a-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    path_ = pattern;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace sorvane::analysis::testing
