/*
 * Formats a double as its shortest round-trip text and adds ".0" to bare whole numbers; 1e+30
 * stays as it is.
 */
#include "decimal_text.h"

#include <charconv>

namespace sorvane::engine {

std::string decimal_text(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // n: nan, inf
  return text;
}

}  // namespace sorvane::engine
