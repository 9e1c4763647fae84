/*
 * Converts both kinds of clip through one template, which relies on their sharing the path and
 * trim member names.
 */
#include "render/engine_clips.h"

namespace sorvane::render {
namespace {

template <typename Clip>
std::vector<native::ClipInfo> ranges_of(const std::vector<Clip>& clips) {
  std::vector<native::ClipInfo> ranges;
  ranges.reserve(clips.size());
  // A trim from 2.5 to 6.0 becomes start 2.5 and length 3.5. Nothing is checked here: a reversed
  // trim gives a negative length.
  for (const Clip& clip : clips) ranges.push_back({clip.path, clip.trim_in, clip.trim_out - clip.trim_in});
  return ranges;
}

}  // namespace

std::vector<native::ClipInfo> engine_clips(const std::vector<ClipInfo>& clips) { return ranges_of(clips); }

std::vector<native::ClipInfo> engine_clips(const std::vector<VerticalClipInfo>& clips) { return ranges_of(clips); }

}  // namespace sorvane::render
