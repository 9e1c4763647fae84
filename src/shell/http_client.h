#pragma once
// The shared HTTP client: connect time-out 10 s, whole request 45 s, TCP
// keep-alive 30 s, at most 5 idle connections per host. Copies share one
// connection pool, one DNS cache and one TLS session cache; any thread may
// use it, each request on one thread at a time.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace sorvane::shell {

struct HttpClientSettings {
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds request_timeout{45'000};
  std::chrono::seconds tcp_keepalive{30};
  size_t max_idle_per_host = 5;
};

class HttpClient {
 public:
  class Request;

  // Throws std::runtime_error "Failed to create HTTP client: {cause}".
  explicit HttpClient(HttpClientSettings settings = {});

  // An easy handle for `url` with the client's settings (and the URL) set,
  // reusing an idle connection to the same scheme, host and port when the
  // pool holds one. The caller adds method, headers and body and performs
  // it; the handle goes back to the pool when the Request is destroyed.
  // Throws std::runtime_error when no handle can be made.
  Request request(std::string_view url) const;

  const HttpClientSettings& settings() const;

  // Idle handles (one idle connection each at most) kept for `url`'s host.
  size_t idle_for(std::string_view url) const;

 private:
  struct Pool;
  std::shared_ptr<Pool> pool_;
};

// Owns one easy handle checked out of the pool.
class HttpClient::Request {
 public:
  Request(Request&& other) noexcept;
  Request& operator=(Request&& other) noexcept;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request();

  CURL* handle() const { return handle_; }

 private:
  friend class HttpClient;
  Request(std::shared_ptr<Pool> pool, std::string host_key, CURL* handle);
  void release();

  std::shared_ptr<Pool> pool_;
  std::string host_key_;
  CURL* handle_ = nullptr;
};

}  // namespace sorvane::shell
