#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace sorvane::engine {
namespace {

constexpr int kCreateAttempts = 16;

std::string errno_text(int error) { return std::strerror(error); }

std::string temp_sibling_name(const std::string& output_path, unsigned suffix) {
  const auto slash = output_path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : output_path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? output_path : output_path.substr(slash + 1);
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", suffix);
  return folder + "." + name + "." + tag + ".partial";
}

}  // namespace

void remove_existing_output(const std::string& output_path) {
  struct stat info {};
  if (::lstat(output_path.c_str(), &info) != 0) return;
  if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) ::unlink(output_path.c_str());
}

bool is_same_file(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Status write_whole_file(const std::string& path, const void* data, size_t size) {
  auto target = OutputTarget::create(path);
  if (!target.is_ok()) return target.status();
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(target.value()->fd(), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0)
      return Status::failure("Cannot write " + target.value()->temp_path() + ": " + errno_text(errno));
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return target.value()->commit();
}

Result<std::unique_ptr<OutputTarget>> OutputTarget::create(const std::string& output_path) {
  if (output_path.empty() || output_path.back() == '/')
    return Status::failure("Cannot write the output \"" + output_path + "\": not a file path");
  struct stat info {};
  if (::stat(output_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return Status::failure("Cannot write the output " + output_path + ": it is a folder");

  std::random_device random;
  int error = 0;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string temp_path = temp_sibling_name(output_path, random());
    const int fd = ::open(temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
      return std::unique_ptr<OutputTarget>(new OutputTarget(output_path, std::move(temp_path), fd));
    error = errno;
    if (error != EEXIST) break;
  }
  return Status::failure("Cannot create a file next to " + output_path + ": " + errno_text(error));
}

OutputTarget::~OutputTarget() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_path_.c_str());
}

Status OutputTarget::commit() {
  const int closed = ::close(fd_);
  const int close_error = errno;
  fd_ = -1;
  if (closed != 0)
    return Status::failure("Cannot finish writing " + temp_path_ + ": " + errno_text(close_error));
  if (::rename(temp_path_.c_str(), output_path_.c_str()) != 0)
    return Status::failure("Cannot move the finished file to " + output_path_ + ": " + errno_text(errno));
  committed_ = true;
  return Status::ok();
}

}  // namespace sorvane::engine
