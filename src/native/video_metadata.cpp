#include "native/video_metadata.h"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "common/json_type_error.h"

namespace sorvane::native {
namespace {

using nlohmann::json;

Result<double> read_real(const json& value) {
  if (!value.is_number()) return fail(common::invalid_type_text(value, "f64"));
  return value.get<double>();
}

Result<bool> read_flag(const json& value) {
  if (!value.is_boolean()) return fail(common::invalid_type_text(value, "a boolean"));
  return value.get<bool>();
}

Result<uint32_t> read_u32(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > std::numeric_limits<uint32_t>::max()) {
      return fail(common::invalid_value_text(value, "u32"));
    }
    return static_cast<uint32_t>(number);
  }
  if (value.is_number_integer()) return fail(common::invalid_value_text(value, "u32"));
  return fail(common::invalid_type_text(value, "u32"));
}

// The first key repeated in the top-level object, if any (the parser itself
// would keep the last value silently).
struct DuplicateKeyWatch {
  std::set<std::string> seen;
  std::optional<std::string> repeated;

  bool operator()(int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && !repeated) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (!seen.insert(key).second) repeated = key;
    }
    return true;
  }
};

template <typename T, typename Reader>
Result<T> field(const json& object, const char* key, Reader read) {
  const auto found = object.find(key);
  if (found == object.end()) return fail(fmt::format("missing field `{}`", key));
  return read(*found);
}

}  // namespace

Result<VideoMetadata> parse_video_metadata(std::string_view text) {
  DuplicateKeyWatch watch;
  json document;
  try {
    document = json::parse(text, std::ref(watch));
  } catch (const json::parse_error& error) {
    return fail(fmt::format("invalid JSON at byte {}", error.byte));
  }
  if (!document.is_object()) {
    return fail(common::invalid_type_text(document, "struct VideoMetadata"));
  }
  if (watch.repeated) return fail(fmt::format("duplicate field `{}`", *watch.repeated));

  auto duration = field<double>(document, "duration", read_real);
  if (!duration) return fail(duration.error());
  auto has_video = field<bool>(document, "has_video", read_flag);
  if (!has_video) return fail(has_video.error());
  auto width = field<uint32_t>(document, "width", read_u32);
  if (!width) return fail(width.error());
  auto height = field<uint32_t>(document, "height", read_u32);
  if (!height) return fail(height.error());
  auto fps = field<double>(document, "fps", read_real);
  if (!fps) return fail(fps.error());
  return VideoMetadata{*duration, *has_video, *width, *height, *fps};
}

}  // namespace sorvane::native
