// Texts the engine hands to its caller: allocated with the process's
// standard allocator, as native_free_string releases them.
#pragma once

#include <optional>
#include <string>

namespace sorvane::engine {

// A copy of `text` for the caller; null for no text or when memory runs out.
char* caller_text(const std::optional<std::string>& text);

}  // namespace sorvane::engine
