/*
 * Carries the facts about one clip as a plain value and pairs them with their JSON keys. The
 * clip's own facts are required fields, while the QR code and the customer details may be absent.
 */
#pragma once
// The metadata of one clip as the metadata command answers it. Only written.
#include "common/json_fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::state {

struct VideoInfo {
  // Because the id differs between answers, two answers about the same clip compare unequal; use
  // the path to recognise a clip.
  std::string id;  // a new UUID per answer
  std::string path;
  std::string filename;
  double duration = 0.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double fps = 0.0;
  // The format has no zone suffix, so a reader has to know that the time is UTC.
  std::string created_at;  // UTC, "%Y-%m-%dT%H:%M:%S"
  std::optional<std::string> qr_code;
  std::optional<std::string> customer_id;
  std::optional<std::string> customer_name;

  bool operator==(const VideoInfo&) const = default;
};

// A member added to the struct stays out of the JSON until it is listed here too.
constexpr auto json_record_of(std::type_identity<VideoInfo>) {
  using namespace common;
  return json_record("VideoInfo",
                     required_field("id", &VideoInfo::id),
                     required_field("path", &VideoInfo::path),
                     required_field("filename", &VideoInfo::filename),
                     required_field("duration", &VideoInfo::duration),
                     required_field("width", &VideoInfo::width),
                     required_field("height", &VideoInfo::height),
                     required_field("fps", &VideoInfo::fps),
                     required_field("created_at", &VideoInfo::created_at),
                     optional_field("qr_code", &VideoInfo::qr_code),
                     optional_field("customer_id", &VideoInfo::customer_id),
                     optional_field("customer_name", &VideoInfo::customer_name));
}

}  // namespace sorvane::state
