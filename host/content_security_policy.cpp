#include "content_security_policy.h"

#include "host_build_settings.h"

#include <fmt/format.h>

namespace sorvane::host {

PageOrigins page_origins_from_build() {
  return {build::kServiceOrigin, build::kWebsiteOrigin, build::kWebsiteSubdomains};
}

std::string content_security_policy(const PageOrigins& origins) {
  return fmt::format(
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' asset: https:; media-src 'self' asset: https:; "
      "connect-src 'self' {} {} {} http://localhost:* http://127.0.0.1:*; font-src 'self' data:",
      origins.service, origins.website, origins.website_subdomains);
}

std::string_view development_page_origin() { return build::kDevelopmentPageOrigin; }

}  // namespace sorvane::host
