/*
 * Streams a media address into a temporary file under one size limit and one overall deadline.
 * download_into follows redirects itself, so each new address passes the address rules before it
 * is requested. For every hop libcurl hands the body to `receive`, which writes it or stops the
 * transfer and notes the reason in the hop's Sink. Those notes and the status are examined before
 * the curl code, since a deliberate stop also appears there as an error. The file is only written
 * to here; after a failure it may hold part of a body.
 */
#include "api/media_download.h"

#include "api/address_policy.h"
#include "api/api_error_message.h"
#include "api/transfer_failure.h"
#include "shell/http_client.h"

#include <curl/curl.h>

#include <optional>

namespace sorvane::api {
namespace {

using Clock = std::chrono::steady_clock;

// One Sink serves one hop, so its count and notes start afresh after a redirect.
struct Sink {
  CURL* handle;
  TemporarySibling& file;
  std::uint64_t max_bytes;
  std::uint64_t written = 0;
  bool too_large = false;
  std::optional<std::string> write_failure;
  long refused_status = 0;  // a non-2xx reply whose body was not wanted
};

// Returning fewer bytes than were offered makes libcurl abort the transfer, so each `return 0`
// first records its reason in the Sink.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    sink.refused_status = status;
    return 0;  // redirects and failures: their bodies are never kept
  }
  // Tested before writing, so the file never exceeds the limit: with a limit of 10 and 8 written,
  // a chunk of 3 is refused whole.
  if (sink.written + bytes > sink.max_bytes) {
    sink.too_large = true;
    return 0;
  }
  if (auto written = sink.file.write(std::string_view(data, bytes)); !written) {
    sink.write_failure = written.error();
    return 0;
  }
  sink.written += bytes;
  return bytes;
}

DownloadFailure no_response(std::string detail) { return {DownloadFailure::Step::kNoResponse, std::move(detail)}; }

}  // namespace

// Drops the query and fragment, which may carry access keys: "/a.jpg?k=1#t" becomes "/a.jpg".
// Without either mark the whole address is kept.
std::string address_for_log(std::string_view url) {
  return std::string(url.substr(0, url.find_first_of("?#")));
}

common::Expected<std::uint64_t, DownloadFailure> download_into(std::string_view url, TemporarySibling& file,
                                                                const DownloadLimits& limits) {
  // The deadline spans all hops: of 60 seconds, a first hop that takes 20 leaves 40 for the next.
  const Clock::time_point deadline = Clock::now() + limits.timeout;
  std::string address(url);
  std::optional<shell::HttpClient> client;
  try {
    client.emplace(shell::HttpClientSettings{.request_timeout = limits.timeout});
  } catch (const std::exception& failure) {
    return common::unexpected(DownloadFailure{DownloadFailure::Step::kClient, failure.what()});
  }
  // `hop` counts the redirects followed so far. With max_redirects 3, up to four requests are made
  // and a redirect from the fourth is the failure.
  for (int hop = 0;; ++hop) {
    if (auto refusal = media_address_refusal(address, limits.plain_http_service)) {
      return common::unexpected(no_response(address_for_log(address) + " is refused: " + *refusal));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Zero must not reach CURLOPT_TIMEOUT_MS, where it would mean no time limit at all.
    if (left.count() <= 0) return common::unexpected(no_response("timeout: the download took too long"));

    shell::HttpClient::Request request = client->request(address);
    CURL* handle = request.handle();
    Sink sink{handle, file, limits.max_bytes};
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Each hop is checked against the address rules before it is asked.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    // This lets libcurl refuse a file whose declared length is too large; the count in `receive`
    // covers replies that declare none.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, limits.ca_file.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);

    // A write failure comes first because the status is a good 2xx by then and the curl code would
    // only say that the transfer was stopped.
    if (sink.write_failure) return common::unexpected(DownloadFailure{DownloadFailure::Step::kWrite, *sink.write_failure});
    if (status == 0) return common::unexpected(no_response(describe_transfer_failure(code, detail)));
    // A 3xx without a usable target falls through and is reported as a status failure.
    if (status >= 300 && status <= 399) {
      char* target = nullptr;
      if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target != nullptr) {
        if (hop >= limits.max_redirects) {
          return common::unexpected(no_response("network error: too many redirects"));
        }
        // The copy matters: `target` belongs to the curl handle, which this pass gives up at
        // `continue`.
        address = target;
        continue;
      }
    }
    if (status < 200 || status > 299) {
      return common::unexpected(DownloadFailure{DownloadFailure::Step::kStatus, status_text(status), status});
    }
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      return common::unexpected(DownloadFailure{
          DownloadFailure::Step::kBody,
          "the file is larger than " + std::to_string(limits.max_bytes / (1024 * 1024)) + " MiB"});
    }
    // The status was good but the transfer did not finish, so whatever was written is incomplete.
    if (code != CURLE_OK) return common::unexpected(DownloadFailure{DownloadFailure::Step::kBody, describe_transfer_failure(code, detail)});
    if (sink.written == 0) return common::unexpected(DownloadFailure{DownloadFailure::Step::kEmpty, {}});
    return sink.written;
  }
}

}  // namespace sorvane::api
