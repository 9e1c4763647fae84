// The package download is limited by its progress, not by a time for the
// whole file: a package that keeps arriving, however slowly, completes; one
// that stops arriving fails and leaves no file.
#include "host/update_download.h"
#include "../support/temp_folder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Serves /trickle (ten 1 KiB pieces 200 ms apart) and /stall (one piece,
// then nothing until the client gives up or the server stops).
class SlowServer {
 public:
  SlowServer() {
    server_.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/gzip", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 10 * 1024) {
          sink.done();
          return true;
        }
        if (offset > 0) std::this_thread::sleep_for(200ms);
        const std::string piece(1024, 'p');
        return sink.write(piece.data(), piece.size());
      });
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/gzip", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) {
          const std::string piece(1024, 's');
          return sink.write(piece.data(), piece.size());
        }
        for (int i = 0; i < 100 && !stopping_; ++i) std::this_thread::sleep_for(50ms);
        return false;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~SlowServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  std::thread thread_;
};

struct Seen {
  std::uint64_t bytes = 0;
  bool finished = false;
  DownloadEvents events() {
    return {[](std::optional<std::uint64_t>) {}, [this](std::uint64_t chunk) { bytes += chunk; },
            [this] { finished = true; }};
  }
};

TEST(UpdateDownload, AKeptMovingDownloadOutlastsEveryFixedLimit) {
  SlowServer server;
  testing::TempFolder folder;
  // Both the client's request limit and the stall limit are shorter than
  // the whole transfer (about 1.8 s).
  const shell::HttpClient client(shell::HttpClientSettings{.request_timeout = 500ms});
  DownloadLimits limits;
  limits.stall_timeout = 1s;
  Seen seen;
  download_update(client, server.url("/trickle"), folder.path() / "package.tar.gz", seen.events(), limits);
  EXPECT_EQ(fs::file_size(folder.path() / "package.tar.gz"), 10u * 1024);
  EXPECT_EQ(seen.bytes, 10u * 1024);
  EXPECT_TRUE(seen.finished);
}

TEST(UpdateDownload, AStalledDownloadFailsAndLeavesNoFile) {
  SlowServer server;
  testing::TempFolder folder;
  const shell::HttpClient client;
  DownloadLimits limits;
  limits.stall_timeout = 1s;
  Seen seen;
  try {
    download_update(client, server.url("/stall"), folder.path() / "package.tar.gz", seen.events(), limits);
    FAIL() << "a stalled download completed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Update download failed: no data arrived for 1 s");
  }
  EXPECT_FALSE(fs::exists(folder.path() / "package.tar.gz"));
  EXPECT_FALSE(seen.finished);
}

}  // namespace
}  // namespace sorvane::host
