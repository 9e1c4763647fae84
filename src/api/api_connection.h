#pragma once
// An HTTP client and the service base address a command sends its requests
// with. Built from the injected client alone, it takes the process's
// `CACHED_API_URL`; tests and tools name the address themselves.
#include "api/service_request.h"
#include "shell/http_client.h"

#include <memory>
#include <string>
#include <string_view>

namespace sorvane::api {

class ApiConnection {
 public:
  // Not explicit: a command handler takes the client the table injects.
  ApiConnection(std::shared_ptr<shell::HttpClient> http);
  ApiConnection(std::shared_ptr<shell::HttpClient> http, std::string base_url);

  const std::string& base_url() const { return base_url_; }
  const shell::HttpClient& http() const { return *http_; }

  // A request to the base address followed verbatim by `path_and_query`
  // ("/api/customers/" + segment); values in it must already be encoded.
  ServiceRequest request(std::string method, std::string_view path_and_query) const;

 private:
  std::shared_ptr<shell::HttpClient> http_;
  std::string base_url_;
};

}  // namespace sorvane::api
