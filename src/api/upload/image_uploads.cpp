/*
 * Sends photos and poster images to storage and registers batches of photos with a customer. Both
 * kinds of image take one route, which checks the path and the contents, asks the service for an
 * upload address, and PUTs the bytes there; a small constant per kind supplies the wording, the
 * endpoint and the checks that differ. Failures travel back as finished texts, and the first
 * failing step ends the work. A batch sends its photos one after another and registers them in a
 * single request only when all are stored. The command functions at the end run the same code with
 * the default settings.
 */
#include "api/upload/image_uploads.h"

#include "api/api_connection.h"
#include "api/failure_texts.h"
#include "api/upload/storage_transfer.h"
#include "api/url_encoding.h"
#include "common/ascii_case.h"
#include "common/json_writer.h"
#include "common/log.h"
#include "common/regular_file.h"
#include "common/utf8_text.h"
#include "video/image_signature.h"
#include "video/media_kind.h"
#include "video/path_policy.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <memory>
#include <span>

namespace sorvane::api::upload {
namespace {

using std::chrono::milliseconds;

// The wait before attempt n is entry n - 2 below: 2000 ms before the second and 4000 ms before the
// third. Raising the number of attempts needs a further entry for each, or the index runs past the
// array.
constexpr int kTransferAttempts = 3;
constexpr milliseconds kTransferWaits[] = {2000ms, 4000ms};

// The texts and request of one kind of image.
struct ImageKind {
  std::string_view noun;              // "Photo" / "Thumbnail"
  std::string_view lower_noun;        // "photo" / "thumbnail"
  std::string_view address_endpoint;  // "photo_upload_url" / "thumbnail_upload_url"
  bool jpeg_or_png_only;              // posters are shown by browsers: no other content goes up
  bool photo_names_only;              // a photo's name (media_kind.h): .jpg, .jpeg, .png, .heic, .heif
};

// The last two values are the content and name rules. A photo must have a photo's name, and its
// contents are checked only for some extensions; a thumbnail may have any name, but its contents
// are checked every time.
constexpr ImageKind kPhoto{"Photo", "photo", "photo_upload_url", false, true};
constexpr ImageKind kThumbnail{"Thumbnail", "thumbnail", "thumbnail_upload_url", true, false};

// Holds the kind by reference, so the kind must outlive the request; the two constants above last
// for the whole program.
struct ImageRequest {
  const ImageKind& kind;
  std::string path;
  nlohmann::json address_body;  // {"extension"} or {"variant"}
  std::string content_type;
};

// Reads the whole file without ever waiting on a pipe or device; the error
// is the cause.
common::Expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  auto bytes = common::read_regular_file(path.string());
  if (!bytes) return common::unexpected(std::move(bytes).error());
  return std::string(bytes->begin(), bytes->end());
}

// The image's public address, or the failed step's text.
common::Expected<std::string, std::string> upload_image(const UploadSettings& settings, const std::string& customer_id,
                                                        const ImageRequest& image,
                                                        const std::optional<std::string>& auth_token) {
  const ImageKind& kind = image.kind;
  // Outside the roots the answer is the same whether the file exists or not.
  if (auto refusal = video::read_path_refusal(image.path, settings.allowed_roots)) {
    return common::unexpected(std::move(*refusal));
  }
  // Only a photo goes up as one: a file of another kind is never sent.
  if (kind.photo_names_only && video::media_file_kind(image.path) != video::MediaKind::Photo) {
    return common::unexpected("Not a photo: " + image.path);
  }
  // Looked up before the full validation so that a missing file gets the plain "not found" text
  // with the kind's name.
  struct stat status {};
  if (::stat(image.path.c_str(), &status) != 0) return common::unexpected(fmt::format("{} not found: {}", kind.noun, image.path));
  // The reads below use the path this returns, while the name checks and messages keep the path as
  // the caller gave it.
  auto resolved = video::validate_path(image.path, settings.allowed_roots);
  if (!resolved) return common::unexpected(std::move(resolved).error());
  // The id becomes a segment of the request address, so one that is refused ends the upload before
  // any request is made.
  auto segment = id_segment(customer_id, "customer id");
  if (!segment) return common::unexpected(std::move(segment).error());
  // Read and checked before the service is asked for an address: a file
  // that cannot go up costs no grant.
  auto bytes = read_whole_file(*resolved);
  if (!bytes) return common::unexpected(fmt::format("Failed to read {}: {}", kind.lower_noun, bytes.error()));
  // A photo named .jpg, .jpeg or .png must hold what its name says.
  const std::string extension = photo_extension(image.path);
  // A poster is checked whatever its name, a photo only when its extension claims JPEG or PNG. So
  // a .heic photo goes up without this check, while a HEIC file renamed to .jpg is refused.
  const bool jpeg_or_png = kind.jpeg_or_png_only || extension == "jpg" || extension == "jpeg" || extension == "png";
  if (jpeg_or_png && !video::has_image_signature(std::span(
                                   reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))) {
    return common::unexpected(fmt::format("Failed to read {}: not a JPEG or PNG image", kind.lower_noun));
  }

  std::shared_ptr<shell::HttpClient> client;
  try {
    // The connection and the later PUTs share this client, so the image timeout it is created with
    // covers the address request and the transfers alike.
    client = std::make_shared<shell::HttpClient>(transfer_client(settings.image_request_timeout));
  } catch (const std::exception& error) {
    return common::unexpected(std::string(error.what()));
  }
  const ApiConnection api(client, settings.api_base_url);
  auto reply = with_auth(api.request("POST", fmt::format("/api/customers/{}/{}", *segment, kind.address_endpoint))
                             .json_body(common::write_json(image.address_body, common::JsonKeyOrder::kByteOrder)),
                         auth_token)
                   .send();
  if (!reply) {
    // The opening words matter: failure_kind.cpp strips "Failed to get ...: " as a wrapper and
    // then classifies the cause after it.
    return common::unexpected(fmt::format("Failed to get {} upload URL: {}", kind.lower_noun, reply.error().description));
  }
  const std::string body = reply_body_for<PhotoUploadUrlResponse>(*reply);
  // Asked before parsing, so a reply that has a refusal text of its own is not reported as
  // unreadable.
  if (auto bodiless = bodiless_refusal_text(*reply, body)) {
    return common::unexpected(fmt::format("Failed to get {} upload URL: {}", kind.lower_noun, *bodiless));
  }
  auto envelope = read_api_response<PhotoUploadUrlResponse>(body);
  if (!envelope) {
    return common::unexpected(
        fmt::format("Failed to parse {} upload URL response: {}", kind.lower_noun, envelope.error().text()));
  }
  // A well-formed reply without data is a refusal; the service's own error text is passed on when
  // there is one, else a general one.
  if (!envelope->data) {
    return common::unexpected(envelope->error.value_or(fmt::format("Failed to get {} upload URL", kind.lower_noun)));
  }
  const PhotoUploadUrlResponse& grant = *envelope->data;
  // Storage is given the granted address and a content type but not the user's token. One grant
  // serves all the attempts.
  const StoragePut put{grant.upload_url, {"Content-Type: " + image.content_type}, settings.extra_ca_file};
  std::string last_error;
  // Every kind of failure is tried again, a refused status as well as a lost connection. Each
  // attempt overwrites the last error, so the final text tells only how the last one ended.
  for (int attempt = 1; attempt <= kTransferAttempts; ++attempt) {
    if (attempt > 1) settings.wait(kTransferWaits[attempt - 2]);
    auto stored = put_bytes(*client, put, *bytes);
    if (!stored) {
      last_error = fmt::format("{} upload network error: {}", kind.noun, stored.error());
    } else if (!stored->is_success()) {
      last_error = fmt::format("{} upload failed ({})", kind.noun, status_text(stored->status));
    } else {
      // The address comes from the grant, not from storage's reply, and is given out only once a
      // PUT has succeeded.
      return grant.public_url;
    }
  }
  // failure_kind.cpp matches this wording: it strips "Photo upload failed after 3 retries: " and
  // then recognises "Photo upload network error: " as a network failure. Changing either text
  // changes the kind it finds.
  return common::unexpected(
      fmt::format("{} upload failed after {} retries: {}", kind.noun, kTransferAttempts, last_error));
}

}  // namespace

