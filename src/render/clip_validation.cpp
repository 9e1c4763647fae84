/*
 * Checks clips one at a time and stops at the first refusal, so the message depends on the order
 * of the checks. For each clip the numbers come before the source, which means that a bad trim is
 * refused without touching the file system. The vertical variant shares both helpers and puts its
 * crop check between them.
 */
#include "render/clip_validation.h"

#include "common/real_format.h"
#include "common/white_space.h"
#include "render/file_status.h"

#include <fmt/format.h>

#include <cmath>

namespace sorvane::render {
namespace {

using common::format_fixed;
using common::format_real_debug;

// The clip's source: a non-blank path naming a regular file once links are
// followed. The path is used exactly as sent.
std::optional<std::string> validate_clip_source(std::size_t index, const std::string& path) {
  if (common::is_blank(path)) return fmt::format("Clip {} has empty input path", index);
  // The status is empty for a missing file, but also for one that cannot be examined or a path
  // with a NUL byte; all of these give the "not found" text.
  const auto entry = read_status(path);
  if (!entry) return fmt::format("Clip {} input file not found: {}", index, path);
  if (!S_ISREG(entry->st_mode)) return fmt::format("Clip {} input path is not a file: {}", index, path);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> validate_clip_trim(std::size_t index, double trim_in, double trim_out) {
  // Comes first so that the subtraction below works on finite numbers and cannot yield NaN.
  if (!std::isfinite(trim_in) || !std::isfinite(trim_out)) {
    return fmt::format("Clip {} has non-finite trim values: in={}, out={}", index, format_real_debug(trim_in),
                       format_real_debug(trim_out));
  }
  // Ends of -1e308 and 1e308 are finite, yet their difference exceeds the largest double and
  // becomes infinity.
  const double duration = trim_out - trim_in;
  // Two finite ends can still be so far apart that the length overflows.
  if (!(duration > 0.0) || std::isinf(duration)) {
    return fmt::format("Clip {} has invalid trim range: in={}, out={} (duration={})", index,
                       format_fixed(trim_in, 2), format_fixed(trim_out, 2), format_fixed(duration, 2));
  }
  // Reached only with a valid length: in=-1, out=3 is refused here, while in=-1, out=-2 was
  // already refused for its range.
  if (trim_in < 0.0) return fmt::format("Clip {} has negative trim_in: {}", index, format_fixed(trim_in, 2));
  return std::nullopt;
}

std::optional<std::string> validate_clip_inputs(const std::vector<ClipInfo>& clips) {
  for (std::size_t index = 0; index < clips.size(); ++index) {
    const ClipInfo& clip = clips[index];
    if (auto refusal = validate_clip_trim(index, clip.trim_in, clip.trim_out)) return refusal;
    if (auto refusal = validate_clip_source(index, clip.path)) return refusal;
  }
  return std::nullopt;
}

std::optional<std::string> validate_vertical_clip_inputs(const std::vector<VerticalClipInfo>& clips) {
  for (std::size_t index = 0; index < clips.size(); ++index) {
    const VerticalClipInfo& clip = clips[index];
    if (auto refusal = validate_clip_trim(index, clip.trim_in, clip.trim_out)) return refusal;
    // The range test is negated as a whole because NaN fails both comparisons and is thus refused;
    // x < 0 || x > 1 would let it through. A missing centre is accepted.
    if (const auto& x = clip.crop_center_x; x && !(*x >= 0.0 && *x <= 1.0)) {
      return fmt::format("Clip {} has invalid crop_center_x: {} (expected 0..=1)", index, format_real_debug(*x));
    }
    if (auto refusal = validate_clip_source(index, clip.path)) return refusal;
  }
  return std::nullopt;
}

}  // namespace sorvane::render
