// send_support_report: relay, or the local copy when the service cannot
// take the report.
#include "api/support_report.h"

#include "api/api_error_message.h"
#include "api/failure_texts.h"
#include "common/json_fields.h"
#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/log.h"
#include "common/path_text.h"
#include "platform/os_version.h"
#include "shell/support_log_excerpt.h"
#include "platform/release_info.h"

#include <fmt/format.h>

namespace sorvane::api {
namespace {

// The bound is applied once, in send_support_report, before the report is either relayed or saved,
// so both forms carry the same log text.
constexpr std::size_t kLogTailChars = 50'000;
// A report with screenshots is larger: its own client waits longer for it.
constexpr shell::HttpClientSettings kScreenshotClient{std::chrono::seconds(10), std::chrono::seconds(300)};

// The relay's answer: "success" (false when missing) and "error".
struct SupportRelayResponse {
  // A reply must say so itself to count as relayed: a 200 answer with the body {} leaves this
  // false and ends as "failed".
  bool success = false;
  std::optional<std::string> error;
};

// The field list read_json_text uses for the relay's answer. The parameter only carries the type,
// so no response object is needed to ask for it.
constexpr auto json_record_of(std::type_identity<SupportRelayResponse>) {
  using namespace common;
  return json_record("SupportRelayResponse", defaulted_field("success", &SupportRelayResponse::success),
                     optional_field("error", &SupportRelayResponse::error));
}

// Leaves the path empty, so to_json writes no "path" key for a failed report.
SupportReportResult failed(std::string error) { return {"failed", std::nullopt, std::move(error)}; }

// The local copy, with the reason the relay did not happen.
SupportReportResult save_locally(const SupportReport& report, const std::string& reason) {
  // Takes the report as the operator gave it, not the relay body: the saved text can list the
  // screenshot paths but never holds the images themselves.
  auto log = log::logger(log::kApi);
  auto saved = save_support_report_to_disk(report);
  if (!saved) {
    log->error("Support report NOT sent ({}) and disk save failed: {}", reason, saved.error());
    // Both causes go into one error, because at this point the report exists neither at the
    // service nor on disk and either cause may be the one to solve.
    return failed(fmt::format("{} — saving locally also failed: {}", reason, saved.error()));
  }
  const std::string path = common::path_to_text(*saved);
  log->warn("Support report NOT sent ({}) — saved locally to {}", reason, path);
  // The error is filled in here too, with the reason the relay did not happen. A caller must
  // therefore tell the outcomes apart by the status, not by whether an error is present.
  return {"saved_locally", path, reason};
}

}  // namespace

nlohmann::ordered_json SupportReportResult::to_json() const {
  // An ordered_json keeps insertion order, so the status comes first whatever follows it.
  nlohmann::ordered_json json{{"status", status}};
  if (path) json["path"] = *path;
  if (error) json["error"] = *error;
  return json;
}

std::string support_report_body(const SupportReport& report, const std::vector<SupportScreenshot>& screenshots) {
  // Made an array explicitly so that a report without screenshots sends [] and not null.
  nlohmann::json shots = nlohmann::json::array();
  for (const SupportScreenshot& shot : screenshots) {
    shots.push_back({{"content_base64", shot.content_base64},
                     {"content_type", shot.content_type},
                     {"filename", shot.filename}});
  }
  // Absent texts are sent as null rather than left out, so the body has the same seven keys for
  // every report. An empty but present text stays an empty string.
  const auto or_null = [](const std::optional<std::string>& text) { return text ? nlohmann::json(*text) : nlohmann::json(); };
  const nlohmann::json body{
      {"app_version", std::string(platform::app_version())},
      {"customer_name", or_null(report.customer_name)},
      {"description", report.description},
      {"include_logs_tail", or_null(report.log_tail)},
      {"platform", platform::os_name_and_version()},
      {"reporter_name", or_null(report.user_name)},
      {"screenshots", std::move(shots)},
  };
  return common::write_json(body, common::JsonKeyOrder::kByteOrder);
}

// Gathers logs and images, makes one POST and sorts the outcome. No reply or a 5xx status leads to
// the local copy, a success status with "success" true to "sent", and everything else to "failed"
// without a local copy, since the service did answer and refused.
SupportReportResult send_support_report(const ApiConnection& api, const std::string& description,
                                        bool include_logs, const std::optional<std::string>& user_name,
                                        const std::optional<std::string>& customer_name,
                                        const std::optional<std::string>& auth_token,
                                        const std::optional<std::vector<std::string>>& screenshot_paths) {
  auto log = log::logger(log::kApi);
  // Filled by position: the nullopt is log_tail. The two names have the same type, so the compiler
  // would not notice if a reordering of SupportReport swapped them.
  SupportReport report{description, std::nullopt, user_name, customer_name, screenshot_paths};
  if (include_logs) report.log_tail = shell::tail_chars(shell::get_sanitized_support_log_excerpt(), kLogTailChars);
  const std::vector<SupportScreenshot> screenshots = read_support_screenshots(screenshot_paths);
  const std::string body = support_report_body(report, screenshots);

  // Declared outside the block that fills it because the reference taken below may point into it
  // until the request is sent.
  std::optional<ApiConnection> own;
  // Decided by the images that could be read, not by the paths given: if every path was refused,
  // the shared connection is used.
  if (!screenshots.empty()) {
    try {
      own.emplace(std::make_shared<shell::HttpClient>(kScreenshotClient), api.base_url());
    } catch (const std::exception& failure) {
      // An exception from building the client becomes a local copy, so the operator's text is kept
      // and the caller still gets a result.
      return save_locally(report, fmt::format("Failed to build upload client: {}", failure.what()));
    }
  }
  const ApiConnection& relay = own ? *own : api;
  // A token with a control character also ends in the branch below: with_auth marks the request,
  // send() fails before sending, and the report is saved locally.
  auto reply = with_auth(relay.request("POST", "/api/support_reports").json_body(body), auth_token).send();
  if (!reply) return save_locally(report, network_error_text(reply.error()));

  const std::string text = reply->text();
  const long status = reply->status;
  // Tested before the body is parsed, so a 503 is saved locally even if its body says {"success":
  // true}.
  if (status >= 500 && status <= 599) return save_locally(report, fmt::format("Server error ({})", status_text(status)));
  auto relayed = common::read_json_text<SupportRelayResponse>(text);
  if (reply->is_success() && relayed && relayed->success) {
    log->info("Support report relayed to the team via API");
    return {"sent", std::nullopt, std::nullopt};
  }
  // Only a body that could be parsed has an error to offer; the raw text is handed over as well
  // for the other case.
  std::optional<std::string> error = relayed ? relayed->error : std::nullopt;
  std::string refusal = api_error_message("send support report", status, std::move(error), std::nullopt, text);
  log->warn("Support report rejected: {}", refusal);
  return failed(std::move(refusal));
}

nlohmann::ordered_json send_support_report_command(const std::shared_ptr<shell::HttpClient>& http,
                                                   const std::string& description, bool include_logs,
                                                   const std::optional<std::string>& user_name,
                                                   const std::optional<std::string>& customer_name,
                                                   const std::optional<std::string>& auth_token,
                                                   const std::optional<std::vector<std::string>>& screenshot_paths) {
  // The temporary connection lives until the end of this full expression, which covers both the
  // request and the conversion to JSON.
  return send_support_report(ApiConnection(http), description, include_logs, user_name, customer_name, auth_token,
                             screenshot_paths)
      .to_json();
}

}  // namespace sorvane::api
