#include "page_stream_client.h"

#include <charconv>

namespace sorvane::host::testing {

PageStreamClient::PageStreamClient(int port, std::string cookie, std::string origin, std::string page)
    : port_(port), cookie_(std::move(cookie)), origin_(std::move(origin)), page_(std::move(page)) {}

PageStreamClient::~PageStreamClient() { drop(); }

void PageStreamClient::open(std::optional<std::uint64_t> last_id) {
  drop();
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    buffer_.clear();
  }
  stream_client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  stream_client_->set_read_timeout(std::chrono::seconds(60));
  httplib::Headers headers = {{"Cookie", cookie_}};
  if (last_id) headers.emplace("Last-Event-ID", std::to_string(*last_id));
  const std::string path = "/events?page=" + page_;
  stream_ = std::thread([this, headers, path] {
    stream_client_->Get(path.c_str(), headers, [this](const char* data, std::size_t length) {
      take(data, length);
      return true;
    });
  });
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
}

void PageStreamClient::drop() {
  if (stream_client_) stream_client_->stop();
  if (stream_.joinable()) stream_.join();
  stream_client_.reset();
}

void PageStreamClient::take(const char* data, std::size_t length) {
  std::lock_guard lock(mutex_);
  open_ = true;
  buffer_.append(data, length);
  for (auto end = buffer_.find("\n\n"); end != std::string::npos; end = buffer_.find("\n\n")) {
    const std::string frame = buffer_.substr(0, end + 1);
    buffer_.erase(0, end + 2);
    StreamEvent received;
    bool has_data = false;
    for (std::size_t at = 0; at < frame.size();) {
      const auto line_end = frame.find('\n', at);
      const std::string line = frame.substr(at, line_end - at);
      at = line_end + 1;
      if (line.rfind("id: ", 0) == 0) {
        std::uint64_t id = 0;
        std::from_chars(line.data() + 4, line.data() + line.size(), id);
        received.id = id;
      } else if (line.rfind("data: ", 0) == 0) {
        const auto data_json = nlohmann::ordered_json::parse(line.substr(6));
        received.event = data_json.at("event").get<std::string>();
        received.payload = data_json.at("payload");
        has_data = true;
      }
    }
    if (has_data) events_.push_back(std::move(received));
  }
  arrived_.notify_all();
}

std::pair<int, std::string> PageStreamClient::send(const std::string& path, const std::string& call,
                                                   const std::string& body) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(std::chrono::seconds(20));
  httplib::Headers with_call = headers();
  with_call.emplace("X-Sorvane-Page", page_);
  with_call.emplace("X-Sorvane-Call", call);
  auto response = client.Post(path.c_str(), with_call, body, "application/json");
  if (!response) return {0, httplib::to_string(response.error())};
  return {response->status, response->body};
}

std::optional<nlohmann::ordered_json> PageStreamClient::answer(const std::string& call,
                                                               std::chrono::milliseconds limit) {
  std::optional<nlohmann::ordered_json> found;
  {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [&] {
      for (const auto& received : events_) {
        if (received.event == "ipc-answer" && received.payload.at("call") == call) {
          found = received.payload;
          return true;
        }
      }
      return false;
    });
  }
  if (!found || !found->contains("parcel")) return found;
  // Too large for the stream: fetched once, as the page does.
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(std::chrono::seconds(20));
  const std::string path = "/answers/" + (*found)["parcel"].get<std::string>() + "?page=" + page_;
  auto response = client.Get(path.c_str(), headers());
  if (!response || response->status != 200) return std::nullopt;
  return nlohmann::ordered_json::parse(response->body);
}

std::optional<StreamEvent> PageStreamClient::event(const std::string& event, std::size_t skip,
                                                   std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  std::optional<StreamEvent> found;
  arrived_.wait_for(lock, limit, [&] {
    std::size_t seen = 0;
    for (const auto& received : events_) {
      if (received.event == event && seen++ == skip) {
        found = received;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<StreamEvent> PageStreamClient::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::optional<std::uint64_t> PageStreamClient::last_id() const {
  std::lock_guard lock(mutex_);
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if (it->id) return it->id;
  }
  return std::nullopt;
}

}  // namespace sorvane::host::testing
