#pragma once
// Downloads an update package to a file, reporting progress the way the
// update banner follows it: started (with the content length when the server
// gives one), progress (bytes since the last report), finished.
#include "shell/http_client.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sorvane::host {

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::uint64_t chunk_length)> progress;
  std::function<void()> finished;
};

struct DownloadLimits {
  std::uint64_t max_bytes = 2ull << 30;
  // The download fails when no byte arrives for this long. There is no limit
  // on the whole transfer: a large package on a slow link takes as long as it
  // takes while it keeps moving.
  std::chrono::milliseconds stall_timeout{60'000};
  // Progress is reported at most this often (the rest adds up into the next
  // report), so a large package does not flood the page with events.
  std::chrono::milliseconds progress_interval{50};
};

// Writes the body of GET `url` to `target`, which must not exist yet (it is
// created 0600, never through a link). https:// only, or http:// to a
// loopback host. Throws std::runtime_error with the cause; a failed download
// leaves no file behind.
void download_update(const shell::HttpClient& client, const std::string& url, const std::filesystem::path& target,
                     const DownloadEvents& events, const DownloadLimits& limits = {});

}  // namespace sorvane::host
