#include "api/branding_cache.h"

#include "api/api_base_url.h"
#include "api/app_data_folder.h"
#include "api/cache_key.h"
#include "api/media_download.h"
#include "common/log.h"
#include "common/path_text.h"
#include "native/media_queries.h"
#include "video/image_signature.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

#include <fmt/format.h>

namespace sorvane::api {
namespace {

namespace fs = std::filesystem;

// The intro and outro get the time an operator would wait for a clip of
// some seconds; the logo gets the same bound (it has no reason to be slower).
constexpr std::chrono::seconds kDownloadTimeout{120};
constexpr std::uint64_t kLargestClip = 1024ULL * 1024 * 1024;
constexpr std::uint64_t kLargestLogo = 32ULL * 1024 * 1024;
constexpr long kLogoFreshSeconds = 86'400;

// Why the file at `path` is not the kind an element keeps; none when it is.
using KindCheck = std::optional<std::string> (*)(const fs::path& path);

// A logo is a PNG or JPEG picture the engine's image reader decodes whole
// (the reader QR detection uses, and the logo overlay's decoder reads the
// same files).
std::optional<std::string> logo_kind_refusal(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<std::uint8_t, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  if (!video::has_image_signature(std::span(head.data(), static_cast<std::size_t>(in.gcount())))) {
    return std::string("it is not a PNG or JPEG image");
  }
  if (auto decoded = native::detect_qr_in_image(path.string()); !decoded) {
    return "the image cannot be decoded (" + decoded.error() + ")";
  }
  return std::nullopt;
}

// An intro or outro is a video: the engine finds a picture stream with a
// size and a duration in it.
std::optional<std::string> clip_kind_refusal(const fs::path& path) {
  if (auto probed = native::get_video_metadata(path.string()); !probed) {
    return "it is not a video (" + probed.error() + ")";
  }
  return std::nullopt;
}

// One branding element: its word in texts and log lines, its folder, how
// its file is named and what kind of file it keeps.
struct Element {
  std::string_view word;       // "intro"
  std::string_view capital;    // "Intro"
  std::string_view folder;     // "intros"
  std::uint64_t max_bytes;
  KindCheck kind_refusal;
};

constexpr Element kIntro{"intro", "Intro", "intros", kLargestClip, &clip_kind_refusal};
constexpr Element kOutro{"outro", "Outro", "outros", kLargestClip, &clip_kind_refusal};
constexpr Element kLogo{"logo", "Logo", "logos", kLargestLogo, &logo_kind_refusal};

const Element& element_of(BrandingElement element) {
  switch (element) {
    case BrandingElement::kIntro: return kIntro;
    case BrandingElement::kOutro: return kOutro;
    case BrandingElement::kLogo: break;
  }
  return kLogo;
}

// A cached copy is used only while it is still the kind its element keeps:
// one that is not (left by an older build, say) is removed and fetched anew.
bool usable_copy(const Element& element, const fs::path& file) {
  if (!element.kind_refusal(file)) return true;
  log::logger(log::kApi)->warn("Cached DZ {} {} is not the kind it should be; fetching it again", element.word,
                               common::path_to_text(file));
  std::error_code ignored;
  fs::remove(file, ignored);
  return false;
}

std::string failure_text(const Element& element, const DownloadFailure& failure) {
  switch (failure.step) {
    case DownloadFailure::Step::kClient:
      return failure.detail;  // "Failed to create HTTP client: {}"
    case DownloadFailure::Step::kNoResponse:
      return fmt::format("Failed to download {}: {}", element.word, failure.detail);
    case DownloadFailure::Step::kStatus:
      return fmt::format("{} download failed with status: {}", element.capital, failure.detail);
    case DownloadFailure::Step::kBody:
      return fmt::format("Failed to read {} bytes: {}", element.word, failure.detail);
    case DownloadFailure::Step::kEmpty:
      return fmt::format("Downloaded {} file is empty", element.word);
    case DownloadFailure::Step::kWrite:
      break;
  }
  return fmt::format("Failed to write {} file: {}", element.word, failure.detail);
}

// Downloads `address` into a private sibling of `destination` and publishes
// it there in one step when it is the element's kind; a failure leaves
// `destination` as it was and nothing beside it.
CommandResult<std::string> download_and_publish(const Element& element, const std::string& address,
                                                const fs::path& destination, std::string_view service_base_url) {
  auto log = log::logger(log::kApi);
  log->info("Downloading DZ {} from: {}", element.word, address_for_log(address));
  auto file = TemporarySibling::create(destination);
  if (!file) return common::unexpected(fmt::format("Failed to write {} file: {}", element.word, file.error()));
  DownloadLimits limits{kDownloadTimeout, element.max_bytes};
  limits.plain_http_service = std::string(service_base_url);
  auto bytes = download_into(address, *file, limits);
  if (!bytes) return common::unexpected(failure_text(element, bytes.error()));
  if (auto wrong_kind = element.kind_refusal(file->path())) {
    return common::unexpected(
        fmt::format("Refused the {} downloaded from {}: {}", element.word, address_for_log(address), *wrong_kind));
  }
  if (auto published = file->publish_replacing(); !published) {
    return common::unexpected(fmt::format("Failed to finalize {} file: {}", element.word, published.error()));
  }
  const std::string path = common::path_to_text(destination);
  log->info("DZ {} cached at: {} ({} bytes)", element.word, path, *bytes);
  return path;
}

common::Expected<fs::path, std::string> element_folder(const Element& element) {
  return ensure_app_data_subfolder(element.folder, fmt::format("Failed to create {} directory", element.folder));
}

CommandResult<std::string> download_clip(const Element& element, const std::string& address,
                                         std::string_view service_base_url) {
  auto folder = element_folder(element);
  if (!folder) return common::unexpected(std::move(folder).error());
  const fs::path destination =
      *folder / fmt::format("{}_{}.{}", element.word, cache_key(address), cached_media_extension(address));
  struct stat facts {};
  if (::stat(destination.c_str(), &facts) == 0 && facts.st_size > 0 && usable_copy(element, destination)) {
    const std::string path = common::path_to_text(destination);
    log::logger(log::kApi)->info("Using cached DZ {}: {}", element.word, path);
    return path;
  }
  return download_and_publish(element, address, destination, service_base_url);
}

bool is_fresh_logo(const fs::path& file) {
  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0 || facts.st_size <= 0) return false;
  const std::time_t now = std::time(nullptr);
  // A time in the future counts as fresh.
  return now - facts.st_mtime < kLogoFreshSeconds;
}

}  // namespace

