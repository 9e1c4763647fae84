/*
 * Locates the release file from the running program's own path, checks it and keeps the result for
 * the life of the process. Reading reports each failure as text, and this_release() turns failures
 * into an empty value, so that app_version() can fall back to the built-in version.
 */
#include "platform/release_info.h"

#include "common/json_fields.h"
#include "common/json_reader.h"
#include "common/log.h"
#include "common/path_text.h"
#include "shell/version.h"

#include <fstream>
#include <iterator>
#include <type_traits>

namespace sorvane::platform {

constexpr auto json_record_of(std::type_identity<ReleaseInfo>) {
  using namespace common;
  return json_record("ReleaseInfo", required_field("version", &ReleaseInfo::version),
                     optional_field("update_endpoint", &ReleaseInfo::update_endpoint),
                     optional_field("update_public_key", &ReleaseInfo::update_public_key));
}

namespace {

namespace fs = std::filesystem;

// A release file is a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxReleaseFileBytes = 64 * 1024;
constexpr std::size_t kMaxVersionLength = 64;

// Plain ASCII ranges do not depend on the locale and, unlike the <cctype> functions, are defined
// for negative char values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Works on the text of the path alone: /opt/app/bin/sorvane gives
// /opt/app/share/sorvane/release.json.
fs::path release_info_file(const fs::path& executable) {
  return executable.parent_path().parent_path() / "share" / "sorvane" / "release.json";
}

bool is_version_text(std::string_view text) {
  if (text.empty() || text.size() > kMaxVersionLength) return false;
  // Only the first dash separates; later ones belong to the pre-release part.
  const auto dash = text.find('-');
  const std::string_view numbers = text.substr(0, dash);
  // True while the current number has at least one digit. Each dot needs it and resets it, so
  // "1.6.0" passes, "1..2" fails at the second dot, and "1." fails after the loop. The count of
  // numbers is not fixed: "7" passes too.
  bool digit_seen = false;
  for (const char c : numbers) {
    if (is_digit(c)) {
      digit_seen = true;
    } else if (c == '.' && digit_seen) {
      digit_seen = false;
    } else {
      return false;
    }
  }
  if (!digit_seen) return false;
  if (dash == std::string_view::npos) return true;
  const std::string_view pre_release = text.substr(dash + 1);
  if (pre_release.empty()) return false;
  for (const char c : pre_release) {
    if (!is_alnum(c) && c != '.' && c != '-') return false;
  }
  return true;
}

common::Expected<ReleaseInfo, std::string> read_release_info(const fs::path& file) {
  std::error_code error;
  // The size is checked before any content is read, which keeps a huge file out of memory. Exactly
  // 65536 bytes still pass.
  const auto size = fs::file_size(file, error);
  if (error) return common::unexpected(error.message());
  if (size > kMaxReleaseFileBytes) return common::unexpected(std::string("the file is too large"));
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without end-of-file, and is caught
  // here before its empty text reaches the JSON reader.
  if (!in && !in.eof()) return common::unexpected(std::string("the file cannot be read"));
  auto info = common::read_json_text<ReleaseInfo>(text);
  if (!info) return common::unexpected(info.error().text());
  if (!is_version_text(info->version)) {
    return common::unexpected("\"" + info->version + "\" is not a version");
  }
  return std::move(*info);
}

const std::optional<ReleaseInfo>& this_release() {
  // A static local is initialised once, even with several threads calling, so a file changed later
  // is not noticed until the next start.
  static const std::optional<ReleaseInfo> release = []() -> std::optional<ReleaseInfo> {
    std::error_code error;
    // The link names the real executable, however the program was started.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path file = release_info_file(executable);
    // A missing file is an ordinary case and returns without a warning.
    if (!fs::exists(file, error)) return std::nullopt;
    auto info = read_release_info(file);
    if (!info) {
      log::logger(log::kShell)->warn("Ignoring the release file {}: {}", common::path_to_text(file), info.error());
      return std::nullopt;
    }
    return std::move(*info);
  }();
  return release;
}

std::string_view app_version() {
  const auto& release = this_release();
  // The view points into the static value above, so it stays valid after the return.
  return release ? std::string_view(release->version) : shell::kVersion;
}

}  // namespace sorvane::platform