std::string photo_extension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  // A dot in first place marks a hidden file rather than an extension, so ".photo" gives "jpg",
  // while "trip.day1.PNG" is cut at its last dot and gives "png".
  if (dot == std::string::npos || dot == 0) return "jpg";
  const std::string extension = name.substr(dot + 1);
  // The extension is sent in a JSON body, which must be valid UTF-8, so other bytes fall back to
  // the default.
  if (!common::is_valid_utf8(extension)) return "jpg";
  return common::ascii_lower(extension);
}

// Compares exactly, so the extension must already be in lower case: "HEIC" would come out as
// image/jpeg. Both "heic" and "heif" map to image/heic, and unknown extensions count as JPEG.
std::string photo_content_type(std::string_view extension) {
  if (extension == "heic" || extension == "heif") return "image/heic";
  if (extension == "png") return "image/png";
  return "image/jpeg";
}

common::Expected<UploadResult, std::string> upload_photo(const UploadSettings& settings,
                                                         const std::string& customer_id,
                                                         const std::string& photo_path,
                                                         const std::optional<std::string>& auth_token) {
  // One extension feeds both the address request and the content type, so the service and storage
  // are told the same thing about the file.
  const std::string extension = photo_extension(photo_path);
  auto url = upload_image(settings, customer_id,
                          {kPhoto, photo_path, {{"extension", extension}}, photo_content_type(extension)}, auth_token);
  if (!url) return common::unexpected(std::move(url).error());
  log::logger(log::kApi)->info("Photo uploaded: {}", *url);
  return UploadResult{true, std::move(*url)};
}

