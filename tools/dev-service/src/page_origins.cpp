/*
 * Recognises requests from pages on this machine and adds the headers a browser needs before it
 * lets such a page read the answer. The OPTIONS route lists what is permitted, and the
 * post-routing hook names the origin, on preflight answers as on others.
 */
#include "page_origins.h"

#include <algorithm>
#include <cctype>

namespace sorvane::devservice {
namespace {

constexpr const char* kAllowedMethods = "GET, POST, PUT, PATCH, DELETE";
constexpr const char* kAllowedHeaders = "Content-Type, Authorization";
constexpr const char* kPreflightSeconds = "600";

// The request's Origin when it is a local page; empty otherwise.
std::string local_origin_of(const httplib::Request& req) {
  if (!req.has_header("Origin")) return {};
  std::string origin = req.get_header_value("Origin");
  return is_local_page_origin(origin) ? origin : std::string();
}

}  // namespace

bool is_local_page_origin(std::string_view origin) {
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"}) {
    if (!origin.starts_with(host)) continue;
    const std::string_view port = origin.substr(host.size());
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  }
  return false;
}

void allow_local_pages(httplib::Server& server) {
  server.Options(".*", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 204;
    if (local_origin_of(req).empty()) return;
    res.set_header("Access-Control-Allow-Methods", kAllowedMethods);
    res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
    res.set_header("Access-Control-Max-Age", kPreflightSeconds);
  });
  server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    // Set on answers to other origins too, so a cache does not reuse an answer made for one origin
    // for another.
    res.set_header("Vary", "Origin");
    const std::string origin = local_origin_of(req);
    if (!origin.empty()) res.set_header("Access-Control-Allow-Origin", origin);
  });
}

}  // namespace sorvane::devservice
