/*
 * Runs a local service beside a temporary folder tree and captures the API log, so that upload
 * tests can compare what was sent, stored, waited for and logged. SetUp fills the token and
 * folders that settings() and the helpers read, so nothing here works before it. Uploads receive
 * their pause as a callback that appends to a list under a mutex, which lets retry schedules be
 * checked without delay. Scripted faults go in through the service, and its recorded requests and
 * stored objects come back through received() and stored_at().
 */
#include "upload_fixture.h"

#include "common/log.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sorvane::api::upload::testing {

void UploadTest::SetUp() {
  service.start();
  // Signing in needs the running service, and it leaves one request of its own in the record.
  token = service.sign_in_demo_operator();
  data_dir = folder.path() / "data" / "video.sorvane.desktop";
  media_dir = folder.path() / "media";
  fs::create_directories(media_dir);
  // Keeps the last 512 messages; older ones drop out of log_text().
  lines_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(512);
  lines_->set_pattern("%l %v");
  auto logger = log::logger(log::kApi);
  logger->set_level(spdlog::level::info);
  logger->sinks().push_back(lines_);
}

void UploadTest::TearDown() {
  auto& sinks = log::logger(log::kApi)->sinks();
  // The logger outlives the fixture, so its sink is taken out again, or sinks would pile up from
  // test to test.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), lines_), sinks.end());
  service.stop();
}

UploadSettings UploadTest::settings() {
  UploadSettings s;
  s.api_base_url = service.base_url();
  s.app_data_dir = data_dir;
  s.allowed_roots = {media_dir, data_dir};
  s.telemetry_export_dir = folder.path() / "sorvane-telemetry-exports";
  // The callback holds this, so the settings must not outlive the fixture.
  s.wait = [this](std::chrono::milliseconds pause) {
    std::lock_guard guard(waits_mutex_);
    waits_.push_back(pause);
  };
  s.extra_ca_file = service.ca_cert_path().string();
  return s;
}

ApiConnection UploadTest::api() const { return ApiConnection(http_, service.base_url()); }

fs::path UploadTest::make_file(const std::string& name, std::size_t size, int seed) {
  const fs::path path = media_dir / name;
  fs::create_directories(path.parent_path());
  std::string bytes(size, '\0');
  // The i / 4093 term shifts the pattern slowly, so that blocks at round offsets differ: with seed
  // 0, byte 0 is 0 and byte 8192 is 2, where i * 7 alone would give 0 for both.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093 + seed) % 256);
  // Files named as JPEG or PNG pictures begin as those do: posters must.
  const std::string extension = path.extension().string();
  const std::string_view head = extension == ".png"                         ? std::string_view("\x89PNG\r\n\x1a\n", 8)
                                : extension == ".jpg" || extension == ".jpeg" ? std::string_view("\xFF\xD8\xFF", 3)
                                                                             : std::string_view();
  // The header overwrites bytes in place and is cut to fit, so the file keeps exactly the
  // requested size.
  bytes.replace(0, std::min(head.size(), size), head.substr(0, std::min(head.size(), size)));
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string UploadTest::read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string UploadTest::customer_named(const std::string& name) {
  std::string id;
  service.with_state([&](devservice::ServiceState& state) {
    for (const auto& customer : state.customers) {
      if (customer.name == name) id = customer.id;
    }
  });
  EXPECT_FALSE(id.empty()) << name;
  return id;
}

std::optional<std::string> UploadTest::stored_at(const std::string& public_url) {
  const std::string prefix = service.base_url() + "/media/objects/";
  // An address outside the service's object path gives nullopt, which compares unequal to any file
  // content.
  if (public_url.rfind(prefix, 0) != 0) return std::nullopt;
  return service.read_object(public_url.substr(prefix.size()));
}

void UploadTest::script(const std::string& method, const std::string& path, const Json& replies) {
  service.script(Json{{"method", method}, {"path", path}, {"replies", replies}});
}

std::vector<Json> UploadTest::received(const std::string& prefix) { return received("", prefix); }

std::vector<Json> UploadTest::received(const std::string& method, const std::string& prefix) {
  std::vector<Json> matching;
  for (const Json& request : service.requests()) {
    // An empty method matches every method.
    if (request["path"].get<std::string>().rfind(prefix, 0) == 0 &&
        (method.empty() || request["method"] == method)) {
      matching.push_back(request);
    }
  }
  return matching;
}

std::vector<fs::path> UploadTest::state_files() const {
  std::vector<fs::path> files;
  std::error_code ignored;
  // With the error code, a folder that does not exist yet gives an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(data_dir / "uploads", ignored)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::chrono::milliseconds> UploadTest::waits() const {
  std::lock_guard guard(waits_mutex_);
  return waits_;
}

std::string UploadTest::log_text() const {
  std::string text;
  for (const std::string& line : lines_->last_formatted()) text += line;
  return text;
}

}  // namespace sorvane::api::upload::testing