common::Expected<UploadResult, std::string> upload_thumbnail(const UploadSettings& settings,
                                                             const std::string& customer_id,
                                                             const std::string& image_path, const std::string& variant,
                                                             const std::optional<std::string>& auth_token) {
  // The service is told the variant in place of an extension.
  auto url = upload_image(settings, customer_id, {kThumbnail, image_path, {{"variant", variant}}, "image/jpeg"},
                          auth_token);
  if (!url) return common::unexpected(std::move(url).error());
  log::logger(log::kApi)->info("Thumbnail ({}) uploaded: {}", variant, *url);
  return UploadResult{true, std::move(*url)};
}

common::Expected<std::vector<std::string>, std::string> upload_photos_batch(
    const UploadSettings& settings, const std::string& customer_id, const std::vector<std::string>& photo_paths,
    const std::optional<std::string>& auth_token, std::optional<bool> photos_purchased_upfront) {
  auto logger = log::logger(log::kApi);
  std::vector<std::string> urls;
  for (std::size_t i = 0; i < photo_paths.size(); ++i) {
    logger->info("Uploading photo {}/{} for customer={}: {}", i + 1, photo_paths.size(), customer_id, photo_paths[i]);
    // Each photo asks for its own address and has its own retries. If the third of five fails, the
    // first two are already stored, but nothing is registered and their addresses are not
    // returned.
    auto uploaded = upload_photo(settings, customer_id, photo_paths[i], auth_token);
    if (!uploaded) return common::unexpected(std::move(uploaded).error());
    urls.push_back(std::move(uploaded->video_url));
  }
  // An empty batch succeeds without contacting the service.
  if (urls.empty()) return urls;

  nlohmann::json body{{"photo_urls", urls}};
  // The key is left out when the caller gave no value, which keeps "not stated" distinct from
  // false.
  if (photos_purchased_upfront) body["photos_purchased_upfront"] = *photos_purchased_upfront;
  // Needed again because the uploads keep their checked segment to themselves and return only the
  // image's address.
  auto segment = id_segment(customer_id, "customer id");
  if (!segment) return common::unexpected(std::move(segment).error());
  // The shared client's limits: the registration must not wait for ever.
  const ApiConnection api(std::make_shared<shell::HttpClient>(), settings.api_base_url);
  auto reply = with_auth(api.request("POST", "/api/customers/" + *segment + "/photos")
                             .json_body(common::write_json(body, common::JsonKeyOrder::kByteOrder)),
                         auth_token)
                   .send();
  if (!reply) return common::unexpected("Failed to register photos: " + reply.error().description);
  // Here the status decides, unlike the address request, which looks for data in the reply.
  if (!reply->is_success()) {
    const std::string text = reply->text();
    auto envelope = read_envelope(text);
    // A refusal whose body is not a readable envelope still yields a message, built from the
    // status and the raw text.
    const std::string refusal =
        envelope ? api_error_message("register photos", reply->status, envelope->error, envelope->errors, text)
                 : api_error_message("register photos", reply->status, std::nullopt, std::nullopt, text);
    logger->warn("Photo registration failed after the uploads succeeded: {}", refusal);
    return common::unexpected(refusal);
  }
  return urls;
}

common::Expected<UploadResult, std::string> upload_photo_command(const std::string& customer_id,
                                                                 const std::string& photo_path,
                                                                 const std::optional<std::string>& auth_token) {
  // The commands add only the process's default settings; results and error texts pass through
  // unchanged.
  return upload_photo(default_upload_settings(), customer_id, photo_path, auth_token);
}

common::Expected<std::vector<std::string>, std::string> upload_photos_batch_command(
    const std::string& customer_id, const std::vector<std::string>& photo_paths,
    const std::optional<std::string>& auth_token, const std::optional<bool>& photos_purchased_upfront) {
  return upload_photos_batch(default_upload_settings(), customer_id, photo_paths, auth_token,
                             photos_purchased_upfront);
}

common::Expected<UploadResult, std::string> upload_thumbnail_command(const std::string& customer_id,
                                                                     const std::string& image_path,
                                                                     const std::string& variant,
                                                                     const std::optional<std::string>& auth_token) {
  return upload_thumbnail(default_upload_settings(), customer_id, image_path, variant, auth_token);
}

}  // namespace sorvane::api::upload
