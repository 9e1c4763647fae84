#pragma once
// Where uploaded objects live: their storage keys and public addresses.
#include "route_context.h"

#include <string>

namespace sorvane::devservice {

// "<folder>/<owner>/<random>.<extension>"; owners are ids the service issued.
std::string new_object_key(const std::string& folder, const std::string& owner, const std::string& extension);
// The unsigned address under which a stored object is served.
std::string public_object_url(const RouteContext& ctx, const std::string& key);

}  // namespace sorvane::devservice
