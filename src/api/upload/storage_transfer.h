#pragma once
// PUTs to presigned storage addresses: a byte range of a file streamed in
// reads of at most 4 KiB, or bytes held in memory. No Authorization header
// ever goes to storage, redirects are not followed (a streamed body cannot
// be sent twice), TLS is verified, and an address that is neither https://
// nor http:// to this computer is refused before anything is sent. Failure
// descriptions never quote the address: its query is a signature.
#include "common/expected.h"
#include "shell/http_client.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::api::upload {

// The most bytes read from a file for one hand-over to the connection.
inline constexpr std::size_t kUploadChunkBytes = 4096;

struct StorageReply {
  long status = 0;
  std::optional<std::string> etag;  // the "ETag" header as sent
  std::string body;                 // at most the first 64 KiB

  bool is_success() const { return status >= 200 && status <= 299; }
};

struct StoragePut {
  std::string url;
  std::vector<std::string> headers;  // "Content-Type: video/mp4", ...
  std::string extra_ca_file;         // empty: the system's store alone
};

// Sends `length` bytes of `file` from its current position. `on_chunk` is
// told each chunk's length as the connection takes it. The error is the
// cause of a failed transfer (connection, time-out, a read error of the file).
common::Expected<StorageReply, std::string> put_file_range(const shell::HttpClient& client, const StoragePut& put,
                                                          std::FILE* file, std::uint64_t length,
                                                          const std::function<void(std::size_t)>& on_chunk);

common::Expected<StorageReply, std::string> put_bytes(const shell::HttpClient& client, const StoragePut& put,
                                                     std::string_view bytes);

using UploadFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// The file opened for reading a body from; null with errno set on failure.
UploadFile open_for_upload(const std::filesystem::path& path);

// A client of its own whose one limit is `timeout` for a whole request.
shell::HttpClient transfer_client(std::chrono::milliseconds timeout);

// The ETag value with every double quote at its start and end removed;
// nothing when absent or holding anything but visible ASCII, space and tab.
std::optional<std::string> usable_etag(const std::optional<std::string>& header);

}  // namespace sorvane::api::upload
