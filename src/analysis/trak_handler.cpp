/*
 * Recognises telemetry tracks by the four-character code in a handler payload, checking the length
 * first so the read stays in bounds.
 */
#include "analysis/trak_handler.h"

#include "analysis/fourcc.h"

namespace sorvane::analysis {

std::optional<std::string> metadata_handler(std::span<const std::uint8_t> hdlr) {
  if (hdlr.size() <= 11) return std::nullopt;
  const FourCc type = fourcc_at(hdlr, 8);
  if (type == fourcc("gpmd")) return "gpmd";
  if (type == fourcc("meta")) return "meta";
  return std::nullopt;
}

}  // namespace sorvane::analysis
