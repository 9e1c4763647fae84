/*
 * Carries the three steps of sharing a corpus candidate: creating it, sending its telemetry file
 * to storage, and marking it complete. The steps share no state here, so the caller passes the
 * upload address and the candidate id from one to the next. Creation and completion talk to the
 * service with the optional token, while the telemetry step checks a local file and sends it to
 * the given address. The upload and completion report failure as a text and success as an empty
 * optional, which the command wrappers turn into a rejection or null.
 */
#include "api/upload/corpus_uploads.h"

#include "api/api_error_message.h"
#include "api/failure_texts.h"
#include "api/upload/storage_transfer.h"
#include "api/url_encoding.h"
#include "common/json_writer.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/regular_file.h"
#include "video/path_policy.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace sorvane::api::upload {
namespace fs = std::filesystem;
namespace {

// Whole components: /x/exports2/f does not lie inside /x/exports.
bool lies_inside(const fs::path& path, const fs::path& folder) {
  auto folder_end = folder.end();
  // A trailing separator would add an empty last component.
  if (!folder.empty() && folder.filename().empty()) --folder_end;
  // The path lies inside when the folder's components run out first: /x/exports against
  // /x/exports/a.json reaches the folder's end, while /x/exports2/f stops at the second name. A
  // path equal to the folder also counts as inside.
  auto [folder_at, path_at] = std::mismatch(folder.begin(), folder_end, path.begin(), path.end());
  return folder_at == folder_end;
}

}  // namespace

common::Expected<nlohmann::ordered_json, std::string> create_corpus_candidate(
    const ApiConnection& api, const nlohmann::ordered_json& data, const std::optional<std::string>& auth_token) {
  const std::string body = common::write_json(data, common::JsonKeyOrder::kByteOrder);
  auto reply = with_auth(api.request("POST", "/api/corpus_candidates").json_body(body), auth_token).send();
  if (!reply) return common::unexpected(network_error_text(reply.error()));
  const std::string text = reply->text();
  // Creation accepts 201 alone; even a 200 is reported as a failure.
  if (reply->status != 201) {
    return common::unexpected(
        fmt::format("Failed to create corpus candidate ({}): {}", status_text(reply->status), body_excerpt(text)));
  }
  try {
    // Through the sorted form, so every object's keys come out in order.
    const nlohmann::json sorted = nlohmann::json::parse(text);
    // nlohmann::json keeps keys sorted and ordered_json keeps them as read, so parsing the sorted
    // dump fixes the ascending order.
    return nlohmann::ordered_json::parse(sorted.dump());
  } catch (const nlohmann::json::exception& error) {
    return common::unexpected(fmt::format("Invalid corpus candidate response: {}", error.what()));
  }
}

std::optional<std::string> upload_corpus_telemetry(const UploadSettings& settings, const std::string& upload_url,
                                                   const std::string& file_path) {
  if (!upload_url.starts_with("https://")) return std::string("Telemetry upload URL must be https");
  std::error_code error;
  // Both sides are made canonical before they are compared, so links and ".." cannot make an
  // outside file look like one in the folder.
  const fs::path folder = fs::canonical(settings.telemetry_export_dir, error);
  if (error) return "Telemetry export dir unavailable: " + error.message();
  const fs::path file = fs::canonical(file_path, error);
  // Outside the folder the answer is the same whether the file exists or not.
  const std::string outside = "Telemetry file is outside the export directory: " + common::utf8_lossy(file_path);
  if (error) {
    // A NUL would cut the path short in system calls, so such a path is not looked up and gets the
    // outside answer. Otherwise the precise cause is given only when the part that could be
    // resolved lies in the folder.
    const auto where = file_path.find('\0') == std::string::npos ? video::resolved_as_far_as_exists(file_path)
                                                                  : std::nullopt;
    if (!where || !lies_inside(*where, folder)) return outside;
    return "Invalid telemetry file path: " + error.message();
  }
  if (!lies_inside(file, folder)) return outside;
  const auto status = fs::status(file, error);
  if (error) return "Cannot stat telemetry file: " + error.message();
  // Something other than a regular file counts as 0 bytes here, which avoids asking for a size it
  // may not have; the read below then refuses it, naming a directory as such.
  const std::uint64_t size = fs::is_regular_file(status) ? fs::file_size(file, error) : 0;
  if (error) return "Cannot stat telemetry file: " + error.message();
  // A file of exactly 26,214,400 bytes still goes up. The check comes before the read, so a larger
  // file is not loaded into memory.
  if (size > kTelemetryUploadCap) {
    return fmt::format("Telemetry file is {} bytes, above the {} byte cap", size, kTelemetryUploadCap);
  }
  std::string bytes;
  {
    // Never waits on a pipe or device that stands in the folder.
    auto read = common::read_regular_file(file.string());
    if (!read) {
      return fmt::format("Failed to read telemetry file: {}", fs::is_directory(status) ? "Is a directory" : "unreadable");
    }
    bytes.assign(read->begin(), read->end());
  }
  std::optional<shell::HttpClient> client;
  try {
    // Setting up the client may throw; the exception becomes a text like the other failures, so
    // callers need no handler for it.
    client.emplace(transfer_client(settings.telemetry_put_timeout));
  } catch (const std::exception& failure) {
    return fmt::format("Failed to create upload client: {}", failure.what());
  }
  const StoragePut put{upload_url, {"Content-Type: application/octet-stream"}, settings.extra_ca_file};
  auto reply = put_bytes(*client, put, bytes);
  // No reply at all and a reply with a failing status are separate cases, each with its own text.
  if (!reply) return "Telemetry upload failed: " + reply.error();
  if (!reply->is_success()) return fmt::format("Telemetry upload failed with status {}", status_text(reply->status));
  log::logger(log::kApi)->info("Corpus telemetry uploaded ({} bytes)", size);
  return std::nullopt;
}

std::optional<std::string> complete_corpus_candidate(const ApiConnection& api, const std::string& candidate_id,
                                                     const std::optional<std::string>& auth_token) {
  // The id is encoded because it becomes part of the request path.
  auto reply = with_auth(api.request("POST", fmt::format("/api/corpus_candidates/{}/complete",
                                                         percent_encode(candidate_id))),
                         auth_token)
                   .send();
  if (!reply) return network_error_text(reply.error());
  // Unlike creation, completion takes any success status, and the reply's body is read only for a
  // failure.
  if (reply->is_success()) return std::nullopt;
  return fmt::format("Failed to complete corpus candidate ({}): {}", status_text(reply->status),
                     body_excerpt(reply->text()));
}

shell::Answer upload_corpus_telemetry_command(const std::string& upload_url, const std::string& file_path) {
  auto failure = upload_corpus_telemetry(default_upload_settings(), upload_url, file_path);
  // The optional holds the failure, so a value means rejection and an empty one means success.
  return failure ? shell::reject(std::move(*failure)) : shell::resolve(nullptr);
}

shell::Answer complete_corpus_candidate_command(const ApiConnection& api, const std::string& candidate_id,
                                                const std::optional<std::string>& auth_token) {
  auto failure = complete_corpus_candidate(api, candidate_id, auth_token);
  return failure ? shell::reject(std::move(*failure)) : shell::resolve(nullptr);
}

}  // namespace sorvane::api::upload
