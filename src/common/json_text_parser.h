#pragma once
// Reads JSON text from outside (service replies, state files) into a
// JsonNode tree, strictly: one value, only white space after it, valid UTF-8
// inside strings, nesting bounded.
#include "common/expected.h"
#include "common/json_node.h"
#include "common/json_read_error.h"

#include <cstddef>
#include <string_view>

namespace sorvane::common {

// Deeper nesting than this is refused: nothing the system reads comes close,
// and a bound keeps hostile input from exhausting the stack of later steps.
inline constexpr std::size_t kMaxJsonDepth = 128;

// The value of `text`, or the reason it is not JSON with where reading stopped.
Expected<JsonNode, JsonReadError> parse_json_text(std::string_view text);

}  // namespace sorvane::common
