#pragma once
// Test media made when the test runs: a short lavfi clip from the ffmpeg CLI.
#include <filesystem>
#include <optional>

namespace sorvane::host::testing {

// Writes a 3 s, 640x360 H.264 MP4 at `file`; false when ffmpeg fails or is
// missing.
bool make_test_clip(const std::filesystem::path& file);

}  // namespace sorvane::host::testing
