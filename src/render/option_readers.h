#pragma once
// The readers of the render commands' record arguments, in the form the
// command table takes: the record, or nothing with `reason` set to the JSON
// reader's text ("missing field `quality`", "invalid type: null, expected
// i32", ...).
#include "render/render_options.h"
#include "render/sequence_render_options.h"
#include "render/vertical_render_options.h"
#include "state/music_track.h"
#include "state/video_markers.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sorvane::render {

std::optional<SequenceRenderOptions> read_sequence_render_options(const nlohmann::ordered_json& value,
                                                                  std::string& reason);
std::optional<VerticalSequenceRenderOptions> read_vertical_sequence_render_options(
    const nlohmann::ordered_json& value, std::string& reason);
std::optional<RenderOptions> read_render_options(const nlohmann::ordered_json& value, std::string& reason);

// The two arguments of the music sync.
std::optional<state::VideoMarkers> read_video_markers(const nlohmann::ordered_json& value, std::string& reason);
std::optional<state::MusicTrack> read_music_track(const nlohmann::ordered_json& value, std::string& reason);

}  // namespace sorvane::render
