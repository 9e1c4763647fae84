// A 200 MB multipart video upload to the local development service against
//   curl -T part1 url1 -T part2 url2 ...
// of the same file cut into the same 5 MiB parts, to addresses presigned for
// a second upload of the same service; both timed from initiate to complete. Prints `name: ours=... peer=... ratio=...`
// in MB/s (ratio > 1: ours is faster).
#include "api/upload/video_upload.h"
#include "common/log.h"
#include "dev_service/dev_service.h"
#include "platform/private_temp_dir.h"

#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes one video file, starts the service inside this process, then times two ways of sending
// the file to it: the upload code called directly, and a curl child process fed with addresses
// fetched over HTTP. Both lambdas in main share the file, the token and the customer, and the part
// files must be cut before the curl side runs. The faster of two runs counts for each.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using sorvane::devservice::Json;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kFileBytes = 200'000'000;
constexpr std::uint64_t kPart = sorvane::api::upload::kPartSize;

// Tests false only when no reply came at all. A reply with an error status is still parsed, so
// callers judge the outcome from the JSON fields.
Json post(const std::string& base, const std::string& path, const std::string& token, const Json& body) {
  httplib::Client client(base);
  auto reply = client.Post(path, httplib::Headers{{"Authorization", "Bearer " + token}}, body.dump(),
                           "application/json");
  if (!reply) throw std::runtime_error("request failed: " + path);
  return Json::parse(reply->body);
}

void run(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  // The pointers lead into words, which must outlive the spawn; the list needs its closing null
  // pointer.
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("no curl");
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS means something only after a normal exit, so a child ended by a signal is caught
  // by the first test.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  spdlog::set_level(spdlog::level::warn);
  sorvane::log::logger(sorvane::log::kApi)->set_level(spdlog::level::warn);
  const fs::path work = sorvane::platform::private_temp_dir() / "video-upload-bench";
  // Removes what an earlier run left before the folders are made again, so service data and parts
  // start empty.
  fs::remove_all(work);
  fs::create_directories(work / "parts");
  const fs::path video = work / "render.mp4";
  {
    // The enclosing braces close the stream, which flushes the file before anything reads it.
    std::ofstream out(video, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
    for (std::uint64_t written = 0; written < kFileBytes; written += block.size()) {
      // The last write is cut to size: 190 full blocks make 199,229,440 bytes, and the 191st adds
      // the remaining 770,560.
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), kFileBytes - written)));
    }
  }
  // Rounds up so the short tail gets a part of its own: with 5 MiB parts, 38 full ones and one of
  // 770,560 bytes make 39.
  const std::uint64_t parts = (kFileBytes + kPart - 1) / kPart;

  sorvane::devservice::DevServiceOptions options;
  options.data_dir = work / "service";
  sorvane::devservice::DevService service(options);
  service.start();
  const std::string token = service.sign_in_demo_operator();
  const std::string customer = "1002";

  sorvane::api::upload::UploadSettings settings = sorvane::api::upload::default_upload_settings();
  settings.api_base_url = service.base_url();
  settings.app_data_dir = work / "app";
  // The video lies under work, so this root covers it.
  settings.allowed_roots = {work};
  const auto ours = [&] {
    const auto start = Clock::now();
    auto result = sorvane::api::upload::upload_video(settings, customer, video.string(), token, "bench");
    if (!result) throw std::runtime_error("upload failed: " + result.error());
    return seconds_since(start);
  };

  // The peer: the same parts, presigned for another upload, sent by curl.
  {
    std::ifstream in(video, std::ios::binary);
    std::string buffer(kPart, '\0');
    for (std::uint64_t n = 1; n <= parts; ++n) {
      in.read(buffer.data(), static_cast<std::streamsize>(kPart));
      // gcount, not kPart, sets the length, because the last read comes up short. The temporary
      // stream closes its file at the end of the statement. Cutting happens outside the timed
      // section.
      std::ofstream(work / "parts" / std::to_string(n), std::ios::binary).write(buffer.data(), in.gcount());
    }
  }
  const std::string base = service.base_url();
  const auto peer = [&] {
    // Timed from initiate to complete, as ours is (storage joins the parts).
    const auto start = Clock::now();
    // Each round initiates an upload of its own, so no key or upload id is reused.
    const Json init = post(base, "/api/customers/" + customer + "/multipart/initiate", token, Json::object());
    std::vector<int> numbers;
    for (std::uint64_t n = 1; n <= parts; ++n) numbers.push_back(static_cast<int>(n));
    const Json presigned = post(base, "/api/customers/" + customer + "/multipart/presign_parts", token,
                                {{"key", init["key"]}, {"upload_id", init["upload_id"]}, {"part_numbers", numbers}});
    // Each -T pairs with the address after it, so file n must be followed by the address for part
    // n. One curl process sends them in turn.
    std::vector<std::string> words = {"curl", "-sS", "--fail", "-o", "/dev/null"};
    for (std::uint64_t n = 1; n <= parts; ++n) {
      words.push_back("-T");
      words.push_back((work / "parts" / std::to_string(n)).string());
      words.push_back(presigned["presigned_urls"][std::to_string(n)]);
    }
    run(words);
    Json listed = Json::array();
    // The completion request needs each part's ETag. Curl's output isn't kept, so they are read
    // from the service's own state, which works only because it runs in this process.
    service.with_state([&](sorvane::devservice::ServiceState& state) {
      for (const auto& [number, part] : state.multipart_uploads.at(init["upload_id"]).parts) {
        listed.push_back({{"part_number", number}, {"etag", part.etag}});
      }
    });
    const Json completed = post(base, "/api/customers/" + customer + "/multipart/complete", token,
                                {{"key", init["key"]}, {"upload_id", init["upload_id"]}, {"parts", listed}});
    // A reply without the field counts as a failure.
    if (completed.value("success", false) != true) throw std::runtime_error("peer upload not completed");
    return seconds_since(start);
  };

  // Alternated, best of each: the machine may be busy.
  double ours_seconds = 1e300, peer_seconds = 1e300;
  for (int round = 0; round < 2; ++round) {
    peer_seconds = std::min(peer_seconds, peer());
    ours_seconds = std::min(ours_seconds, ours());
  }

  // The service stops before its data folder under work is deleted.
  service.stop();
  fs::remove_all(work);
  // Decimal megabytes: 200 MB in 0.5 s is 400 MB/s; against a peer at 0.8 s, or 250 MB/s, the
  // ratio is 1.6.
  const double ours_mbps = kFileBytes / 1e6 / ours_seconds;
  const double peer_mbps = kFileBytes / 1e6 / peer_seconds;
  std::printf("video_upload_200mb_mbps: ours=%.1f peer=%.1f ratio=%.2f\n", ours_mbps, peer_mbps, ours_mbps / peer_mbps);
  return 0;
}
