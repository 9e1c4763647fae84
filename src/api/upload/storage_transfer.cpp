/*
 * Sends a PUT body to a storage address through libcurl and collects the status, the ETag and the
 * start of the reply. Both public senders wrap their body in a BodySource and share send_put,
 * which sets up the handle and blocks while curl calls back into read_body, keep_etag and
 * keep_body. The callbacks work on objects local to send_put or its caller, so their pointers hold
 * for that one transfer. An HTTP error status is an ordinary reply; the error value means the
 * request was not sent or the transfer failed.
 */
#include "api/upload/storage_transfer.h"

#include "api/address_policy.h"
#include "api/transfer_failure.h"
#include "common/ascii_case.h"
#include "common/regular_file.h"
#include "common/white_space.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace sorvane::api::upload {
namespace {

constexpr std::size_t kKeptReplyBytes = 64 * 1024;
// How much curl sends at once; filled from several file reads.
constexpr long kUploadBufferBytes = 64 * 1024;

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// What a body source hands to curl.
struct BodySource {
  // `remaining` counts down for either kind of source and alone decides where the body ends.
  // `read_failure` carries the cause past curl, which can report only that a callback aborted.
  std::FILE* file = nullptr;
  std::string_view bytes;  // used when `file` is null
  std::uint64_t remaining = 0;
  const std::function<void(std::size_t)>* on_chunk = nullptr;
  std::optional<std::string> read_failure;
};

// Fills curl's buffer from chunks of at most kUploadChunkBytes, each counted
// as it is handed over: small reads, without a send per read.
std::size_t read_body(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& source = *static_cast<BodySource*>(user);
  const std::size_t room = size * count;
  std::size_t filled = 0;
  while (filled < room && source.remaining > 0) {
    // With ample room and 10,000 bytes remaining, full reads take 4096, 4096 and then 1808 bytes,
    // so nothing beyond the requested range is read.
    const std::size_t wanted = std::min<std::uint64_t>({room - filled, kUploadChunkBytes, source.remaining});
    std::size_t got = 0;
    if (source.file != nullptr) {
      got = std::fread(buffer + filled, 1, wanted, source.file);
      // A short read is fine and the loop goes on; only zero bytes while some are still owed is a
      // failure. Aborting matters because returning 0 would tell curl that the body had ended.
      if (got == 0) {
        source.read_failure = std::ferror(source.file) ? std::string("read error: ") + std::strerror(errno)
                                                       : std::string("the file ended before the expected length");
        return CURL_READFUNC_ABORT;
      }
    } else {
      std::memcpy(buffer + filled, source.bytes.data(), wanted);
      source.bytes.remove_prefix(wanted);
      got = wanted;
    }
    source.remaining -= got;
    filled += got;
    // The inner test is needed because calling an empty std::function throws.
    if (source.on_chunk != nullptr && *source.on_chunk) (*source.on_chunk)(got);
  }
  return filled;
}

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& body = *static_cast<std::string*>(user);
  const std::size_t bytes = size * count;
  // The inner min keeps the subtraction from wrapping below zero. With 60 KiB kept and 10 KiB
  // arriving, 4 KiB are appended; the full 10 KiB are still returned, since a smaller number makes
  // curl fail the transfer.
  body.append(data, std::min(bytes, kKeptReplyBytes - std::min(kKeptReplyBytes, body.size())));
  return bytes;
}

std::size_t keep_etag(char* data, std::size_t size, std::size_t count, void* user) {
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  constexpr std::string_view kName = "etag:";
  // Curl calls this once for each header line, and header names are case-insensitive. A later
  // match replaces an earlier one.
  if (common::starts_with_ascii_ignoring_case(line, kName)) {
    *static_cast<std::optional<std::string>*>(user) = std::string(common::trim_ascii_blanks(line.substr(kName.size())));
  }
  return bytes;
}

