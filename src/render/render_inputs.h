#pragma once
// What a render reads, held to the rule of every command that reads a file
// the page names (video::input_path_refusal): each clip, the music bed and
// the logo lie inside the allowed roots or what the operator picked, or the
// render is refused before anything is read. A music entry that is an
// https:// address is fetched by the service client, not read from here.
#include <optional>
#include <string>

#include "render/render_options.h"
#include "render/sequence_render_options.h"
#include "render/vertical_render_options.h"
#include "shell/app_handle.h"

namespace sorvane::render {

// The refusal of the first input outside ("Path is outside allowed
// directories: {path}"), alike whether it exists; none when all may be read.
std::optional<std::string> render_input_refusal(const shell::AppHandle& app, const SequenceRenderOptions& options);
std::optional<std::string> render_input_refusal(const shell::AppHandle& app,
                                                const VerticalSequenceRenderOptions& options);
std::optional<std::string> render_input_refusal(const shell::AppHandle& app, const RenderOptions& options);

}  // namespace sorvane::render
