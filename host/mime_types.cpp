/*
 * Looks up a file's lower-cased extension in a fixed table and falls back to a generic binary
 * type; the returned view points at a string literal, so it stays valid for the whole run.
 */
#include "mime_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace sorvane::host {

std::string_view mime_type_for(const std::filesystem::path& file) {
  // Keys are lower case with their dot. The size must equal the number of rows: a larger one would
  // add empty pairs, and a file without an extension would match them and get an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".log", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".heic", "image/heic"},
      {".wasm", "application/wasm"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".mp4", "video/mp4"},
      {".m4v", "video/mp4"},
      {".mov", "video/quicktime"},
      {".webm", "video/webm"},
      {".mkv", "video/x-matroska"},
      {".mp3", "audio/mpeg"},
      {".m4a", "audio/mp4"},
      {".aac", "audio/aac"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".flac", "audio/flac"},
      {".opus", "audio/ogg"},
  }};
  // Just the last suffix counts: a.tar.gz gives .gz, which is not in the table.
  std::string ext = file.extension().string();
  // The unsigned char parameter matters because std::tolower is undefined for negative values,
  // which non-ASCII bytes can be.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace sorvane::host