common::Expected<StorageReply, std::string> send_put(const shell::HttpClient& client, const StoragePut& put,
                                                    BodySource& source) {
  if (auto refusal = address_refusal(put.url)) return common::unexpected("request not sent: " + *refusal);
  // Curl keeps only a pointer to this list, so it must live until the transfer is over; declared
  // before `request`, it is also destroyed after it.
  HeaderList headers(nullptr, &curl_slist_free_all);
  for (const std::string& header : put.headers) headers.reset(curl_slist_append(headers.release(), header.c_str()));
  // No waiting for a 100-continue before the body.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  if (!headers) return common::unexpected(std::string("out of memory for headers"));

  shell::HttpClient::Request request = client.request(put.url);
  CURL* handle = request.handle();
  StorageReply reply;
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  // Taken before reading begins, while `remaining` is still the whole body. Curl sends it as the
  // Content-Length; for a file range it is the range's length, not the file's.
  curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.remaining));
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, &read_body);
  curl_easy_setopt(handle, CURLOPT_READDATA, &source);
  curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &keep_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &keep_etag);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply.etag);
  // A 3xx therefore comes back as a reply whose is_success() is false.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!put.extra_ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, put.extra_ca_file.c_str());

  const CURLcode code = curl_easy_perform(handle);
  // Looked at before `code`, which after an aborted read says only that a callback stopped the
  // transfer.
  if (source.read_failure) return common::unexpected(*source.read_failure);
  if (code != CURLE_OK) {
    const std::string cause = transfer_failure_cause(code, detail);
    return common::unexpected(code == CURLE_OPERATION_TIMEDOUT ? "timeout: " + cause : cause);
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace

UploadFile open_for_upload(const std::filesystem::path& path) {
  // Opened without waiting, and only a regular file: a pipe would hold the
  // upload for ever.
  auto fd = common::open_regular_file(path.string());
  // On success the stream owns the descriptor and fclose closes both; when fdopen fails, the
  // descriptor is still ours to close.
  UploadFile file(fd ? ::fdopen(*fd, "rb") : nullptr, &std::fclose);
  if (fd && !file) ::close(*fd);
  // The library reads ahead in larger blocks; the body is still handed over
  // in chunks of at most kUploadChunkBytes.
  if (file) std::setvbuf(file.get(), nullptr, _IOFBF, kUploadBufferBytes);
  return file;
}

// The connect limit is set to the same value so that it cannot end a request before the overall
// limit does.
shell::HttpClient transfer_client(std::chrono::milliseconds timeout) {
  shell::HttpClientSettings settings;
  settings.request_timeout = timeout;
  settings.connect_timeout = timeout;
  return shell::HttpClient(settings);
}

// The caller positions `file` first; the call moves it forward by what was read. A `length`
// reaching past the end of the file fails the transfer instead of sending a shorter body.
common::Expected<StorageReply, std::string> put_file_range(const shell::HttpClient& client, const StoragePut& put,
                                                          std::FILE* file, std::uint64_t length,
                                                          const std::function<void(std::size_t)>& on_chunk) {
  BodySource source{file, {}, length, &on_chunk, std::nullopt};
  return send_put(client, put, source);
}

// Reports no progress. `bytes` is not copied and must stay valid until the return; an empty view
// sends a body of length zero.
common::Expected<StorageReply, std::string> put_bytes(const shell::HttpClient& client, const StoragePut& put,
                                                     std::string_view bytes) {
  BodySource source{nullptr, bytes, bytes.size(), nullptr, std::nullopt};
  return send_put(client, put, source);
}

std::optional<std::string> usable_etag(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  for (const char c : *header) {
    // Plain char may be signed; the cast makes bytes from 0x80 up compare as large values, so they
    // are refused.
    const auto byte = static_cast<unsigned char>(c);
    if (!(byte == '\t' || (byte >= 0x20 && byte < 0x7F))) return std::nullopt;
  }
  std::string_view value(*header);
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  // Only quotes at the very ends go: "abc" in quotes gives abc, while W/"abc" gives W/"abc. A
  // value of nothing but quotes gives an empty string, not an absent one.
  return std::string(value);
}

}  // namespace sorvane::api::upload
