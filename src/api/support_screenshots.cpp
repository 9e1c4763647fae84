/*
 * Decides which image files may go with a support report and loads them. A path is first resolved
 * to its canonical form and must lie in one of a few user folders; only then is the file opened
 * and judged by its size and leading bytes. The interface can ask beforehand, which reads just the
 * start of each file and gives a reason for a refusal, while sending reads the whole file and
 * encodes it as base64. Sending repeats the checks, because a file may change after it was asked
 * about.
 */
#include "api/support_screenshots.h"

#include "common/log.h"
#include "common/path_text.h"
#include "platform/private_temp_dir.h"
#include "platform/user_dirs.h"
#include "video/base64.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

namespace sorvane::api {
namespace {

namespace fs = std::filesystem;

// Roots are stored in canonical form because they are compared with canonical paths: a root
// reached through a symbolic link would otherwise match nothing. A folder that is unknown or does
// not exist is left out.
void add_canonical(std::vector<fs::path>& roots, const std::optional<fs::path>& folder) {
  if (!folder) return;
  std::error_code error;
  fs::path canonical = fs::canonical(*folder, error);
  if (!error) roots.push_back(std::move(canonical));
}

// The file's bytes when it is a regular file of at most kLargestScreenshot
// bytes (one more is read to see it is larger); none when it cannot be read.
std::optional<std::string> read_bounded(const fs::path& file) {
  // Never through a link (the path is canonical) and never waiting on a FIFO.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  struct stat facts {};
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read
  // below.
  bool readable = ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode);
  char buffer[1 << 16];
  // The last read may pass the limit by up to one 64 KiB buffer, and those bytes are returned. The
  // caller must compare the size itself to recognise a file that is too large.
  while (readable && bytes.size() <= kLargestScreenshot) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      readable = false;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // An error midway discards what was already read, so a cut-off image is not taken for a whole
  // one.
  if (!readable) return std::nullopt;
  return bytes;
}

// The canonical path of `path` when it lies inside one of `roots`; else the
// refusal, and the text the log gives it.
struct Placement {
  fs::path canonical;
  // Empty means the path is accepted. This text goes to the interface and names no path; log_text
  // does.
  std::optional<std::string> refusal;
  std::string log_text;
};

// With no roots at all this is false, so every path is refused.
bool lies_inside(const fs::path& path, const std::vector<fs::path>& roots) {
  return std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) { return video::lies_within(path, root); });
}

Placement outside(const fs::path& where) {
  return {where, "it is not in Pictures, Desktop, Downloads or the temporary folder",
          "Support screenshot refused (outside approved directories): " + common::path_to_text(where)};
}

Placement place_screenshot(const std::string& path, const std::vector<fs::path>& roots) {
  // Starts as an error so that a path with a NUL, for which canonical is not called, takes the
  // refusal branch.
  std::error_code error = std::make_error_code(std::errc::invalid_argument);
  fs::path canonical;
  // A NUL would end the path early for the system: such a path never resolves.
  if (path.find('\0') == std::string::npos) canonical = fs::canonical(fs::path(path), error);
  if (error) {
    // Only a path inside is told missing: outside, the answer is the same
    // whether the file exists or not (judged by its nearest existing folder).
    const auto where = path.find('\0') == std::string::npos ? video::resolved_as_far_as_exists(fs::path(path))
                                                             : std::nullopt;
    // A missing file in Pictures goes on to "cannot be found", while a missing one in /etc is
    // answered as outside. A path with a NUL has no resolved place and also counts as outside.
    if (!where || !lies_inside(*where, roots)) return outside(where.value_or(fs::path(common::utf8_lossy(path))));
    return {{}, "the file cannot be found", "Support screenshot skipped (cannot resolve path): " + error.message()};
  }
  // Judged after links are resolved: a link in Downloads that leads to a file elsewhere is refused
  // for where it leads.
  if (!lies_inside(canonical, roots)) return outside(canonical);
  return {std::move(canonical), std::nullopt, {}};
}

constexpr const char* kWrongSize = "it is empty or over 8 MB";
constexpr const char* kNotAnImage = "it is not a PNG, JPEG, GIF, WebP or HEIC image";

}  // namespace

std::vector<fs::path> screenshot_roots() {
  std::vector<fs::path> roots;
  add_canonical(roots, platform::user_dir(platform::UserDir::kPictures));
  add_canonical(roots, platform::user_dir(platform::UserDir::kDesktop));
  add_canonical(roots, platform::user_dir(platform::UserDir::kDownloads));
  // Getting the temporary folder may throw; the other folders stay usable without it.
  try {
    add_canonical(roots, platform::private_temp_dir());
  } catch (const std::exception& failure) {
    log::logger(log::kApi)->warn("Temporary folder left out of the screenshot folders: {}", failure.what());
  }
  return roots;
}

