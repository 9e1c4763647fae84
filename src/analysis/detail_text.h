#pragma once
// Numbers in candidate details and log lines: "{:.1}" and "{:.2}".
#include <string>

#include "common/real_format.h"

namespace sorvane::analysis {

inline std::string fixed1(double value) { return common::format_fixed(value, 1); }
inline std::string fixed2(double value) { return common::format_fixed(value, 2); }

}  // namespace sorvane::analysis
