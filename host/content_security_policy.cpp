/*
 * Builds the page's Content-Security-Policy from the run's service origin and the origins fixed at
 * build time.
 */
#include "content_security_policy.h"

#include "host_build_settings.h"

#include <fmt/format.h>

namespace sorvane::host {

PageOrigins page_origins(std::string service_origin) {
  return {std::move(service_origin), build::kWebsiteOrigin, build::kWebsiteSubdomains};
}

std::string content_security_policy(const PageOrigins& origins) {
  // A run without a usable service names none rather than leaving a gap.
  const std::string service = origins.service.empty() ? "" : origins.service + " ";
  // `service` carries its own trailing space, which is why the first two placeholders touch: an
  // empty one leaves `'self'` followed directly by the website, with a single space between.
  return fmt::format(
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' asset: https:; media-src 'self' asset: https:; "
      "connect-src 'self' {}{} {} http://localhost:* http://127.0.0.1:*; font-src 'self' data:",
      service, origins.website, origins.website_subdomains);
}

std::string_view development_page_origin() { return build::kDevelopmentPageOrigin; }

}  // namespace sorvane::host
