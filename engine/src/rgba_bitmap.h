// A decoded picture as 8-bit RGBA, rows from the top, tightly packed
// (width × 4 bytes a row): the form picture measures and face detection read.
#pragma once

#include <cstdint>
#include <vector>

namespace sorvane::engine {

struct RgbaBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // width * height * 4
};

}  // namespace sorvane::engine
