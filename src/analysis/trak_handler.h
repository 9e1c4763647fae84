#pragma once
// Whether a track's handler marks it as a timed-metadata (telemetry) track.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sorvane::analysis {

// "gpmd" or "meta" when the `hdlr` payload holds more than 11 bytes and its
// handler_type (bytes 8-11) is one of them; nothing otherwise.
std::optional<std::string> metadata_handler(std::span<const std::uint8_t> hdlr_payload);

}  // namespace sorvane::analysis
