#pragma once
// The state of a render job, written as its capitalised name.
#include "common/json_fields.h"

#include <type_traits>

namespace sorvane::state {

enum class RenderStatus { Queued, Processing, Encoding, Uploading, Complete, Failed, Cancelled };

constexpr auto json_enum_of(std::type_identity<RenderStatus>) {
  return common::json_enum("RenderStatus",
                           {"Queued", "Processing", "Encoding", "Uploading", "Complete", "Failed", "Cancelled"});
}

}  // namespace sorvane::state
