#pragma once
// Sharing a corrected jump with the service's detection corpus: create the
// candidate, PUT its telemetry sidecar to the address the service gave (only
// over https, only a file from the export folder, at most 25 MiB), complete.
#include "api/api_connection.h"
#include "api/upload/upload_settings.h"
#include "common/expected.h"
#include "shell/invocation.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sorvane::api::upload {

inline constexpr std::uint64_t kTelemetryUploadCap = 26'214'400;

// The service's reply as it came (object keys in ascending order).
common::Expected<nlohmann::ordered_json, std::string> create_corpus_candidate(
    const ApiConnection& api, const nlohmann::ordered_json& data, const std::optional<std::string>& auth_token);

// Nothing on success, else the command's text.
std::optional<std::string> upload_corpus_telemetry(const UploadSettings& settings, const std::string& upload_url,
                                                   const std::string& file_path);

std::optional<std::string> complete_corpus_candidate(const ApiConnection& api, const std::string& candidate_id,
                                                     const std::optional<std::string>& auth_token);

// The commands: null or the error text.
shell::Answer upload_corpus_telemetry_command(const std::string& upload_url, const std::string& file_path);
shell::Answer complete_corpus_candidate_command(const ApiConnection& api, const std::string& candidate_id,
                                                const std::optional<std::string>& auth_token);

}  // namespace sorvane::api::upload
