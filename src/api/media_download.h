#pragma once
// One GET of an outside media address (the dropzone's intro, outro or logo,
// a service music track), streamed into a file. Not a service request: no
// Authorization header. Only https is spoken, plain http only to the origin
// of the service the caller names (media_address_refusal), at every
// redirect as well; redirects, the size and the time are bounded.
#include "api/temporary_sibling.h"
#include "common/expected.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane::api {

struct DownloadLimits {
  std::chrono::milliseconds timeout;  // the whole download, redirects included
  std::uint64_t max_bytes;
  int max_redirects = 5;
  // The configured service's base address: the one origin plain http:// is
  // fetched from, at every hop. Empty: https:// alone.
  std::string plain_http_service{};
  // A certificate authority file that replaces the system's store (tests:
  // the local service's own); empty: the system's store.
  std::string ca_file{};
};

// Where a download stopped, for the caller's own texts.
struct DownloadFailure {
  enum class Step {
    kClient,      // detail: why the HTTP client could not be made
    kNoResponse,  // detail: why no reply came (address refused included)
    kStatus,      // status: a final status outside 200..299
    kBody,        // detail: the body broke off or was too large
    kEmpty,       // a 2xx reply without a byte
    kWrite,       // detail: the file could not be written
  };
  Step step;
  std::string detail;
  long status = 0;
};

// Appends the body of the final 2xx reply to `file`; answers its size.
common::Expected<std::uint64_t, DownloadFailure> download_into(std::string_view url, TemporarySibling& file,
                                                                const DownloadLimits& limits);

// `url` without its query and fragment, for log lines: a signed address
// carries its credential there.
std::string address_for_log(std::string_view url);

}  // namespace sorvane::api
