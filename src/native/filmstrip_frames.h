#pragma once
// The frame files of a filmstrip folder. The engine names each frame by the
// index of its requested time and skips frames it could not write, so the
// frames that exist are found by name, not by the engine's count.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::native {

// "frame_" + index padded with zeros to at least 4 digits + ".jpg".
std::string filmstrip_frame_name(int32_t index);

// Removes the frame files of indices 0 to frame_count - 1 left by an earlier
// run, so a frame the engine skips now cannot be answered stale. Only those
// names are touched (the engine would overwrite them anyway).
void remove_filmstrip_frames(const std::filesystem::path& folder, int32_t frame_count);

// Paths (as text) of the frames among indices 0 to frame_count - 1 that exist.
std::vector<std::string> list_filmstrip_frames(const std::filesystem::path& folder,
                                               int32_t frame_count);

}  // namespace sorvane::native
