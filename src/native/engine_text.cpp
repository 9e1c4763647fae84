/*
 * Prepares texts for an interface of C strings, where a NUL would silently end the text early;
 * such input is refused with the position of the NUL. Paths are made valid UTF-8 before that
 * check.
 */
#include "native/engine_text.h"

#include <fmt/format.h>

#include "common/path_text.h"

namespace sorvane::native {

std::string nul_byte_text(size_t position) {
  return fmt::format("nul byte found in provided data at position: {}", position);
}

Result<std::string> engine_text(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) return fail(nul_byte_text(nul));
  return std::string(text);
}

Result<std::string> engine_path_text(std::string_view path) {
  // The reported position counts bytes after replacement: FF 00 reports 3, because FF grew to
  // three bytes.
  return engine_text(common::utf8_lossy(path));
}

Result<std::optional<std::string>> optional_engine_path_text(
    const std::optional<std::string>& path) {
  // No path is a success holding nothing, distinct from a failure.
  if (!path) return std::optional<std::string>();
  auto text = engine_path_text(*path);
  if (!text) return fail(text.error());
  return std::optional<std::string>(std::move(text).value());
}

const char* c_text_or_null(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

// The pointers borrow from `texts`, which must outlive them unchanged.
std::vector<const char*> c_text_pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  pointers.reserve(texts.size());
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  return pointers;
}

}  // namespace sorvane::native
