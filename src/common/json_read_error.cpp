/*
 * Appends the stopping position to a failure's message, or returns the message unchanged.
 */
#include "common/json_read_error.h"

#include <fmt/format.h>

namespace sorvane::common {

std::string JsonReadError::text() const {
  if (!position) return message;
  return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

}  // namespace sorvane::common
