// import_music_file: one audio file copied into the music folder.
#include "api/app_data_folder.h"
#include "api/music_library.h"
#include "api/music_duration.h"
#include "api/music_sound.h"
#include "api/temporary_sibling.h"
#include "common/log.h"
#include "common/path_text.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace sorvane::api {
namespace {

namespace fs = std::filesystem;

// Names tried for another file of a taken name: "name (2).ext" up to this.
constexpr int kMostNameVariants = 999;

std::string os_error(int code) { return std::strerror(code); }

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// "Big Drop.MP3" -> "Big Drop (2).MP3"; a name without extension gets the
// number at its end.
std::string numbered_name(const std::string& name, int number) {
  const fs::path path(name);
  const std::string extension = path.extension().string();
  const std::string stem = name.substr(0, name.size() - extension.size());
  return fmt::format("{} ({}){}", stem, number, extension);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file at `path` holds exactly the bytes of the open source.
bool holds_same_bytes(const fs::path& path, int source_fd, off_t size) {
  OpenFile other(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  struct stat facts {};
  if (other.fd() < 0 || ::fstat(other.fd(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size != size) {
    return false;
  }
  char mine[65536], theirs[65536];
  for (off_t at = 0; at < size;) {
    const ssize_t want = static_cast<ssize_t>(std::min<off_t>(sizeof mine, size - at));
    if (::pread(source_fd, mine, want, at) != want || ::pread(other.fd(), theirs, want, at) != want) return false;
    if (std::memcmp(mine, theirs, static_cast<std::size_t>(want)) != 0) return false;
    at += want;
  }
  return true;
}

common::Expected<std::monostate, std::string> copy_into(int source_fd, TemporarySibling& target) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(source_fd, buffer, sizeof buffer);
    if (got == 0) return std::monostate{};
    if (got < 0) {
      if (errno == EINTR) continue;
      return common::unexpected(os_error(errno));
    }
    auto written = target.write(std::string_view(buffer, static_cast<std::size_t>(got)));
    if (!written) return written;
  }
}

ImportedMusicFile measured(const fs::path& destination, std::string filename) {
  const double duration = music_duration(destination);
  const std::string path = common::path_to_text(destination);
  log::logger(log::kApi)->info("Imported music file: {} ({:.1f}s)", path, duration);
  return ImportedMusicFile{path, common::utf8_lossy(filename), duration};
}

}  // namespace

CommandResult<ImportedMusicFile> import_music_file(shell::AppHandle& app, const std::string& source_path) {
  auto folder = ensure_app_data_subfolder(kMusicFolderName, "Failed to create music directory");
  if (!folder) return common::unexpected(std::move(folder).error());
  const auto refuse = [&](std::string_view reason) {
    return common::unexpected(fmt::format("Refusing to import {}: {}", common::utf8_lossy(source_path), reason));
  };
  // Only a file the page may name for reading at all: inside the allowed
  // roots or picked by the operator. Outside them the answer never tells
  // whether the file exists.
  if (auto refusal = video::input_path_refusal(source_path, app)) {
    // The import's own text names the path once.
    return refuse(refusal->starts_with(video::kOutsideRootsText) ? video::kOutsideRootsText : std::string_view(*refusal));
  }
  const std::string not_found = "File not found: " + source_path;
  struct stat source_facts {};
  if (::stat(source_path.c_str(), &source_facts) != 0) return common::unexpected(not_found);
  const std::optional<std::string> name = video::last_name(fs::path(source_path));
  if (!name) return common::unexpected(std::string("Invalid filename"));

  // Opened without waiting, so a FIFO or device never holds the command;
  // only a regular file is copied.
  OpenFile source(::open(source_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (source.fd() < 0 || ::fstat(source.fd(), &source_facts) != 0) {
    return common::unexpected("Failed to copy music file: " + os_error(errno));
  }
  if (!S_ISREG(source_facts.st_mode)) return common::unexpected("Not a regular file: " + source_path);
  // Only music enters the library, where the page's asset URL serves it.
  if (auto silent = no_sound_refusal(source_path)) return refuse(*silent);

  const fs::path destination = *folder / *name;
  struct stat existing {};
  if (::stat(destination.c_str(), &existing) == 0 && same_file(existing, source_facts)) {
    return common::unexpected("Cannot import a file onto itself: " + common::path_to_text(destination));
  }

  auto temporary = TemporarySibling::create(destination);
  if (!temporary) return common::unexpected("Failed to copy music file: " + temporary.error());
  if (auto copied = copy_into(source.fd(), *temporary); !copied) {
    return common::unexpected("Failed to copy music file: " + copied.error());
  }
  // A file already in the library keeps its name and content: the same file
  // imported again answers that copy, another file of the name is numbered.
  for (int number = 1; number <= kMostNameVariants; ++number) {
    const std::string candidate_name = number == 1 ? *name : numbered_name(*name, number);
    const fs::path candidate = *folder / candidate_name;
    if (holds_same_bytes(candidate, source.fd(), source_facts.st_size)) return measured(candidate, candidate_name);
    auto published = temporary->publish_unless_taken(candidate);
    if (!published) return common::unexpected("Failed to copy music file: " + published.error());
    if (*published) return measured(candidate, candidate_name);
  }
  return common::unexpected(
      fmt::format("Failed to copy music file: {} other files named {} are in the library", kMostNameVariants, common::utf8_lossy(*name)));
}

}  // namespace sorvane::api
