// Many large file reads at once, through the real command on the blocking
// pool, the bridge and the app server, to a page that fetches each answer as
// it is told of it: every answer arrives whole, and the bytes of large
// answers built and kept at once never pass the bound.
#include "host/app_server.h"
#include "host/desktop_app_handle.h"
#include "page_stream_client.h"
#include "shell/command_spec.h"
#include "shell/dispatcher.h"
#include "video/base64.h"
#include "video/file_commands.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kImageBytes = 1u << 20;
constexpr int kReads = 16;
// Room for two reads being built (the file and its Base64) and a little
// more: far less than sixteen answers.
constexpr std::size_t kBound = 6u << 20;

// A PNG signature and then bytes of its own, so answers cannot be swapped
// unnoticed.
std::string image_bytes(int index) {
  std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8);
  bytes.reserve(kImageBytes);
  std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(index + 1);
  while (bytes.size() < kImageBytes) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// The window's handle, noting the room each read was given before it read.
class RoomRecordingHandle final : public shell::AppHandle {
 public:
  explicit RoomRecordingHandle(DesktopAppHandle& inner) : inner_(inner) {}
  void emit(std::string_view event, const nlohmann::json& payload) override { inner_.emit(event, payload); }
  void allow_asset_file(const fs::path& file) override { inner_.allow_asset_file(file); }
  void exit(int code) override { inner_.exit(code); }
  common::ByteGate::Ticket room_for_answer(std::size_t bytes) override {
    auto room = inner_.room_for_answer(bytes);
    std::lock_guard lock(mutex_);
    granted_.push_back(room.bytes());
    return room;
  }
  std::vector<std::size_t> granted() const {
    std::lock_guard lock(mutex_);
    return granted_;
  }

 private:
  DesktopAppHandle& inner_;
  mutable std::mutex mutex_;
  std::vector<std::size_t> granted_;
};

TEST(LargeAnswers, ManyLargeReadsAtOnceAllArriveWithinTheBound) {
  sorvane::testing::TempFolder folder;
  sorvane::testing::ScopedEnv env;
  fs::create_directories(folder.path() / "home" / "stills");
  env.set("HOME", (folder.path() / "home").string());
  env.set("XDG_DATA_HOME", (folder.path() / "data").string());

  std::map<std::string, std::string> expected;  // call -> Base64 of its file
  for (int i = 0; i < kReads; ++i) {
    const fs::path file = folder.path() / "home" / "stills" / ("still-" + std::to_string(i) + ".png");
    const std::string bytes = image_bytes(i);
    std::ofstream(file, std::ios::binary) << bytes;
    expected["read" + std::to_string(i)] =
        video::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  EventHub events(kBound);
  AssetScope scope(std::vector<fs::path>{});
  MainLoop loop;
  DesktopAppHandle window_handle(events, scope, loop);
  RoomRecordingHandle app(window_handle);
  const shell::CommandTable table = {shell::command("read_image_base64", shell::Runs::kBlockingTask,
                                                    &video::read_image_base64, shell::app_handle,
                                                    shell::arg<std::string>("path"))};
  shell::Dispatcher dispatcher(table, app, nullptr, shell::RuntimeSizing::for_processors(2));
  CommandBridge bridge(
      [&dispatcher](std::string_view name, nlohmann::ordered_json args, shell::AnswerChannel answer) {
        return dispatcher.dispatch(name, std::move(args), std::move(answer));
      },
      [](std::function<void()> job) { job(); });
  AppServer server(scope, events, bridge, PageSettings{"default-src 'self'", ""});
  server.start(0);
  const std::string set_cookie = server.access().session_cookie();
  testing::PageStreamClient page(server.port(), set_cookie.substr(0, set_cookie.find(';')),
                                 server.access().origin(), "reader");
  page.open();

  for (int i = 0; i < kReads; ++i) {
    const fs::path file = folder.path() / "home" / "stills" / ("still-" + std::to_string(i) + ".png");
    const auto [status, body] =
        page.send("/ipc/read_image_base64", "read" + std::to_string(i), nlohmann::json{{"path", file.string()}}.dump());
    ASSERT_EQ(status, AppServer::kAcceptedStatus) << body;
  }

  // As the page does: each answer fetched as soon as its note arrives.
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(std::chrono::seconds(20));
  std::set<std::string> arrived;
  for (int i = 0; i < kReads; ++i) {
    const auto note = page.event(std::string(AppServer::kAnswerEvent), static_cast<std::size_t>(i));
    ASSERT_TRUE(note) << "answers arrived: " << arrived.size();
    const std::string call = note->payload.value("call", std::string());
    ASSERT_TRUE(note->payload.contains("parcel")) << call << " came without its parcel";
    const std::string path = "/answers/" + note->payload["parcel"].get<std::string>() + "?page=reader";
    const auto fetched = client.Get(path.c_str(), page.headers());
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->status, 200) << call << "'s answer was not kept";
    const auto answer = nlohmann::json::parse(fetched->body);
    EXPECT_EQ(answer["call"], call);
    EXPECT_EQ(answer["resolved"], true) << answer["value"];
    EXPECT_TRUE(answer["value"] == expected[call]) << call << "'s answer is not its file";
    arrived.insert(call);
  }
  EXPECT_EQ(arrived.size(), static_cast<std::size_t>(kReads));
  // Each read was counted, bytes and Base64, in the bound the kept answers
  // share, and what was built and kept at once stayed within it.
  EXPECT_EQ(app.granted(), std::vector<std::size_t>(kReads, kImageBytes + video::base64_encoded_size(kImageBytes)));
  EXPECT_LE(events.answer_bytes_peak(), kBound);
  server.stop();
}

}  // namespace
}  // namespace sorvane::host
