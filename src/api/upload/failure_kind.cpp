#include "api/upload/failure_kind.h"

#include <regex>

namespace sorvane::api::upload {
namespace {

// Wrappers that put the cause of the last attempt after their own words.
const std::regex& wrapper() {
  static const std::regex pattern(
      "^(?:Upload failed after \\d+ attempts: |[A-Z][a-z]+ upload failed after \\d+ retries: |"
      "Part \\d+ failed after \\d+ retries: |Failed to (?:get|initiate|register|complete)[A-Za-z ]*: )");
  return pattern;
}

// "Failed to mark video complete (401 Unauthorized): ...", "Upload failed (401 Unauthorized): ...":
// the status right after the action's words.
const std::regex& unauthorized_status() {
  static const std::regex pattern("^[A-Za-z][A-Za-z -]* \\(401 Unauthorized\\)");
  return pattern;
}

const std::regex& no_answer() {
  static const std::regex pattern(
      "^(?:Network error: |network error: |timeout: |[A-Z][a-z]+ upload network error: |Part \\d+ network error: )");
  return pattern;
}

}  // namespace

FailureKind failure_kind(std::string_view text) {
  std::string rest(text);
  std::smatch match;
  while (std::regex_search(rest, match, wrapper())) rest = match.suffix().str();
  if (rest.starts_with("Session expired while trying to ") || std::regex_search(rest, unauthorized_status())) {
    return FailureKind::kSignIn;
  }
  if (std::regex_search(rest, no_answer())) return FailureKind::kNetwork;
  return FailureKind::kOther;
}

std::string marked_with_kind(std::string text) {
  switch (failure_kind(text)) {
    case FailureKind::kSignIn: return std::string(kSignInMark) + text;
    case FailureKind::kNetwork: return std::string(kNetworkMark) + text;
    case FailureKind::kOther: break;
  }
  return text;
}

}  // namespace sorvane::api::upload
