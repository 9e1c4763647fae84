#pragma once
// send_support_report: the operator's report relayed to the service, or,
// when the service cannot take it, saved on this computer in
// <per-user data folder>/com.sorvane.desktop/support_reports.
#include "api/api_connection.h"
#include "api/support_screenshots.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::api {

struct SupportReportResult {
  std::string status;  // "sent", "saved_locally" or "failed"
  std::optional<std::string> path;
  std::optional<std::string> error;

  // {"status", then "path" and "error" only when present: never null}.
  nlohmann::ordered_json to_json() const;
};

// What the operator reported, as the interface sends it.
struct SupportReport {
  std::string description;
  std::optional<std::string> log_tail;  // only when logs were asked for
  std::optional<std::string> user_name;
  std::optional<std::string> customer_name;
  std::optional<std::vector<std::string>> screenshot_paths;  // as received
};

// The relay request's body: seven keys in byte order.
std::string support_report_body(const SupportReport& report, const std::vector<SupportScreenshot>& screenshots);

// The text of a report saved locally.
std::string support_report_text(const SupportReport& report);

// Writes the report to a new file "report_{%Y%m%d_%H%M%S}.txt" (a second
// report of the same second "report_{...}_2.txt", ...), mode 0600 in a
// folder of mode 0700; answers its path or "Failed to create report
// directory: {}" / "Failed to save report: {}".
common::Expected<std::filesystem::path, std::string> save_support_report_to_disk(const SupportReport& report);

// Never fails: every outcome is a result.
SupportReportResult send_support_report(const ApiConnection& api, const std::string& description,
                                        bool include_logs, const std::optional<std::string>& user_name,
                                        const std::optional<std::string>& customer_name,
                                        const std::optional<std::string>& auth_token,
                                        const std::optional<std::vector<std::string>>& screenshot_paths);

// The command: the result in its JSON form.
nlohmann::ordered_json send_support_report_command(const std::shared_ptr<shell::HttpClient>& http,
                                                   const std::string& description, bool include_logs,
                                                   const std::optional<std::string>& user_name,
                                                   const std::optional<std::string>& customer_name,
                                                   const std::optional<std::string>& auth_token,
                                                   const std::optional<std::vector<std::string>>& screenshot_paths);

}  // namespace sorvane::api
