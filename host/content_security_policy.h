#pragma once
#include <string>
#include <string_view>

namespace sorvane::host {

// The outside origins the page may reach.
struct PageOrigins {
  std::string service;                  // the backend service this run; empty: none
  std::string_view website;             // the maker's web site (a build setting)
  std::string_view website_subdomains;  // "https://*.<site>"
};

// The run's service origin with the web-site origins of the build.
PageOrigins page_origins(std::string service_origin);

// The page's Content-Security-Policy header value.
std::string content_security_policy(const PageOrigins& origins);

// Where a development build takes the page from instead of the compiled-in
// files ("http://localhost:1420"); empty in a release build.
std::string_view development_page_origin();

}  // namespace sorvane::host
