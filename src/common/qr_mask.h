#pragma once
// The one form in which a customer's QR code may appear in the log. A code
// looks its customer up without sign-in and logs travel in support reports,
// so at least half of any code stays hidden.
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane::common {

// Codes shorter than this (in characters, after trimming) are not shown at
// all: showing 17 characters of them would show more than half.
inline constexpr std::size_t kShortestShownQrCode = 34;

// "[redacted]" for a trimmed code of fewer than kShortestShownQrCode
// characters (Unicode scalar values), otherwise its first 11 characters,
// "..." and its last 6.
std::string mask_qr(std::string_view code);

}  // namespace sorvane::common
