#include "shell/http_client.h"

#include <array>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace sorvane::shell {
namespace {

void init_curl_once() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) {
    throw std::runtime_error(std::string("Failed to create HTTP client: ") + curl_easy_strerror(result));
  }
}

// "scheme://host:port" of `url`; empty when it cannot be read (such a handle
// is never matched with another).
std::string host_key(std::string_view url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return {};
  }
  std::string key;
  for (auto [part, flags] : {std::pair{CURLUPART_SCHEME, 0u}, {CURLUPART_HOST, 0u},
                             {CURLUPART_PORT, static_cast<unsigned>(CURLU_DEFAULT_PORT)}}) {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), part, &text, flags) != CURLUE_OK) return {};
    key += text;
    key += part == CURLUPART_SCHEME ? "://" : part == CURLUPART_HOST ? ":" : "";
    curl_free(text);
  }
  return key;
}

}  // namespace

// Connections are pooled as idle easy handles rather than in a shared
// connection cache: libcurl does not support one connection cache used by
// several threads at once. Each pooled handle keeps at most one connection
// (CURLOPT_MAXCONNECTS 1) and at most `max_idle_per_host` handles are kept
// per host, so at most that many idle connections per host stay open. DNS
// answers and TLS sessions are shared through the share handle, which is
// thread-safe with its locks.
struct HttpClient::Pool {
  HttpClientSettings settings;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
  mutable std::mutex idle_mutex;
  std::map<std::string, std::vector<CURL*>> idle;

  ~Pool() {
    for (auto& [key, handles] : idle) {
      for (CURL* handle : handles) curl_easy_cleanup(handle);
    }
    if (share != nullptr) curl_share_cleanup(share);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
    static_cast<Pool*>(pool)->share_locks.at(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* pool) {
    static_cast<Pool*>(pool)->share_locks.at(data).unlock();
  }

  CURL* take_idle(const std::string& key) {
    std::lock_guard guard(idle_mutex);
    auto found = idle.find(key);
    if (key.empty() || found == idle.end() || found->second.empty()) return nullptr;
    CURL* handle = found->second.back();
    found->second.pop_back();
    return handle;
  }

  void give_back(const std::string& key, CURL* handle) {
    // Forget the finished request's options (and the caller's pointers in
    // them); the handle's connection and caches stay.
    curl_easy_reset(handle);
    {
      std::lock_guard guard(idle_mutex);
      auto& handles = idle[key];
      if (!key.empty() && handles.size() < settings.max_idle_per_host) {
        handles.push_back(handle);
        return;
      }
    }
    curl_easy_cleanup(handle);
  }

  void configure(CURL* handle, std::string_view url) const {
    const std::string url_text(url);
    curl_easy_setopt(handle, CURLOPT_URL, url_text.c_str());
    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // required with threads
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.request_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, static_cast<long>(settings.tcp_keepalive.count()));
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, static_cast<long>(settings.tcp_keepalive.count()));
    curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, 1L);
    // Redirects are followed (at most 10), over HTTP(S) only.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
};

HttpClient::HttpClient(HttpClientSettings settings) : pool_(std::make_shared<Pool>()) {
  init_curl_once();
  pool_->settings = settings;
  pool_->share = curl_share_init();
  if (pool_->share == nullptr) throw std::runtime_error("Failed to create HTTP client: curl_share_init failed");
  for (auto [option, value] : {std::pair{CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS},
                               {CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION}}) {
    if (CURLSHcode code = curl_share_setopt(pool_->share, option, value); code != CURLSHE_OK) {
      throw std::runtime_error(std::string("Failed to create HTTP client: ") + curl_share_strerror(code));
    }
  }
  curl_share_setopt(pool_->share, CURLSHOPT_LOCKFUNC, &Pool::lock);
  curl_share_setopt(pool_->share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
  curl_share_setopt(pool_->share, CURLSHOPT_USERDATA, pool_.get());
}

HttpClient::Request HttpClient::request(std::string_view url) const {
  std::string key = host_key(url);
  CURL* handle = pool_->take_idle(key);
  if (handle == nullptr) handle = curl_easy_init();
  if (handle == nullptr) throw std::runtime_error("Failed to create an HTTP request: curl_easy_init failed");
  pool_->configure(handle, url);
  return Request(pool_, std::move(key), handle);
}

const HttpClientSettings& HttpClient::settings() const { return pool_->settings; }

size_t HttpClient::idle_for(std::string_view url) const {
  std::lock_guard guard(pool_->idle_mutex);
  auto found = pool_->idle.find(host_key(url));
  return found == pool_->idle.end() ? 0 : found->second.size();
}

HttpClient::Request::Request(std::shared_ptr<Pool> pool, std::string host_key, CURL* handle)
    : pool_(std::move(pool)), host_key_(std::move(host_key)), handle_(handle) {}

HttpClient::Request::Request(Request&& other) noexcept
    : pool_(std::move(other.pool_)), host_key_(std::move(other.host_key_)), handle_(other.handle_) {
  other.handle_ = nullptr;
}

HttpClient::Request& HttpClient::Request::operator=(Request&& other) noexcept {
  if (this != &other) {
    release();
    pool_ = std::move(other.pool_);
    host_key_ = std::move(other.host_key_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

HttpClient::Request::~Request() { release(); }

void HttpClient::Request::release() {
  if (handle_ != nullptr) pool_->give_back(host_key_, handle_);
  handle_ = nullptr;
}

}  // namespace sorvane::shell
