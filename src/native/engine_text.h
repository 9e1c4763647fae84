#pragma once
// Texts handed to the engine: owned NUL-terminated UTF-8 that lives for the
// engine call. A text with a NUL byte inside cannot cross (the engine would
// read a shorter, different path), so it is refused before any call.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/bridge_result.h"

namespace sorvane::native {

// "nul byte found in provided data at position: {}"
std::string nul_byte_text(size_t position);

// `text` unchanged, or the nul-byte text for its first NUL.
Result<std::string> engine_text(std::string_view text);

// A file-system path: invalid UTF-8 replaced by U+FFFD first, then checked
// as engine_text (the position counts bytes of the converted text).
Result<std::string> engine_path_text(std::string_view path);

// engine_path_text of a path that may be absent.
Result<std::optional<std::string>> optional_engine_path_text(
    const std::optional<std::string>& path);

// The engine's null for an absent text.
const char* c_text_or_null(const std::optional<std::string>& text);

// One pointer per text, in order, valid while `texts` is neither changed nor
// destroyed.
std::vector<const char*> c_text_pointers(const std::vector<std::string>& texts);

}  // namespace sorvane::native