std::optional<std::string> sniff_image_type(std::string_view head) {
  const auto at = [&](std::size_t offset, std::string_view text) {
    // The length is tested first, so a short file simply does not match. The furthest test ends at
    // byte 12, so a head of 16 bytes is enough.
    return head.size() >= offset + text.size() && head.substr(offset, text.size()) == text;
  };
  if (at(0, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (at(0, "\xFF\xD8\xFF")) return "image/jpeg";
  if (at(0, "GIF87a") || at(0, "GIF89a")) return "image/gif";
  // RIFF also opens WAV and AVI files; the tag at offset 8 tells WebP from them.
  if (at(0, "RIFF") && at(8, "WEBP")) return "image/webp";
  static constexpr std::array<std::string_view, 8> kHeicBrands = {"heic", "heix", "hevc", "hevx",
                                                                  "mif1", "heim", "heis", "msf1"};
  // MP4 files have "ftyp" here too, after a four-byte box size, so the brand at offset 8 decides:
  // "heic" is accepted, "isom" is not.
  if (at(4, "ftyp")) {
    for (std::string_view brand : kHeicBrands) {
      if (at(8, brand)) return "image/heic";
    }
  }
  return std::nullopt;
}

std::optional<SupportScreenshot> read_support_screenshot(const std::string& path, const std::vector<fs::path>& roots) {
  auto log = log::logger(log::kApi);
  const Placement placed = place_screenshot(path, roots);
  if (placed.refusal) {
    log->warn("{}", placed.log_text);
    return std::nullopt;
  }
  const fs::path& canonical = placed.canonical;
  std::optional<std::string> bytes = read_bounded(canonical);
  if (!bytes) return std::nullopt;
  if (bytes->empty() || bytes->size() > kLargestScreenshot) {
    log->warn("Support screenshot skipped (empty or over 8 MB): {}", path);
    return std::nullopt;
  }
  // The type comes from the content, not the extension: PNG data in a file named a.jpg is sent as
  // image/png under that name.
  std::optional<std::string> type = sniff_image_type(*bytes);
  if (!type) {
    log->warn("Support screenshot refused (not a recognized image): {}", path);
    return std::nullopt;
  }
  // Taken from the canonical path, so for a link it is the name of the file the link leads to.
  std::string name = common::path_to_text(canonical.filename());
  if (name.empty()) name = "screenshot.png";
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return SupportScreenshot{std::move(name), video::base64_encode(std::span(data, bytes->size())), std::move(*type)};
}

// No value means the file can be attached. Size and type are judged without loading the whole
// image.
std::optional<std::string> support_screenshot_refusal(const std::string& path, const std::vector<fs::path>& roots) {
  const Placement placed = place_screenshot(path, roots);
  if (placed.refusal) return placed.refusal;
  const int fd = ::open(placed.canonical.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("the file cannot be read");
  struct stat facts {};
  std::string head(16, '\0');
  // Stays negative when fstat fails or the file is not regular, so these cases share the answer
  // for a failed read.
  ssize_t got = -1;
  if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) {
    do {
      got = ::read(fd, head.data(), head.size());
    } while (got < 0 && errno == EINTR);
  }
  ::close(fd);
  if (got < 0) return std::string("the file cannot be read");
  // Comes before the type test so that an empty file, whose read gives 0 bytes, is told its size
  // is wrong and not that it is no image.
  if (facts.st_size <= 0 || static_cast<std::uintmax_t>(facts.st_size) > kLargestScreenshot) return std::string(kWrongSize);
  // Cuts off the zeros the buffer was filled with, leaving only bytes that came from the file.
  head.resize(static_cast<std::size_t>(got));
  if (!sniff_image_type(head)) return std::string(kNotAnImage);
  return std::nullopt;
}

// Gives one entry for each path in the order received, repeated paths included, with a null reason
// when the file is attachable. The limit on the number of screenshots is not applied here.
nlohmann::ordered_json check_support_screenshots_command(const std::vector<std::string>& paths) {
  const std::vector<fs::path> roots = screenshot_roots();
  nlohmann::ordered_json checked = nlohmann::ordered_json::array();
  for (const std::string& path : paths) {
    const auto refusal = support_screenshot_refusal(path, roots);
    checked.push_back({{"path", path}, {"attachable", !refusal}, {"reason", refusal ? nlohmann::ordered_json(*refusal) : nullptr}});
  }
  return checked;
}

std::vector<SupportScreenshot> read_support_screenshots(const std::optional<std::vector<std::string>>& paths) {
  if (!paths) return {};
  const std::vector<fs::path> roots = screenshot_roots();
  std::vector<SupportScreenshot> screenshots;
  // The limit counts paths tried, not images accepted, so a refused path uses up a place. The
  // result may be shorter than the list, and its positions need not match the paths.
  for (std::size_t i = 0; i < paths->size() && i < kMostScreenshots; ++i) {
    if (auto screenshot = read_support_screenshot((*paths)[i], roots)) screenshots.push_back(std::move(*screenshot));
  }
  return screenshots;
}

}  // namespace sorvane::api
