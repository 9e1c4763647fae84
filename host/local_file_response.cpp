#include "local_file_response.h"

#include "request_head.h"

#include "byte_range.h"
#include "mime_types.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace sorvane::host {
namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

struct FileDescriptor {
  explicit FileDescriptor(int fd) : fd(fd) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int fd;
};

}  // namespace

void respond_with_local_file(const std::filesystem::path& file, const httplib::Request& request,
                             httplib::Response& response) {
  // Without waiting: a named pipe would hold the request thread until some
  // writer came; only a regular file is served.
  auto descriptor =
      std::make_shared<FileDescriptor>(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (descriptor->fd < 0 || ::fstat(descriptor->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    response.status = 404;
    response.set_content("Not a readable file", "text/plain");
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::optional<std::string_view> range_header;
  const std::string range_value = request.get_header_value(kByteRangeHeader.data());
  if (request.has_header(kByteRangeHeader.data())) range_header = range_value;
  const ByteRangeAnswer range = answer_byte_range(range_header, size);

  response.set_header("Accept-Ranges", "bytes");
  // A render may be written again under the same name; never show a stale copy.
  response.set_header("Cache-Control", "no-store");
  if (range.kind == ByteRangeAnswer::Kind::kUnsatisfiable) {
    response.status = 416;
    response.set_header("Content-Range", range.content_range(size));
    return;
  }

  std::uint64_t first = 0;
  std::uint64_t length = size;
  response.status = 200;
  if (range.kind == ByteRangeAnswer::Kind::kPartial) {
    response.status = 206;
    response.set_header("Content-Range", range.content_range(size));
    first = range.first;
    length = range.length();
  }
  const std::string content_type(mime_type_for(file));
  if (length == 0) {
    response.set_content("", content_type);
    return;
  }
  response.set_content_provider(
      static_cast<std::size_t>(length), content_type.c_str(),
      [descriptor, first, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, length - offset));
        std::vector<char> buffer(want);
        const ssize_t got = ::pread(descriptor->fd, buffer.data(), want,
                                    static_cast<off_t>(first + offset));
        // A file that shrank under us ends the response early: the client
        // sees a short body rather than invented bytes.
        if (got <= 0) return false;
        return sink.write(buffer.data(), static_cast<std::size_t>(got));
      });
}

}  // namespace sorvane::host
