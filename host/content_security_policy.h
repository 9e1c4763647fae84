#pragma once
#include <string>
#include <string_view>

namespace sorvane::host {

// The outside origins the page may reach; set when the program is built.
struct PageOrigins {
  std::string_view service;        // the backend service, "https://..."
  std::string_view website;        // the maker's web site
  std::string_view website_subdomains;  // "https://*.<site>"
};

PageOrigins page_origins_from_build();

// The page's Content-Security-Policy header value.
std::string content_security_policy(const PageOrigins& origins);

// Where a development build takes the page from instead of the compiled-in
// files ("http://localhost:1420"); empty in a release build.
std::string_view development_page_origin();

}  // namespace sorvane::host
