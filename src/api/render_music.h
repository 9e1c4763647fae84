#pragma once
// Music for the renderer, which plays local files only. A service track is a
// remote https address: it is fetched once into the per-application data
// folder's `music_cache` (named by the address's cache key) and the render
// plays that copy. A music path that is neither a local file nor a fetchable
// https address refuses the render: a video never goes out silently without
// the music it asked for.
#include "common/expected.h"
#include "render/sequence_render_options.h"
#include "render/vertical_render_options.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane::api {

struct MusicFetchSettings {
  // None: `music_cache` in the per-application data folder.
  std::optional<std::filesystem::path> cache_folder;
  // The whole download, redirects included.
  std::chrono::milliseconds timeout{std::chrono::seconds(180)};
  std::uint64_t max_bytes = 200ULL * 1024 * 1024;
  // A certificate authority that replaces the system's store (tests: the
  // local service's own); empty: the system's store.
  std::string ca_file;
};

// The local file to play for `music_path`: the path itself when it names a
// regular file, else the cached copy of an https address, fetched now when
// it is not cached yet. The error is a text for the operator.
common::Expected<std::string, std::string> local_music_file(const std::string& music_path,
                                                            const MusicFetchSettings& settings = {});

// Points `music_path` and every entry of `music_paths` at local files
// (a blank `music_path` means no music); the refusal text when one cannot be.
std::optional<std::string> localize_render_music(render::SequenceRenderOptions& options,
                                                 const MusicFetchSettings& settings = {});
std::optional<std::string> localize_render_music(render::VerticalSequenceRenderOptions& options,
                                                 const MusicFetchSettings& settings = {});

}  // namespace sorvane::api
