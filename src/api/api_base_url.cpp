#include "api/api_base_url.h"

#include "common/utf8_text.h"

#include <cstdlib>

namespace sorvane::api {

std::string_view production_api_url() { return SORVANE_PRODUCTION_API_URL; }

std::string resolve_api_base_url() {
  const char* value = std::getenv("SORVANE_API_URL");
  if (value != nullptr && common::is_valid_utf8(value)) return value;
  return std::string(production_api_url());
}

const std::string& api_base_url() {
  // A function-local static is initialised exactly once, other threads
  // waiting meanwhile; later reads are plain reads.
  static const std::string CACHED_API_URL = resolve_api_base_url();
  return CACHED_API_URL;
}

}  // namespace sorvane::api
