#pragma once
// The picture commands of the page: one full-size frame, a clip thumbnail,
// the stills of a rendered video and the filmstrip behind the editor's
// timeline. The engine makes every picture; these commands confine the video
// to the allowed roots and the outputs to where the page keeps frames (the
// data folder's renders/, thumbnails/ and filmstrips/, .jpg names: see
// app_file_places.h), check times and counts first, and answer the written
// files' paths as text. Each blocks its thread for the
// engine calls it makes.
#include <cstdint>
#include <string>
#include <vector>

#include "common/expected.h"
#include "shell/app_handle.h"

namespace sorvane::video {

template <typename T>
using FrameCommandResult = common::Expected<T, std::string>;

// A JPEG of the frame at `timestamp` (finite, not negative), at most 1920
// pixels on its long side, written at the resolved `output_path` (whose
// folder must exist). Answers the resolved path.
FrameCommandResult<std::string> extract_frame(shell::AppHandle& app, const std::string& video_path,
                                              double timestamp, const std::string& output_path);

// A JPEG of the frame at 1 s, at most 320 pixels, made afresh on every call. Answers the resolved path.
FrameCommandResult<std::string> get_video_thumbnail(shell::AppHandle& app,
                                                    const std::string& video_path,
                                                    const std::string& output_path);

// still_NNNN.jpg (NNNN: the time's position from 1) for each of 1 to 24
// times, at most 1920 pixels, in `output_dir` (made when missing). A time the engine cannot serve is logged and
// skipped, leaving a gap in the numbering; answers the stills written, in
// the order of `timestamps`.
FrameCommandResult<std::vector<std::string>> extract_hero_stills(
    shell::AppHandle& app, const std::string& video_path, const std::string& output_dir,
    const std::vector<double>& timestamps);

// frame_NNNN.jpg for 1 to 240 frames spread over the clip, at most 160
// pixels, in `output_dir` (made when missing). When every frame's name already exists in the folder they are
// answered without decoding the clip again (the page keeps one folder per
// clip). `duration` is only checked: the engine spaces the frames over the
// clip's own length.
FrameCommandResult<std::vector<std::string>> generate_filmstrip(shell::AppHandle& app,
                                                                const std::string& video_path,
                                                                const std::string& output_dir,
                                                                std::uint32_t frame_count,
                                                                double duration);

}  // namespace sorvane::video
