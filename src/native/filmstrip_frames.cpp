#include "native/filmstrip_frames.h"

#include <fmt/format.h>

#include <system_error>

#include "common/path_text.h"

namespace sorvane::native {

std::string filmstrip_frame_name(int32_t index) { return fmt::format("frame_{:04}.jpg", index); }

void remove_filmstrip_frames(const std::filesystem::path& folder, int32_t frame_count) {
  for (int32_t index = 0; index < frame_count; ++index) {
    std::error_code ignored;  // a frame that is not there is what we want
    std::filesystem::remove(folder / filmstrip_frame_name(index), ignored);
  }
}

std::vector<std::string> list_filmstrip_frames(const std::filesystem::path& folder,
                                               int32_t frame_count) {
  std::vector<std::string> frames;
  for (int32_t index = 0; index < frame_count; ++index) {
    const std::filesystem::path frame = folder / filmstrip_frame_name(index);
    std::error_code unreadable;  // a frame we cannot look at is not answered
    if (std::filesystem::exists(frame, unreadable)) frames.push_back(common::path_to_text(frame));
  }
  return frames;
}

}  // namespace sorvane::native
