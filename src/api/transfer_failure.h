#pragma once
// How a curl transfer that failed is described to the user.
#include <curl/curl.h>

#include <string>

namespace sorvane::api {

// The cause of a failed transfer: curl's error buffer `detail` when it holds
// text (it names the host, the certificate...), else curl's text for `code`.
std::string transfer_failure_cause(CURLcode code, const char* detail);

// "timeout: <cause>" for a transfer that ran out of time, else
// "network error: <cause>".
std::string describe_transfer_failure(CURLcode code, const char* detail);

}  // namespace sorvane::api
