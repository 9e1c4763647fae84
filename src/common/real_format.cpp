/*
 * Writes doubles as text by taking the shortest digits that read back from to_chars and placing
 * the decimal point by hand. format_real_debug leans on format_real for middling magnitudes and on
 * the scientific form for the rest, while format_fixed leaves rounding to fmt. Each of the three
 * deals with NaN and infinities first, because the digit handling needs a finite value.
 */
#include "common/real_format.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <system_error>

namespace sorvane::common {
namespace {

const char* non_finite_text(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "inf" : "-inf";
}

std::string shortest(double value, std::chars_format form) {
  char buffer[64];  // a scientific double needs at most 24
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, form);
  return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

// "1.5e+07" -> "1.5e7", "1e-07" -> "1e-7".
std::string compact_exponent(std::string text) {
  const auto e = text.find('e');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
    exponent.erase(0, 1);
  }
  // The exponent arrives with at least two digits: "07" becomes "7", and an all-zero "00" keeps a
  // single 0.
  const auto first_digit = exponent.find_first_not_of('0');
  exponent = first_digit == std::string::npos ? "0" : exponent.substr(first_digit);
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

}  // namespace

std::string format_real(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // The shortest digits that read back, placed without an exponent; the
  // fixed form of to_chars would spell out the exact binary value instead
  // (1e300 as 1000000000000000052504...).
  const std::string scientific = shortest(value, std::chars_format::scientific);
  // Reading the sign from the text keeps it for negative zero, which a comparison with 0 would
  // miss: -0.0 gives "-0".
  const bool negative = scientific.front() == '-';
  const auto e = scientific.find('e');
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  const int exponent = std::stoi(scientific.substr(e + 1));
  std::string text = negative ? "-" : "";
  if (exponent < 0) {
    // 0.00012 is 1.2e-04: three zeros follow "0.", then the digits 12.
    text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
    // 1500 is 1.5e+03: the digits 15 need 3 + 1 - 2 = 2 more zeros.
    text += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    // 12.5 is 1.25e+01: the point goes after the first 1 + 1 digits.
    text += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  }
  return text;
}

std::string format_real_debug(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  const double magnitude = std::fabs(value);
  // Zero lies below 1e-4 too, but must come out as "0.0" and not as "0e0".
  if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    return compact_exponent(shortest(value, std::chars_format::scientific));
  }
  std::string text = format_real(value);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string format_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite_text(value);
  return fmt::format("{:.{}f}", value, decimals);
}

const char* format_bool(bool value) { return value ? "true" : "false"; }

}  // namespace sorvane::common
