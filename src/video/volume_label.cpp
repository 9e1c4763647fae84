/*
 * Filters a name byte by byte down to a short ASCII volume label.
 */
#include "video/volume_label.h"

namespace sorvane::video {

std::string sanitize_volume_name(std::string_view name) {
  std::string label;
  for (const char c : name) {
    // Counts kept characters only, so dropped ones use up no room.
    if (label.size() == kMaxVolumeLabelLength) break;
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    if (kept) label += c;
  }
  return label.empty() ? "SORVANE" : label;
}

}  // namespace sorvane::video
