/*
 * Folds case by byte range on a copy of the text, so the length stays the same and the bytes of
 * multi-byte UTF-8 characters are untouched.
 */
#include "common/ascii_case.h"

namespace sorvane::common {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool starts_with_ascii_ignoring_case(std::string_view text, std::string_view prefix) {
  // The length test keeps a shorter text from matching.
  return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == ascii_lower(prefix);
}

}  // namespace sorvane::common
