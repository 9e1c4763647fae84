#include "shell/support_log_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sorvane::shell {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads exactly `size` bytes at `offset` into `out`; false on an error or
// when the file turns out shorter (it may be truncated meanwhile).
bool read_at(int fd, off_t offset, std::size_t size, char* out) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, out, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<std::string> read_last_lines(const std::filesystem::path& file, std::size_t line_count) {
  ReadOnlyFile in(file);
  struct stat info {};
  if (in.fd() < 0 || ::fstat(in.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (line_count == 0) return std::string();

  // The size is taken once: lines appended while we read are not part of
  // this excerpt, and a last line still being written may be cut short.
  const off_t end = info.st_size;
  std::string tail;  // the bytes from `start` to `end`
  off_t start = end;
  std::size_t line_feeds = 0;  // in `tail`, not counting one that ends the file
  // Enough is read once the line feed before the first wanted line is in
  // hand, that is line_count line feeds before the end.
  while (start > 0 && line_feeds < line_count) {
    const auto chunk = static_cast<std::size_t>(std::min<off_t>(start, kChunk));
    std::string block(chunk, '\0');
    if (!read_at(in.fd(), start - static_cast<off_t>(chunk), chunk, block.data())) return std::nullopt;
    const bool ends_file = start == end;
    start -= static_cast<off_t>(chunk);
    line_feeds += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
    if (ends_file && block.back() == '\n') --line_feeds;
    tail.insert(0, block);
  }

  std::size_t search_end = tail.size();  // line feeds before this position count
  if (!tail.empty() && tail.back() == '\n') --search_end;
  for (std::size_t found = 0; search_end > 0;) {
    const auto feed = tail.rfind('\n', search_end - 1);
    if (feed == std::string::npos) break;
    if (++found == line_count) return tail.substr(feed + 1);
    search_end = feed;
  }
  return tail;  // the whole file has line_count lines or fewer
}

}  // namespace sorvane::shell
