// Finds a QR code in a luminance picture (ZXing, QR symbology only) and
// gives the payload of the first one it reports.
#pragma once

#include <optional>
#include <string>

#include "luma_image.h"

namespace sorvane::engine {

// The payload as UTF-8, or nothing when no code (or no readable code) is
// found. Throws only when the reader itself fails.
std::optional<std::string> read_qr_payload(const LumaImage& image);

// As read_qr_payload, for large video pictures: reads every second (or
// fourth) pixel first and looks at the whole picture only when that found
// something code-like it could not read. A picture whose shorter side is
// below twice 720 pixels is read whole at once.
std::optional<std::string> read_qr_payload_reduced_first(const LumaImage& image);

}  // namespace sorvane::engine
