#pragma once
// Asks the update endpoint whether a newer version exists. The endpoint
// answers 204 when there is none, or 200 with the update's manifest.
#include "common/json_fields.h"
#include "shell/http_client.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace sorvane::host {

// What the endpoint says about one update: `signature` is the text of the
// package's minisign signature file.
struct UpdateManifest {
  std::string version;
  std::optional<std::string> pub_date;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

constexpr auto json_record_of(std::type_identity<UpdateManifest>) {
  using namespace common;
  return json_record("UpdateManifest", required_field("version", &UpdateManifest::version),
                     optional_field("pub_date", &UpdateManifest::pub_date),
                     optional_field("notes", &UpdateManifest::notes),
                     required_field("url", &UpdateManifest::url),
                     required_field("signature", &UpdateManifest::signature));
}

// The endpoint address with "{{target}}", "{{arch}}" and "{{current_version}}"
// filled in (each value percent-encoded).
std::string fill_update_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                                 std::string_view current_version);

// This machine's processor architecture as the kernel names it (x86_64,
// aarch64, ...).
std::string machine_architecture();

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`
// ("1.6.0" < "1.6.1" < "1.10.0"; a pre-release such as "2.0.0-beta" is older
// than "2.0.0"). Throws std::invalid_argument for a text that is not such a
// version.
int compare_versions(std::string_view a, std::string_view b);

// GET `url` (an endpoint already filled in). Nothing when there is no update
// or the offered version is not newer than `current_version`. Throws
// std::runtime_error with the cause: no answer, an unexpected status, or a
// manifest that cannot be read.
std::optional<UpdateManifest> check_for_update(const shell::HttpClient& client, const std::string& url,
                                               std::string_view current_version);

}  // namespace sorvane::host
