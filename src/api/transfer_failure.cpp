/*
 * Words a failed curl transfer as a prefix plus its cause; `detail` must point to a terminated
 * string, empty when curl wrote nothing.
 */
#include "api/transfer_failure.h"

namespace sorvane::api {

std::string transfer_failure_cause(CURLcode code, const char* detail) {
  return detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
}

std::string describe_transfer_failure(CURLcode code, const char* detail) {
  const std::string cause = transfer_failure_cause(code, detail);
  return code == CURLE_OPERATION_TIMEDOUT ? "timeout: " + cause : "network error: " + cause;
}

}  // namespace sorvane::api
