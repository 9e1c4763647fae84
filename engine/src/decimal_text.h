// Numbers in the engine's messages: the shortest decimal that reads back
// to the same double, always with a digit after the point ("3.0", "12.25").
#pragma once

#include <string>

namespace sorvane::engine {

std::string decimal_text(double value);

}  // namespace sorvane::engine
