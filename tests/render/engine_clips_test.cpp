/*
 * Checks the conversion of validated-style clips, which hold a start and an end, into the engine's
 * ranges, which hold a start and a duration, for both the plain and the vertical clip type.
 */
#include "render/engine_clips.h"

#include <gtest/gtest.h>

namespace sorvane::render {
namespace {

void expect_range(const native::ClipInfo& range, const std::string& path, double start, double duration) {
  EXPECT_EQ(range.path, path);
  EXPECT_EQ(range.start, start);
  EXPECT_EQ(range.duration, duration);
}

TEST(EngineClips, StartIsTrimInDurationIsTheLengthInOrder) {
  // 10.0 - 2.5 = 7.5; the values are exact in binary, so plain equality is enough.
  const auto ranges = engine_clips(std::vector<ClipInfo>{{"/v/a.mp4", 2.5, 10.0, "intro"}, {"/v/b.mp4", 0.0, 4.0, {}}});
  ASSERT_EQ(ranges.size(), 2u);
  expect_range(ranges[0], "/v/a.mp4", 2.5, 7.5);
  expect_range(ranges[1], "/v/b.mp4", 0.0, 4.0);

  const auto vertical = engine_clips(std::vector<VerticalClipInfo>{{"/v/c.mp4", 1.0, 9.0, {}, 0.2}});
  ASSERT_EQ(vertical.size(), 1u);
  expect_range(vertical[0], "/v/c.mp4", 1.0, 8.0);
}

}  // namespace
}  // namespace sorvane::render
