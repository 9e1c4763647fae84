/*
 * Builds the update address, fetches the manifest and decides whether its version is newer.
 * Versions are split into numbers and an optional pre-release text, then compared number by
 * number. An offer that is not newer gives the same empty result as a 204, while each failure, an
 * unreadable version included, becomes a std::runtime_error with its cause.
 */
#include "update_check.h"

#include "api/service_request.h"
#include "api/url_encoding.h"
#include "common/json_reader.h"

#include <sys/utsname.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace sorvane::host {
namespace {

// The search goes on behind the inserted value, so a value that contains the placeholder is not
// filled again and the loop ends.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

struct Version {
  std::vector<unsigned long> numbers;
  std::string pre_release;  // empty for a release
};

// "v1.2.0-beta+5" loses the "v" and the "+5", then gives the numbers 1, 2, 0 and the pre-release
// "beta". The build part goes first, so the dash in "1.0+a-b" does not start a pre-release.
Version parse_version(std::string_view text) {
  Version version;
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  const auto build = rest.find('+');
  if (build != std::string_view::npos) rest = rest.substr(0, build);
  const auto dash = rest.find('-');
  if (dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    rest = rest.substr(0, dash);
    // "1.0-" is refused, since an empty pre-release would pass for a plain release.
    if (version.pre_release.empty()) throw std::invalid_argument(fmt::format("\"{}\" is not a version", text));
  }
  while (true) {
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // Also catches an empty text, "1..2" and the trailing dot of "1.", which leave no digit to
    // read, and a number too large for its type.
    if (error != std::errc() || end == rest.data()) {
      throw std::invalid_argument(fmt::format("\"{}\" is not a version", text));
    }
    version.numbers.push_back(number);
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    if (rest.empty()) break;
    if (rest.front() != '.') throw std::invalid_argument(fmt::format("\"{}\" is not a version", text));
    rest.remove_prefix(1);
  }
  return version;
}

}  // namespace

std::string fill_update_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                                 std::string_view current_version) {
  std::string url(endpoint);
  replace_all(url, "{{target}}", api::percent_encode(target));
  replace_all(url, "{{arch}}", api::percent_encode(arch));
  replace_all(url, "{{current_version}}", api::percent_encode(current_version));
  return url;
}

std::string machine_architecture() {
  utsname names{};
  // A failure here does not throw; the address is then filled with "unknown".
  if (uname(&names) != 0) return "unknown";
  return names.machine;
}

int compare_versions(std::string_view a, std::string_view b) {
  const Version left = parse_version(a);
  const Version right = parse_version(b);
  const std::size_t count = std::max(left.numbers.size(), right.numbers.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Missing numbers count as 0, so "1.7" equals "1.7.0". Comparing numbers and not text puts
    // 1.10.0 above 1.6.1.
    const unsigned long x = i < left.numbers.size() ? left.numbers[i] : 0;
    const unsigned long y = i < right.numbers.size() ? right.numbers[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  if (left.pre_release == right.pre_release) return 0;
  // Reached only with equal numbers and differing pre-releases: the side without one is the
  // release and so the newer. Two pre-releases compare as text, "alpha" before "beta".
  if (left.pre_release.empty()) return 1;
  if (right.pre_release.empty()) return -1;
  return left.pre_release < right.pre_release ? -1 : 1;
}

std::optional<UpdateManifest> check_for_update(const shell::HttpClient& client, const std::string& url,
                                               std::string_view current_version) {
  const auto reply = api::ServiceRequest(client, "GET", url).send();
  if (!reply) throw std::runtime_error("Update check failed: " + reply.error().description);
  // Tested before the body is looked at, because a 204 carries none to parse.
  if (reply->status == 204) return std::nullopt;
  if (reply->status != 200) {
    throw std::runtime_error(fmt::format("Update check failed: the update server answered HTTP {}", reply->status));
  }
  if (reply->body_failure) throw std::runtime_error("Update check failed: " + *reply->body_failure);
  auto manifest = common::read_json_text<UpdateManifest>(reply->body);
  if (!manifest) throw std::runtime_error("Update check failed: unreadable answer: " + manifest.error().text());
  try {
    // Either version may be the unreadable one; the message quotes the text at fault.
    if (compare_versions(manifest->version, current_version) <= 0) return std::nullopt;
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(fmt::format("Update check failed: {}", e.what()));
  }
  return std::move(*manifest);
}

}  // namespace sorvane::host
