#pragma once
// The screenshots a support report carries: images from the user's Pictures,
// Desktop and Downloads folders or the private temporary folder, recognised
// by their first bytes, at most four, each at most 8 MiB.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::api {

inline constexpr std::size_t kMostScreenshots = 4;
inline constexpr std::size_t kLargestScreenshot = 8 * 1024 * 1024;

struct SupportScreenshot {
  std::string filename;        // last piece of the canonical path
  std::string content_base64;  // the whole file, standard Base64 with padding
  std::string content_type;    // "image/png", ...
};

// The folders screenshots may be read from, canonical; a folder the system
// does not name, or whose canonical path cannot be found, is left out.
std::vector<std::filesystem::path> screenshot_roots();

// The image type its first bytes show ("image/png", "image/jpeg",
// "image/gif", "image/webp", "image/heic"), or none.
std::optional<std::string> sniff_image_type(std::string_view head);

// One screenshot, or none (the reason logged): a path that cannot be
// resolved, lies outside `roots`, is not a regular file, is empty or over
// 8 MiB, or is not a recognised image. Read from its canonical path.
std::optional<SupportScreenshot> read_support_screenshot(const std::string& path,
                                                         const std::vector<std::filesystem::path>& roots);

// Why `path` would not be attached to a report, or none when it would: the
// same rules as `read_support_screenshot`, reading only the file's size and
// first bytes. Lets the dialog say so before anything is sent.
std::optional<std::string> support_screenshot_refusal(const std::string& path,
                                                      const std::vector<std::filesystem::path>& roots);

// The command: one {path, attachable, reason} per path, in order.
nlohmann::ordered_json check_support_screenshots_command(const std::vector<std::string>& paths);

// The screenshots among the first four paths, in order; empty without paths.
std::vector<SupportScreenshot> read_support_screenshots(const std::optional<std::vector<std::string>>& paths);

}  // namespace sorvane::api
