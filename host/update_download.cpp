/*
 * Downloads a package into a new file and leaves it there only if everything succeeded. curl calls
 * back with data and about once a second; both callbacks share one Transfer, which counts bytes,
 * paces the progress events and notes why it stopped the transfer. Events come in the order
 * started, progress, finished. Failures throw, and the file's owner then removes what was written.
 */
#include "update_download.h"

#include "api/address_policy.h"
#include "common/path_text.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

namespace sorvane::host {
namespace {

using Clock = std::chrono::steady_clock;

// Owns both the descriptor and the file on disk. Until keep() succeeds, leaving the scope deletes
// the file, so a throw during the download leaves no partial package.
class OwnedFile {
 public:
  // O_EXCL refuses a path that exists and O_NOFOLLOW a symbolic link. When this throws, the
  // destructor does not run, so a file that was there before is not deleted.
  explicit OwnedFile(const std::filesystem::path& path)
      : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (fd_ < 0) {
      throw std::runtime_error(fmt::format("Cannot create {}: {}", common::path_to_text(path), std::strerror(errno)));
    }
  }
  ~OwnedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  int fd() const { return fd_; }
  void keep() {
    // fsync forces the data to disk, and close can still report a write error, so the file counts
    // as kept only after both succeed.
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      throw std::runtime_error(fmt::format("Cannot write {}: {}", common::path_to_text(path_), std::strerror(errno)));
    }
    fd_ = -1;
    kept_ = true;
  }

 private:
  std::filesystem::path path_;
  int fd_;
  bool kept_ = false;
};

// Holds references, so the events and limits must outlive the transfer. `failure` carries the
// exact reason past curl, which itself reports only that a callback stopped it.
struct Transfer {
  int fd;
  const DownloadEvents& events;
  const DownloadLimits& limits;
  CURL* handle;
  bool started = false;
  std::uint64_t received = 0;
  std::uint64_t unreported = 0;
  Clock::time_point last_report{};
  Clock::time_point last_data = Clock::now();
  std::string failure;

  // Runs with the first body bytes, when the headers have arrived and the length can be known.
  // curl gives -1 for an unknown length, which is passed on as an empty optional.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    std::optional<std::uint64_t> content_length;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      content_length = static_cast<std::uint64_t>(length);
    }
    if (events.started) events.started(content_length);
    last_report = Clock::now();
  }

  // Reports the bytes since the last report, not a total. Chunks of 10 and 20 bytes within one
  // interval are held back and go out as part of a later report.
  void report(bool force) {
    if (unreported == 0) return;
    const auto now = Clock::now();
    if (!force && now - last_report < limits.progress_interval) return;
    if (events.progress) events.progress(unreported);
    unreported = 0;
    last_report = now;
  }
};

std::size_t write_chunk(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer.start();
  // Tested before writing, so the file never grows past the limit. With a limit of 1000 and 900
  // received, a chunk of 100 passes and one of 101 stops the download.
  if (transfer.received + bytes > transfer.limits.max_bytes) {
    transfer.failure = fmt::format("the package is larger than {} bytes", transfer.limits.max_bytes);
    // Any count other than `bytes` makes curl abort the transfer.
    return 0;
  }
  // write may take only part of the data, so the rest is offered again until none is left.
  for (std::size_t written = 0; written < bytes;) {
    const ssize_t n = ::write(transfer.fd, data + written, bytes - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      transfer.failure = fmt::format("cannot write the package: {}", std::strerror(errno));
      return 0;
    }
    written += static_cast<std::size_t>(n);
  }
  transfer.received += bytes;
  transfer.unreported += bytes;
  transfer.last_data = Clock::now();
  transfer.report(false);
  return bytes;
}

// Called by curl about once a second even while nothing arrives.
int check_stall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto idle = Clock::now() - transfer.last_data;
  // Returning nonzero below makes curl abort. `last_data` moves with each written chunk, so a slow
  // download goes on as long as data keeps arriving.
  if (idle < transfer.limits.stall_timeout) return 0;
  transfer.failure = fmt::format(
      "no data arrived for {} s", std::chrono::duration_cast<std::chrono::seconds>(transfer.limits.stall_timeout).count());
  return 1;
}

}  // namespace

void download_update(const shell::HttpClient& client, const std::string& url, const std::filesystem::path& target,
                     const DownloadEvents& events, const DownloadLimits& limits) {
  // Comes before the file is created, so a refused address leaves nothing on disk.
  if (auto refusal = api::address_refusal(url)) throw std::runtime_error("Update download refused: " + *refusal);
  OwnedFile file(target);
  shell::HttpClient::Request request = client.request(url);
  CURL* handle = request.handle();
  Transfer transfer{file.fd(), events, limits, handle};
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  // A redirect may not lead to plain HTTP elsewhere or to another protocol.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Makes a status of 400 or above an error, so that an error page is not stored as the package.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  // No limit on the total time, which would cut off large packages on slow lines; check_stall ends
  // a dead transfer instead.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 0L);
  // curl calls the progress function only when this is 0.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &check_stall);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &write_chunk);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    // The most exact cause wins: a callback's own reason, then curl's detail text, then the
    // general text for the code.
    std::string cause = !transfer.failure.empty() ? transfer.failure
                        : detail[0] != '\0'      ? std::string(detail)
                                                 : std::string(curl_easy_strerror(code));
    throw std::runtime_error("Update download failed: " + cause);
  }
  // After redirects the data may come from another address than the one checked at the start, so
  // the final one must pass the same policy. A refusal discards the finished file.
  char* effective = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    if (auto refusal = api::address_refusal(effective)) {
      throw std::runtime_error("Update download refused after a redirect: " + *refusal);
    }
  }
  transfer.start();  // an empty body still starts
  // Sends what the interval held back, so the reported amounts add up to the full size.
  transfer.report(true);
  // Comes before the finished event: if the file cannot be secured on disk, this throws and no
  // finish is announced.
  file.keep();
  if (events.finished) events.finished();
}

}  // namespace sorvane::host
