/*
 * Turns a command's JSON argument into a typed record, or into nothing plus a text saying why. The
 * public readers differ in their record type alone: each passes its value and `reason` to one
 * template, so a change to how failures are reported belongs there.
 */
#include "render/option_readers.h"

#include "common/json_reader.h"

#include <utility>

namespace sorvane::render {
namespace {

template <typename Record>
std::optional<Record> read_record(const nlohmann::ordered_json& value, std::string& reason) {
  auto read = common::read_json<Record>(value);
  if (!read) {
    // `reason` is written on failure alone; after a successful read it still holds whatever the
    // caller had put in it.
    reason = read.error().text();
    return std::nullopt;
  }
  // The move hands the parsed record to the optional without a copy.
  return std::move(*read);
}

}  // namespace

std::optional<SequenceRenderOptions> read_sequence_render_options(const nlohmann::ordered_json& value,
                                                                  std::string& reason) {
  return read_record<SequenceRenderOptions>(value, reason);
}

std::optional<VerticalSequenceRenderOptions> read_vertical_sequence_render_options(
    const nlohmann::ordered_json& value, std::string& reason) {
  return read_record<VerticalSequenceRenderOptions>(value, reason);
}

std::optional<RenderOptions> read_render_options(const nlohmann::ordered_json& value, std::string& reason) {
  return read_record<RenderOptions>(value, reason);
}

std::optional<state::VideoMarkers> read_video_markers(const nlohmann::ordered_json& value, std::string& reason) {
  return read_record<state::VideoMarkers>(value, reason);
}

std::optional<state::MusicTrack> read_music_track(const nlohmann::ordered_json& value, std::string& reason) {
  return read_record<state::MusicTrack>(value, reason);
}

}  // namespace sorvane::render
