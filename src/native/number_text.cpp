/*
 * Formats a real with fixed decimals; NaN is caught first because fmt would write it as "nan".
 */
#include "native/number_text.h"

#include <fmt/format.h>

#include <cmath>

namespace sorvane::native {

std::string fixed_decimals(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return fmt::format("{:.{}f}", value, decimals);
}

}  // namespace sorvane::native
