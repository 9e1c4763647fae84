/*
 * Turns an optional string into a malloc'd C string; an empty text still gives a one-byte buffer,
 * not null.
 */
#include "caller_text.h"

#include <cstdlib>
#include <cstring>

namespace sorvane::engine {

char* caller_text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  char* copy = static_cast<char*>(std::malloc(text->size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text->c_str(), text->size() + 1);
  return copy;
}

}  // namespace sorvane::engine
