#pragma once
// "{:.2}" of a real in warning texts: exactly `decimals` digits after the
// point; NaN and the infinities as "NaN", "inf", "-inf".
#include <string>

namespace sorvane::native {

std::string fixed_decimals(double value, int decimals);

}  // namespace sorvane::native
