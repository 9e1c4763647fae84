/*
 * Builds the text by putting a comma before every byte but the first; no bytes give "[]".
 */
#include "analysis/log_text.h"

namespace sorvane::analysis {

std::string format_byte_list(std::span<const std::uint8_t> bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(bytes[i]);
  }
  return text + "]";
}

}  // namespace sorvane::analysis
