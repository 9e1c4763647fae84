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

}  // namespace sorvane::engine
