/*
 * Joins a shared HTTP client to a base address, so that a request gets its full URL by plain
 * concatenation, with no slash added or removed between the two parts.
 */
#include "api/api_connection.h"

#include "api/api_base_url.h"

namespace sorvane::api {

ApiConnection::ApiConnection(std::shared_ptr<shell::HttpClient> http)
    : ApiConnection(std::move(http), api_base_url()) {}

ApiConnection::ApiConnection(std::shared_ptr<shell::HttpClient> http, std::string base_url)
    : http_(std::move(http)), base_url_(std::move(base_url)) {}

ServiceRequest ApiConnection::request(std::string method, std::string_view path_and_query) const {
  return ServiceRequest(*http_, std::move(method), base_url_ + std::string(path_and_query));
}

}  // namespace sorvane::api
