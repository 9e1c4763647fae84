#pragma once
// The one place reals and truth values become text, so every log line, error
// text and JSON answer writes a number the same way.
#include <string>

namespace sorvane::common {

// "{}": the shortest decimal form that reads back to the same value, never
// with an exponent, whole values without a fraction: 5.0 -> "5", 0.1 -> "0.1",
// 1e300 -> "1" followed by 300 zeros; NaN -> "NaN", infinities "inf"/"-inf".
std::string format_real(double value);

// The debugging form: always a fraction or an exponent, so a real never looks
// like an integer: 2.0 -> "2.0", 0.1 -> "0.1", 1e300 -> "1e300", 1e-7 -> "1e-7";
// exponents below 1e-4 and from 1e16 on. NaN -> "NaN", "inf", "-inf".
std::string format_real_debug(double value);

// "{:.1}", "{:.2}": exactly `decimals` digits after the point, rounded half to
// even on the binary value as printf does; NaN -> "NaN", "inf", "-inf".
std::string format_fixed(double value, int decimals);

// "true" or "false".
const char* format_bool(bool value);

}  // namespace sorvane::common
