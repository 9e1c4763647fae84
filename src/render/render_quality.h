#pragma once
// Which export preset a render uses: Final selects HEVC, Preview H.264.
#include "common/json_fields.h"

#include <type_traits>

namespace sorvane::render {

enum class RenderQuality { Preview, Final };

constexpr auto json_enum_of(std::type_identity<RenderQuality>) {
  return common::json_enum("RenderQuality", {"Preview", "Final"});
}

}  // namespace sorvane::render
