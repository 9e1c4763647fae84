#include "common/qr_mask.h"

#include "common/utf8_text.h"
#include "common/white_space.h"

#include <fmt/format.h>

namespace sorvane::common {

std::string mask_qr(std::string_view code) {
  // Scanned codes are outside bytes; count characters of their valid form.
  const std::string text(trim_white_space(utf8_lossy(code)));
  if (scalar_count(text) < kShortestShownQrCode) return "[redacted]";
  return fmt::format("{}...{}", first_scalars(text, 11), last_scalars(text, 6));
}

}  // namespace sorvane::common
