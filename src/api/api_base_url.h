#pragma once
// The backend service's base address, `CACHED_API_URL`: resolved from the
// environment on first use, then fixed for the life of the process.
#include <string>
#include <string_view>

namespace sorvane::api {

// The built-in production address (a build setting), used when
// SORVANE_API_URL is absent or not valid UTF-8.
std::string_view production_api_url();

// The base address the environment gives now: SORVANE_API_URL unchanged
// (not trimmed, an empty value kept) when present and valid UTF-8, else the
// production address. Reads the environment at every call.
std::string resolve_api_base_url();

// `CACHED_API_URL`: resolve_api_base_url() of the first call, for every call
// of the process. Any thread; the first callers wait for one resolution.
const std::string& api_base_url();

}  // namespace sorvane::api