std::string cached_media_extension(std::string_view address) {
  std::string path;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  char* part = nullptr;
  if (url && curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) == CURLUE_OK &&
      curl_url_get(url.get(), CURLUPART_PATH, &part, 0) == CURLUE_OK) {
    path = part;
    curl_free(part);
  }
  // The last piece that is neither empty nor "."; ".." and a name without a
  // dot after its first character have no extension.
  while (!path.empty() && (path.back() == '/' || (path.size() >= 2 && path.ends_with("/.")) || path == ".")) {
    path.pop_back();
  }
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (name == ".." || dot == std::string::npos || dot == 0) return "mp4";
  return name.substr(dot + 1);
}

CommandResult<std::string> download_branding(BrandingElement which, const std::string& address,
                                             std::string_view service_base_url) {
  const Element& element = element_of(which);
  if (which != BrandingElement::kLogo) return download_clip(element, address, service_base_url);
  auto folder = element_folder(kLogo);
  if (!folder) return common::unexpected(std::move(folder).error());
  // One file per address: another dropzone's logo, or a new address of this
  // one, never comes from an older download.
  const fs::path destination = *folder / fmt::format("dz_logo_{}.png", cache_key(address));
  if (is_fresh_logo(destination) && usable_copy(kLogo, destination)) {
    const std::string path = common::path_to_text(destination);
    log::logger(log::kApi)->info("Using cached DZ logo: {}", path);
    return path;
  }
  return download_and_publish(kLogo, address, destination, service_base_url);
}

CommandResult<std::string> download_dz_intro(shell::AppHandle&, const std::string& intro_url) {
  return download_branding(BrandingElement::kIntro, intro_url, api_base_url());
}

CommandResult<std::string> download_dz_outro(shell::AppHandle&, const std::string& outro_url) {
  return download_branding(BrandingElement::kOutro, outro_url, api_base_url());
}

CommandResult<std::string> download_dz_logo(shell::AppHandle&, const std::string& logo_url) {
  return download_branding(BrandingElement::kLogo, logo_url, api_base_url());
}

}  // namespace sorvane::api
